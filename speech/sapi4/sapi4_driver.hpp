// SAPI 4 engine modes (engine 4) over espeak-ng: every voice is a mode (the Brazilian
// Portuguese voice first), followed by that voice with each of espeak-ng's variants. The
// driver knows the engine's progress only from its notifications: texts started and done,
// audio started and stopped.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/espeak/synth_voice.hpp"
#include "speech/engine_driver.hpp"
#include "speech/sample_feeder.hpp"
#include "speech/sample_sink.hpp"

namespace speech {

// The engine modes in enumeration order: identifiers as the voice takes them.
std::vector<std::string> Sapi4Modes(platform::SynthVoice& voice);

class Sapi4Driver final : public EngineDriver {
 public:
  Sapi4Driver(std::shared_ptr<platform::SynthVoice> voice, SampleSink& sink);
  ~Sapi4Driver() override;

  bool Start(int voice, int rate, int pitch, std::string_view output_file) override;
  void Speak(std::string_view text) override;
  bool Busy(BusyScope scope) override;
  void Stop() override;
  void Close() override;

  // The notification counts (tests).
  int PendingTexts() const { return pending_texts_; }
  bool AudioPlaying() const { return audio_playing_; }

 private:
  SampleSink& Sink() { return file_sink_ ? *file_sink_ : device_sink_; }
  // Takes the engine's notifications and plays its samples.
  void Dispatch();
  // Counts the texts the engine finished and notes that audio reached the device.
  void Account(const FeedResult& fed);

  std::shared_ptr<platform::SynthVoice> voice_;
  SampleSink& device_sink_;
  std::unique_ptr<SampleSink> file_sink_;
  SampleFeeder feeder_;
  bool started_ = false;
  int pending_texts_ = 0;
  bool audio_playing_ = false;
};

}  // namespace speech
