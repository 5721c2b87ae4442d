// SAPI 5 voices (engine 5 and every number but 3, 4 and 54) over espeak-ng: voice 1 is the
// Brazilian Portuguese voice, speech is queued and synthesized on the voice's own thread, and
// its samples play through the wave output.
#pragma once

#include <memory>
#include <string_view>

#include "platform/espeak/synth_voice.hpp"
#include "speech/engine_driver.hpp"
#include "speech/sample_feeder.hpp"
#include "speech/sample_sink.hpp"

namespace speech {

// Rate -10..10 onto words per minute: 175 at 0, espeak-ng's 80 at -10 and 450 at 10, in
// straight steps on each side; beyond that range it is clamped.
int Sapi5WordsPerMinute(int rate);

class Sapi5Driver final : public EngineDriver {
 public:
  Sapi5Driver(std::shared_ptr<platform::SynthVoice> voice, SampleSink& sink);
  ~Sapi5Driver() override;

  bool Start(int voice, int rate, int pitch, std::string_view output_file) override;
  void Speak(std::string_view text) override;
  bool Busy(BusyScope scope) override;
  void Stop() override;
  void Close() override;

  // What start recorded (tests).
  int VoiceCount() const { return voice_count_; }
  int VoiceIndex() const { return voice_index_; }

 private:
  SampleSink& Sink() { return file_sink_ ? *file_sink_ : device_sink_; }
  void Feed();

  std::shared_ptr<platform::SynthVoice> voice_;
  SampleSink& device_sink_;
  std::unique_ptr<SampleSink> file_sink_;
  SampleFeeder feeder_;
  bool started_ = false;
  int voice_count_ = 0;
  int voice_index_ = 0;
};

}  // namespace speech
