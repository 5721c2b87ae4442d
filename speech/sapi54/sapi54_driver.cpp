// The SAPI 5.4 driver over speech-dispatcher.
#include "speech/sapi54/sapi54_driver.hpp"

#include <algorithm>
#include <chrono>

#include "platform/message_queue.hpp"
#include "speech/speech_host.hpp"

namespace speech {

Sapi54Driver::Sapi54Driver(std::unique_ptr<platform::SpeechService> service, SampleSink& beep)
    : service_(std::move(service)), beep_(beep) {}

bool Sapi54Driver::Start(int voice, int rate, int, std::string_view output_file) {
  // The server speaks on its own audio and cannot write a file for us.
  if (!output_file.empty()) return false;
  if (!service_->Open()) return false;
  const std::vector<platform::VoiceEntry> voices = service_->Voices();
  const int count = static_cast<int>(voices.size());
  if (count == 0) {
    service_->Close();
    return false;
  }
  if (voice < 1 || voice > count) {
    voice = 1;
    rate = 0;
  }
  if (!service_->SelectVoice(voices[voice - 1])) {
    service_->Close();
    return false;
  }
  service_->SetRate(rate * 10);  // a refused rate leaves the voice's own
  voice_count_ = count;
  voice_index_ = voice;
  started_ = true;
  return true;
}

void Sapi54Driver::Speak(std::string_view text) {
  if (!started_) return;
  if (text.empty()) text = " ";
  if (!service_->Say(text)) {
    beep_.Beep();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  silent_by_ = std::max(silent_by_, now) + kAnswerLimit +
               kAnswerLimitPerByte * static_cast<int64_t>(text.size());
}

bool Sapi54Driver::Busy(BusyScope) {
  if (!started_) return false;
  if (service_->WaitSilent(std::chrono::milliseconds(20))) return false;
  if (std::chrono::steady_clock::now() > silent_by_) return false;  // it will not answer
  platform::Messages().Post({platform::MessageId::kWakeEngine});
  return true;
}

void Sapi54Driver::Stop() {
  if (!started_) return;
  service_->Cancel();
  Host().wait_pumping(50);
}

void Sapi54Driver::Close() {
  if (!started_) return;
  while (Busy(BusyScope::kQueueAndAudio)) Host().wait_pumping(300);
  service_->Close();
  started_ = false;
}

}  // namespace speech
