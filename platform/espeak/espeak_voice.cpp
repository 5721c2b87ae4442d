// espeak-ng as a SynthVoice: one worker thread owns every libespeak-ng call (the library is not
// thread-safe) and synthesizes in synchronous mode; samples reach the console thread only as
// events, announced by the engine wake-up message.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "platform/espeak/synth_voice.hpp"
#include "platform/library/host_library.hpp"
#include "platform/message_queue.hpp"
#include "platform/text/codepage.hpp"

namespace platform {
namespace {

// The functions of espeak-ng the voices call, loaded when an engine first starts one.
// clang-format off
#define ORAVEN_ESPEAK_FUNCTIONS(F) \
  F(espeak_Initialize) F(espeak_ListVoices) F(espeak_SetParameter) F(espeak_SetSynthCallback) \
  F(espeak_SetVoiceByName) F(espeak_Synth) F(espeak_Terminate)
// clang-format on
struct EspeakFunctions {
  ORAVEN_ESPEAK_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};
#define ORAVEN_ESPEAK_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(EspeakFunctions, function)
constexpr HostFunction kEspeakFunctions[] = {ORAVEN_ESPEAK_FUNCTIONS(ORAVEN_ESPEAK_ENTRY)};

// Null when the library is missing: the engine does not start. Never freed (its threads may
// still be ending at exit).
const EspeakFunctions* LoadedEspeak() {
  static const EspeakFunctions* const table =
      LoadHostTable<EspeakFunctions>("espeak", {"libespeak-ng.so.1"}, kEspeakFunctions).release();
  return table;
}

// Only called once the engine has started, so the table is there.
const EspeakFunctions& Espeak() {
  return *LoadedEspeak();
}

// Short buffers: the first samples of a text leave the synthesizer after about 20 ms of audio.
constexpr int kBufferMilliseconds = 20;

struct SelectJob {
  std::string identifier;
  VoiceSettings settings;
};
// The variants are listed only when first asked for: each list reads every voice file of
// espeak-ng (some 400), and an engine that starts with a plain voice never needs them.
struct ListVariantsJob {};
using Job = std::variant<SelectJob, ListVariantsJob, std::string>;  // a text is UTF-8

class EspeakSynth final : public SynthVoice {
 public:
  ~EspeakSynth() override;
  Status Open() override;
  std::vector<VoiceEntry> Voices() override;
  std::vector<VoiceEntry> Variants() override;
  Status Select(std::string_view identifier, VoiceSettings settings) override;
  Status Queue(std::string_view text) override;
  void Purge() override;
  std::vector<SynthEvent> TakeEvents() override;
  void Wait(std::chrono::milliseconds limit) override;
  bool Idle() override;
  int SampleRate() override { return sample_rate_; }

  // Called by libespeak-ng on the worker thread; false asks it to abort the text.
  bool Deliver(const short* samples, int count);

