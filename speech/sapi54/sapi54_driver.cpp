// The SAPI 5.4 driver over speech-dispatcher.
#include "speech/sapi54/sapi54_driver.hpp"

#include <algorithm>
#include <chrono>

#include "platform/message_queue.hpp"
#include "speech/speech_host.hpp"

namespace speech {

// The driver owns the service, but it only keeps a reference to `beep`, so that sink must outlive
// the driver.
Sapi54Driver::Sapi54Driver(std::unique_ptr<platform::SpeechService> service, SampleSink& beep)
    : service_(std::move(service)), beep_(beep) {}

namespace {

// This is the one reason text for a server that stopped answering. FaultReason falls back to it,
// and FailStart puts it in place of any other reason.
constexpr const char* kNoAnswer = "O servidor de fala n\xE3o respondeu";

// kNoAnswer and kNone both fall through to the no-answer text, so any fault other than a missing
// library or a missing server reads as a server that did not answer.
const char* FaultReason(platform::SpeechServiceFault fault) {
  switch (fault) {
    case platform::SpeechServiceFault::kNoLibrary:
      return "Biblioteca do servidor de fala n\xE3o encontrada";
    case platform::SpeechServiceFault::kNoServer:
      return "Servidor de fala n\xE3o encontrado";
    case platform::SpeechServiceFault::kNoAnswer:
    case platform::SpeechServiceFault::kNone:
      break;
  }
  return kNoAnswer;
}

}  // namespace

// The service is closed before its fault is read. A kNoAnswer fault outranks the caller's reason:
// a voice refused by a server that stopped answering is reported as no answer. It returns false so
// that Start can return its result directly.
bool Sapi54Driver::FailStart(const char* reason) {
  service_->Close();
  failure_ = service_->Fault() == platform::SpeechServiceFault::kNoAnswer ? kNoAnswer : reason;
  return false;
}

// Every flag is cleared first, so a restart after a loss begins clean. The third argument is
// ignored.
bool Sapi54Driver::Start(int voice, int rate, int, std::string_view output_file) {
  started_ = false;
  lost_ = false;
  failure_.clear();
  // The server speaks on its own audio and cannot write a file for us.
  if (!output_file.empty()) return false;
  if (!service_->Open()) return FailStart(FaultReason(service_->Fault()));
  const std::vector<platform::VoiceEntry> voices = service_->Voices();
  const int count = static_cast<int>(voices.size());
  if (count == 0) return FailStart("O servidor de fala n\xE3o tem vozes");
  // A voice out of range falls back to the first voice and also resets the rate. For example,
  // voice 0, or voice 4 of 3, speaks voice 1 at rate 0.
  if (voice < 1 || voice > count) {
    voice = 1;
    rate = 0;
  }
  if (!service_->SelectVoice(voices[voice - 1])) {
    return FailStart("O servidor de fala recusou a voz");
  }
  (void)service_->SetRate(rate * 10);  // a refused rate leaves the voice's own
  if (!service_->Say(" ") || !service_->WaitSilent(kStartAnswerLimit)) {
    return FailStart(kNoAnswer);
  }
  // The count and index are kept only after a start that succeeded.
  voice_count_ = count;
  voice_index_ = voice;
  started_ = true;
  return true;
}

void Sapi54Driver::Speak(std::string_view text) {
  if (!started_ || lost_) return;
  // An empty text is sent as one space, so the server still has something to say.
  if (text.empty()) text = " ";
  if (!service_->Say(text)) {
    // A server that stopped answering is given up: the speech front speaks instead.
    if (service_->Fault() == platform::SpeechServiceFault::kNoAnswer) {
      lost_ = true;
      failure_ = kNoAnswer;
      return;
    }
    // Any other refusal only beeps, and the driver stays usable.
    beep_.Beep();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // Each deadline runs from the later of now and the previous deadline, so texts queue up. For
  // example, two 10-byte texts said at once end by now + 4.5 s and now + 9 s.
  silent_by_ = std::max(silent_by_, now) + kAnswerLimit +
               kAnswerLimitPerByte * static_cast<int64_t>(text.size());
}

bool Sapi54Driver::Busy(BusyScope) {
  if (!started_ || lost_) return false;
  if (service_->WaitSilent(std::chrono::milliseconds(20))) return false;
  // Busy posts a wake-up, so whoever is waiting gets pumped and asks again.
  if (std::chrono::steady_clock::now() > silent_by_) return false;  // it will not answer
  platform::Messages().Post({platform::MessageId::kWakeEngine});
  return true;
}

void Sapi54Driver::Stop() {
  if (!started_ || lost_) return;
  service_->Cancel();
  Host().wait_pumping(50);
}

void Sapi54Driver::Close() {
  // Close is still done after a loss, because Busy is then false at once. Otherwise the wait is
  // bounded by silent_by_.
  if (!started_) return;
  while (Busy(BusyScope::kQueueAndAudio)) Host().wait_pumping(300);
  service_->Close();
  started_ = false;
}

}  // namespace speech
