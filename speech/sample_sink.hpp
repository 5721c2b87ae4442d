// Where the espeak-ng drivers put their samples: the wave output (so a key cuts them and the
// capture device keeps them), a WAV file, or a test's recorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace speech {

class SampleSink {
 public:
  virtual ~SampleSink() = default;
  // Mono 16-bit samples; 0 or the device's error number.
  virtual int Play(const int16_t* samples, size_t count, int samples_per_second) = 0;
  // Still playing what it was given.
  virtual bool Busy() = 0;
  // Drops what is still queued.
  virtual void Reset() = 0;
  // The short warning sound of a failed request.
  virtual void Beep() = 0;
  // The end of the output (a file is completed and closed).
  virtual void Finish() {}
  // Plays at the pace of the sound (a device), rather than taking everything at once.
  virtual bool RealTime() const { return true; }
};

// A WAV file at a host path (UTF-8); null when it cannot be created.
std::unique_ptr<SampleSink> WavFileSink(const std::string& host_path);

// Drops leading samples below the audible level; answers the first audible index or `count`.
size_t FirstAudibleSample(const int16_t* samples, size_t count);

}  // namespace speech