 private:
  enum class State { kClosed, kOpening, kOpen, kFailed };
  void Run();
  bool Initialize();
  void RunJob(const Job& job, uint64_t generation);
  // Adds an event of the text of `generation`; false (nothing added) when it was purged.
  bool PushEvent(SynthEvent event, uint64_t generation);
  bool KnownVoice(std::string_view identifier, std::unique_lock<std::mutex>& lock);
  // The variants, listed by the worker the first time (empty when the voice is not open).
  const std::vector<VoiceEntry>& VariantsLocked(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable work_;     // worker: a job arrived or the synthesizer closes
  std::condition_variable changed_;  // console thread: events arrived or the worker fell idle
  std::deque<Job> jobs_;
  std::deque<SynthEvent> events_;
  uint64_t generation_ = 0;  // a purge moves it on, which aborts the text in synthesis
  uint64_t running_generation_ = 0;
  bool synthesizing_ = false;
  bool stopping_ = false;
  State state_ = State::kClosed;
  int sample_rate_ = 22050;
  std::vector<VoiceEntry> voices_;
  std::optional<std::vector<VoiceEntry>> variants_;
  std::thread worker_;
};

EspeakSynth* g_synth = nullptr;  // the callback has no user pointer of its own

int SynthCallback(short* samples, int count, espeak_EVENT*) {
  return g_synth != nullptr && g_synth->Deliver(samples, count) ? 0 : 1;
}

std::vector<VoiceEntry> ListVoices(const espeak_VOICE* filter) {
  std::vector<VoiceEntry> result;
  const espeak_VOICE** list = Espeak().espeak_ListVoices(const_cast<espeak_VOICE*>(filter));
  for (int i = 0; list != nullptr && list[i] != nullptr; ++i) {
    const espeak_VOICE* v = list[i];
    // languages: a priority byte, then the tag, NUL-terminated.
    std::string language = v->languages != nullptr ? std::string(v->languages + 1) : "";
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    result.push_back({Utf8ToCp1252(v->name != nullptr ? v->name : ""),
                      v->identifier != nullptr ? v->identifier : "", language});
  }
  return result;
}

Error NotOpen() {
  return Error::WithCode(0, "espeak-ng is not started");
}

}  // namespace

bool IsBrazilianPortuguese(std::string_view language) {
  if (language.size() != 5) return false;
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  return lower(language[0]) == 'p' && lower(language[1]) == 't' &&
         (language[2] == '-' || language[2] == '_') && lower(language[3]) == 'b' &&
         lower(language[4]) == 'r';
}

// Voice numbers index this order: the Brazilian voice is 1 and the low numbers stay
// Portuguese. Stable: each group keeps the synthesizer's order.
void OrderVoicesPortugueseFirst(std::vector<VoiceEntry>& voices) {
  const auto rank = [](const VoiceEntry& v) {
    if (IsBrazilianPortuguese(v.language)) return 0;
    const std::string_view language = v.language;
    const bool portuguese =
        language == "pt" || language.starts_with("pt-") || language.starts_with("pt_");
    return portuguese ? 1 : 2;
  };
  std::stable_sort(voices.begin(), voices.end(),
                   [&rank](const VoiceEntry& a, const VoiceEntry& b) { return rank(a) < rank(b); });
}

EspeakSynth::~EspeakSynth() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    ++generation_;
  }
  work_.notify_all();
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

Status EspeakSynth::Open() {
  std::unique_lock lock(mutex_);
  if (state_ == State::kClosed) {
    state_ = State::kOpening;
    worker_ = std::thread([this] { Run(); });
  }
  changed_.wait(lock, [this] { return state_ != State::kOpening; });
  if (state_ == State::kOpen) return Success();
  return Error::WithCode(0, "espeak-ng: the library or its voice data cannot be had");
}

bool EspeakSynth::Initialize() {
  if (LoadedEspeak() == nullptr) return false;
  const int rate = Espeak().espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMilliseconds,
                                              nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return false;
  Espeak().espeak_SetSynthCallback(SynthCallback);
  std::vector<VoiceEntry> voices = ListVoices(nullptr);
  OrderVoicesPortugueseFirst(voices);
  std::lock_guard lock(mutex_);
  sample_rate_ = rate;
  voices_ = std::move(voices);
  return !voices_.empty();
}

void EspeakSynth::Run() {
  const bool ok = Initialize();
  std::unique_lock lock(mutex_);
  state_ = ok ? State::kOpen : State::kFailed;
  changed_.notify_all();
  while (ok) {
    work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    synthesizing_ = true;
    running_generation_ = generation_;
    const uint64_t generation = generation_;
    lock.unlock();
    RunJob(job, generation);
    lock.lock();
    synthesizing_ = false;
    changed_.notify_all();
    // Falling idle is news too: a waiter that took the last text's events while this thread
    // was still finishing it saw the voice busy and sleeps until told otherwise.
    if (jobs_.empty() && !stopping_ && generation == generation_) {
      lock.unlock();
      Messages().Post({MessageId::kWakeEngine});
      lock.lock();
    }
  }
  lock.unlock();
  if (ok) Espeak().espeak_Terminate();
}

void EspeakSynth::RunJob(const Job& job, uint64_t generation) {
  if (std::holds_alternative<ListVariantsJob>(job)) {
    espeak_VOICE variant_filter{};
    variant_filter.languages = "variant";
    std::vector<VoiceEntry> variants = ListVoices(&variant_filter);
    for (VoiceEntry& v : variants) {
      if (v.identifier.rfind("!v/", 0) == 0) v.identifier.erase(0, 3);
    }
    std::lock_guard lock(mutex_);
    variants_ = std::move(variants);
    return;  // the worker tells the waiters once the job is over
  }
  if (const auto* select = std::get_if<SelectJob>(&job)) {
    Espeak().espeak_SetVoiceByName(select->identifier.c_str());
    const VoiceSettings& s = select->settings;
    Espeak().espeak_SetParameter(
        espeakRATE, s.words_per_minute >= 0 ? s.words_per_minute : espeakRATE_NORMAL, 0);
    Espeak().espeak_SetParameter(espeakPITCH, s.pitch >= 0 ? s.pitch : 50, 0);
    return;
  }
  const std::string& text = std::get<std::string>(job);
  if (!PushEvent({SynthEvent::Kind::kTextStarted, {}}, generation)) return;
  Espeak().espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                        nullptr, nullptr);
  // A purged text reports nothing more: its events were thrown away with it.
  PushEvent({SynthEvent::Kind::kTextDone, {}}, generation);
}

