// speech-dispatcher through libspeechd in threaded mode: its reader thread delivers the begin,
// end and cancel notifications, which only update the counts here and post the engine wake-up.
// Every call that waits for the server's reply is bounded: libspeechd waits for ever, and a
// server whose audio failed to open stops answering after its first message or two.
#include <libspeechd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/library/bounded_calls.hpp"
#include "platform/library/host_library.hpp"
#include "platform/message_queue.hpp"
#include "platform/speechd/speech_service.hpp"
#include "platform/text/codepage.hpp"

namespace platform {
namespace {

// The functions of libspeechd this service calls, loaded when it is first opened.
// clang-format off
#define ORAVEN_SPEECHD_FUNCTIONS(F) \
  F(SPDConnectionAddress__free) F(free_spd_voices) F(spd_cancel) F(spd_close) \
  F(spd_get_default_address) F(spd_list_synthesis_voices) F(spd_open2) F(spd_say) \
  F(spd_set_language) F(spd_set_notification_on) F(spd_set_synthesis_voice) \
  F(spd_set_voice_rate)
// clang-format on
struct SpeechdFunctions {
  ORAVEN_SPEECHD_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};
#define ORAVEN_SPEECHD_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(SpeechdFunctions, function)
constexpr HostFunction kSpeechdFunctions[] = {ORAVEN_SPEECHD_FUNCTIONS(ORAVEN_SPEECHD_ENTRY)};

// Null when the library is missing: the engine does not start. Never freed (its threads may
// still be ending at exit).
const SpeechdFunctions* LoadedSpeechd() {
  static const SpeechdFunctions* const table =
      LoadHostTable<SpeechdFunctions>("speechd", {"libspeechd.so.2"}, kSpeechdFunctions).release();
  return table;
}

// Only called once the engine has started, so the table is there.
const SpeechdFunctions& Speechd() {
  return *LoadedSpeechd();
}

// A working server replies within milliseconds, even on a busy machine within seconds;
// connecting may start the user's server, and espeak-ng's voice list is over 10,000 lines.
constexpr std::chrono::milliseconds kOpenLimit{5000};
constexpr std::chrono::milliseconds kCallLimit{5000};
constexpr std::chrono::milliseconds kListLimit{30000};

class SpeechdService;
std::mutex g_instance_mutex;
SpeechdService* g_instance = nullptr;  // libspeechd's callbacks carry no user pointer

class SpeechdService final : public SpeechService {
 public:
  ~SpeechdService() override { Close(); }
  Status Open() override;
  SpeechServiceFault Fault() const override;
  std::vector<VoiceEntry> Voices() override;
  Status SelectVoice(const VoiceEntry& voice) override;
  Status SetRate(int percent) override;
  Status Say(std::string_view text) override;
  void Cancel() override;
  bool WaitSilent(std::chrono::milliseconds limit) override;
  void Close() override;
  uint64_t BeginCount() override;

  void Notify(size_t message, SPDNotificationType type);

 private:
  bool OpenConnection();
  bool Connect(SPDConnectionAddress* address, bool autospawn);
  // Success, or an error naming `what` and whether the server refused it or did not answer.
  Status Answer(bool done, std::string_view what) const;
  // Runs `call` on the connection within `limit`; false when it overran.
  bool Call(std::function<void(SPDConnection*)> call, std::chrono::milliseconds limit = kCallLimit);

