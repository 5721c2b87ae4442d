// The second SAPI 5 runtime (engine 54) over speech-dispatcher voices: the server speaks with its
// own audio, and the driver learns of the end of each text from its notifications. A start
// says a blank text and waits for its end, so a server that cannot speak (its audio did not
// open) fails the start instead of the first text.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/speechd/speech_service.hpp"
#include "speech/engine_driver.hpp"
#include "speech/sample_sink.hpp"

namespace speech {

class Sapi54Driver final : public EngineDriver {
 public:
  // `beep` gives the warning of a refused text.
  Sapi54Driver(std::unique_ptr<platform::SpeechService> service, SampleSink& beep);

  bool Start(int voice, int rate, int pitch, std::string_view output_file) override;
  void Speak(std::string_view text) override;
  bool Busy(BusyScope scope) override;
  void Stop() override;
  void Close() override;
  bool Lost() const override { return lost_; }
  std::string FailureReason() const override { return failure_; }

  // A server that takes texts but never says they ended (speech-dispatcher when its audio
  // cannot open) is taken as silent this long after the last text, plus a while per byte.
  static constexpr std::chrono::milliseconds kAnswerLimit{3000};
  // The blank text of a start must end within this.
  static constexpr std::chrono::milliseconds kStartAnswerLimit{5000};
  static constexpr std::chrono::milliseconds kAnswerLimitPerByte{150};

  int VoiceCount() const { return voice_count_; }
  int VoiceIndex() const { return voice_index_; }

 private:
  std::unique_ptr<platform::SpeechService> service_;
  SampleSink& beep_;
  // Closes the service after a failed start and keeps why, in Portuguese.
  bool FailStart(const char* reason);

  bool started_ = false;
  bool lost_ = false;
  std::string failure_;
  int voice_count_ = 0;
  int voice_index_ = 0;
  std::chrono::steady_clock::time_point silent_by_;  // the latest a text said may end
};

}  // namespace speech