bool EspeakSynth::PushEvent(SynthEvent event, uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (stopping_ || generation != generation_) return false;
  events_.push_back(std::move(event));
  // One wake-up per batch: the console thread takes every waiting event at once.
  if (events_.size() == 1) Messages().Post({MessageId::kWakeEngine});
  changed_.notify_all();
  return true;
}

bool EspeakSynth::Deliver(const short* samples, int count) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || running_generation_ != generation_) return false;
    generation = running_generation_;
  }
  if (samples == nullptr || count <= 0) return true;  // the end of the text
  return PushEvent({SynthEvent::Kind::kSamples, std::vector<int16_t>(samples, samples + count)},
                   generation);
}

std::vector<VoiceEntry> EspeakSynth::Voices() {
  std::lock_guard lock(mutex_);
  return voices_;
}

std::vector<VoiceEntry> EspeakSynth::Variants() {
  std::unique_lock lock(mutex_);
  return VariantsLocked(lock);
}

const std::vector<VoiceEntry>& EspeakSynth::VariantsLocked(std::unique_lock<std::mutex>& lock) {
  static const std::vector<VoiceEntry> kNone;
  if (state_ != State::kOpen) return kNone;
  if (!variants_) {
    // Ahead of the texts waiting: only the one in synthesis is finished first.
    if (std::none_of(jobs_.begin(), jobs_.end(),
                     [](const Job& job) { return std::holds_alternative<ListVariantsJob>(job); })) {
      jobs_.push_front(ListVariantsJob{});
      work_.notify_all();
    }
    changed_.wait(lock, [this] { return variants_.has_value() || stopping_; });
  }
  return variants_ ? *variants_ : kNone;
}

bool EspeakSynth::KnownVoice(std::string_view identifier, std::unique_lock<std::mutex>& lock) {
  const size_t plus = identifier.find('+');
  const std::string_view voice = identifier.substr(0, plus);
  const auto has = [](const std::vector<VoiceEntry>& list, std::string_view id) {
    return std::any_of(list.begin(), list.end(),
                       [id](const VoiceEntry& v) { return v.identifier == id; });
  };
  if (!has(voices_, voice)) return false;
  return plus == std::string_view::npos || has(VariantsLocked(lock), identifier.substr(plus + 1));
}

Status EspeakSynth::Select(std::string_view identifier, VoiceSettings settings) {
  std::unique_lock lock(mutex_);
  if (state_ != State::kOpen) return NotOpen();
  if (!KnownVoice(identifier, lock)) {
    return Error::WithCode(EINVAL, "espeak-ng: no voice " + std::string(identifier));
  }
  jobs_.push_back(SelectJob{std::string(identifier), settings});
  work_.notify_all();
  return Success();
}

Status EspeakSynth::Queue(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (state_ != State::kOpen) return NotOpen();
  jobs_.push_back(Cp1252ToUtf8(text));
  work_.notify_all();
  return Success();
}

void EspeakSynth::Purge() {
  std::lock_guard lock(mutex_);
  // Voice choices stay: they hold for the texts that come after the purge.
  std::erase_if(jobs_, [](const Job& job) { return std::holds_alternative<std::string>(job); });
  events_.clear();
  ++generation_;
  changed_.notify_all();
}

std::vector<SynthEvent> EspeakSynth::TakeEvents() {
  std::lock_guard lock(mutex_);
  std::vector<SynthEvent> taken(std::make_move_iterator(events_.begin()),
                                std::make_move_iterator(events_.end()));
  events_.clear();
  return taken;
}

void EspeakSynth::Wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit,
                    [this] { return !events_.empty() || (jobs_.empty() && !synthesizing_); });
}

bool EspeakSynth::Idle() {
  std::lock_guard lock(mutex_);
  return events_.empty() && jobs_.empty() && !synthesizing_;
}

std::shared_ptr<SynthVoice> EspeakVoice() {
  static const std::shared_ptr<EspeakSynth> synth = [] {
    auto made = std::make_shared<EspeakSynth>();
    g_synth = made.get();
    return made;
  }();
  return synth;
}

}  // namespace platform