  std::unique_ptr<BoundedCalls> calls_;  // made per connection
  SpeechServiceFault fault_ = SpeechServiceFault::kNone;
  SPDConnection* connection_ = nullptr;
  std::mutex mutex_;
  std::condition_variable silent_;
  std::set<size_t> outstanding_;
  // Ends that arrived before spd_say returned their number to us.
  std::set<size_t> ended_early_;
  size_t cancelled_through_ = 0;  // notifications of messages up to here are stale
  size_t last_said_ = 0;
  uint64_t begun_ = 0;
};

void OnNotification(size_t message, size_t, SPDNotificationType type) {
  std::lock_guard lock(g_instance_mutex);
  if (g_instance != nullptr) g_instance->Notify(message, type);
}

void SpeechdService::Notify(size_t message, SPDNotificationType type) {
  std::lock_guard lock(mutex_);
  if (type == SPD_EVENT_BEGIN) {
    ++begun_;
    return;
  }
  if (message <= cancelled_through_) return;
  if (outstanding_.erase(message) == 0 && message > last_said_) ended_early_.insert(message);
  if (outstanding_.empty()) silent_.notify_all();
  Messages().Post({MessageId::kWakeEngine});
}

Status SpeechdService::Open() {
  if (OpenConnection()) return Success();
  switch (fault_) {
    case SpeechServiceFault::kNoLibrary:
      return Error::WithCode(0, "libspeechd is not installed");
    case SpeechServiceFault::kNoAnswer:
      return Error::WithCode(0, "speech-dispatcher did not answer");
    default:
      return Error::WithCode(0, "no speech-dispatcher server at the address");
  }
}

Status SpeechdService::Answer(bool done, std::string_view what) const {
  if (done) return Success();
  const char* how = fault_ == SpeechServiceFault::kNoAnswer ? " did not answer" : " was refused";
  return Error::WithCode(0, "speech-dispatcher: " + std::string(what) + how);
}

bool SpeechdService::OpenConnection() {
  if (connection_ != nullptr) return true;
  fault_ = SpeechServiceFault::kNoLibrary;
  if (LoadedSpeechd() == nullptr) return false;
  fault_ = SpeechServiceFault::kNoServer;
  char* error = nullptr;
  SPDConnectionAddress* address = Speechd().spd_get_default_address(&error);
  std::free(error);
  if (address == nullptr) return false;
  // A named socket that is not there cannot answer; asking the library anyway only costs the
  // memory its failure path keeps.
  const char* named = std::getenv("SPEECHD_ADDRESS");
  const bool named_address = named != nullptr && *named != '\0';
  if (named_address && address->method == SPD_METHOD_UNIX_SOCKET &&
      address->unix_socket_name != nullptr && access(address->unix_socket_name, F_OK) != 0) {
    Speechd().SPDConnectionAddress__free(address);
    return false;
  }
  // The user's own server may be started on demand; a server named by SPEECHD_ADDRESS is
  // someone else's to start (the library refuses to spawn one for another address anyway).
  if (!Connect(address, !named_address)) return false;
  fault_ = SpeechServiceFault::kNone;
  {
    std::lock_guard lock(g_instance_mutex);
    g_instance = this;
  }
  connection_->callback_begin = OnNotification;
  connection_->callback_end = OnNotification;
  connection_->callback_cancel = OnNotification;
  const bool answered = Call([](SPDConnection* c) {
    Speechd().spd_set_notification_on(c, SPD_BEGIN);
    Speechd().spd_set_notification_on(c, SPD_END);
    Speechd().spd_set_notification_on(c, SPD_CANCEL);
    Speechd().spd_set_language(c, "pt-BR");
  });
  if (!answered) Close();
  return answered;
}

// Takes `address`. A connection made after its call overran is closed by the worker itself.
bool SpeechdService::Connect(SPDConnectionAddress* address, bool autospawn) {
  calls_ = std::make_unique<BoundedCalls>();
  auto abandoned = std::make_shared<std::atomic<bool>>(false);
  const std::optional<SPDConnection*> connection =
      calls_->Run<SPDConnection*>(kOpenLimit, [address, autospawn, abandoned] {
        char* error = nullptr;
        SPDConnection* c = Speechd().spd_open2("oraven", "main", nullptr, SPD_MODE_THREADED,
                                               address, autospawn ? 1 : 0, &error);
        Speechd().SPDConnectionAddress__free(address);
        std::free(error);
        if (c != nullptr && abandoned->load()) {
          Speechd().spd_close(c);
          c = nullptr;
        }
        return c;
      });
  if (!connection) {
    abandoned->store(true);
    fault_ = SpeechServiceFault::kNoAnswer;
    calls_.reset();
    return false;
  }
  connection_ = *connection;
  if (connection_ == nullptr) calls_.reset();
  return connection_ != nullptr;
}

bool SpeechdService::Call(std::function<void(SPDConnection*)> call,
                          std::chrono::milliseconds limit) {
  if (connection_ == nullptr || !calls_) return false;
  if (calls_->Run(limit, [c = connection_, call = std::move(call)] { call(c); })) return true;
  fault_ = SpeechServiceFault::kNoAnswer;
  return false;
}

SpeechServiceFault SpeechdService::Fault() const {
  return fault_;
}

std::vector<VoiceEntry> SpeechdService::Voices() {
  auto result = std::make_shared<std::vector<VoiceEntry>>();
  // The list is copied and freed on the worker, so an overrun leaves nothing to free here.
  if (!Call(
          [result](SPDConnection* c) {
            SPDVoice** voices = Speechd().spd_list_synthesis_voices(c);
            for (int i = 0; voices != nullptr && voices[i] != nullptr; ++i) {
              const SPDVoice* v = voices[i];
              const std::string name = v->name != nullptr ? v->name : "";
              result->push_back(
                  {Utf8ToCp1252(name), name, v->language != nullptr ? v->language : ""});
            }
            Speechd().free_spd_voices(voices);
          },
          kListLimit)) {
    return {};
  }
  std::vector<VoiceEntry> voices = std::move(*result);
  std::stable_partition(voices.begin(), voices.end(),
                        [](const VoiceEntry& v) { return IsBrazilianPortuguese(v.language); });
  return voices;
}

Status SpeechdService::SelectVoice(const VoiceEntry& voice) {
  auto chosen = std::make_shared<bool>(false);
  const bool answered = Call([chosen, voice](SPDConnection* c) {
    if (!voice.language.empty()) Speechd().spd_set_language(c, voice.language.c_str());
    *chosen = Speechd().spd_set_synthesis_voice(c, voice.identifier.c_str()) == 0;
  });
  return Answer(answered && *chosen, "voice " + voice.identifier);
}

Status SpeechdService::SetRate(int percent) {
  auto set = std::make_shared<bool>(false);
  const bool answered = Call([set, percent](SPDConnection* c) {
    *set = Speechd().spd_set_voice_rate(c, std::clamp(percent, -100, 100)) == 0;
  });
  return Answer(answered && *set, "rate");
}

Status SpeechdService::Say(std::string_view text) {
  auto id = std::make_shared<int>(0);
  // Not under the lock: libspeechd's reader thread may deliver a notification meanwhile.
  if (!Call([id, utf8 = Cp1252ToUtf8(text)](SPDConnection* c) {
        *id = Speechd().spd_say(c, SPD_MESSAGE, utf8.c_str());
      })) {
    return Answer(false, "text");
  }
  if (*id <= 0) return Answer(false, "text");
  std::lock_guard lock(mutex_);
  const size_t message = static_cast<size_t>(*id);
  last_said_ = std::max(last_said_, message);
  if (ended_early_.erase(message) == 0) outstanding_.insert(message);
  return Success();
}

void SpeechdService::Cancel() {
  Call([](SPDConnection* c) { Speechd().spd_cancel(c); });
  std::lock_guard lock(mutex_);
  // What was cancelled counts as ended now; its late notifications are ignored.
  cancelled_through_ = last_said_;
  outstanding_.clear();
  ended_early_.clear();
  silent_.notify_all();
}

bool SpeechdService::WaitSilent(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return silent_.wait_for(lock, limit, [this] { return outstanding_.empty(); });
}

void SpeechdService::Close() {
  if (connection_ == nullptr) return;
  {
    std::lock_guard lock(g_instance_mutex);
    if (g_instance == this) g_instance = nullptr;
  }
  // A connection whose call overran is left as it is: its worker may still be inside it.
  Call([](SPDConnection* c) { Speechd().spd_close(c); });
  calls_.reset();
  connection_ = nullptr;
  std::lock_guard lock(mutex_);
  outstanding_.clear();
  ended_early_.clear();
}

uint64_t SpeechdService::BeginCount() {
  std::lock_guard lock(mutex_);
  return begun_;
}

}  // namespace

std::unique_ptr<SpeechService> SpeechDispatcher() {
  return std::make_unique<SpeechdService>();
}

}  // namespace platform
