// Media players over libmpv: one mpv core per device. Options are set before
// mpv_initialize; mpv's threads only post a wake-up to the message queue, and the console
// thread drains the events when it pumps (or while a device waits for its file to load).
//
// With the capture device, the core that is asked for modes and positions plays into mpv's
// null output (it keeps real time), and a second core writes the sound into the PCM feed.
// mpv's file output writes as fast as it decodes (even while paused) and holds its core
// while the pipe is full, so that core is only ever told things without waiting, and it has
// the file only while it plays: each start loads it at the player's position.
#include <mpv/client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/library/host_library.hpp"
#include "platform/media/media_control.hpp"
#include "platform/media/mpv/pcm_feed.hpp"
#include "platform/message_queue.hpp"
#include "platform/program_events.hpp"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The functions of libmpv the players call, loaded when a script first opens a device: libmpv
// pulls in some two hundred libraries (codecs, video and sound outputs), which a script that
// never plays media never maps.
// clang-format off
#define ORAVEN_MPV_FUNCTIONS(F) \
  F(mpv_command) F(mpv_command_async) F(mpv_create) F(mpv_destroy) F(mpv_free) \
  F(mpv_get_property) F(mpv_get_property_string) F(mpv_initialize) F(mpv_set_option_string) \
  F(mpv_set_property) F(mpv_set_property_async) F(mpv_set_property_string) \
  F(mpv_set_wakeup_callback) F(mpv_terminate_destroy) F(mpv_wait_event)
// clang-format on
struct MpvFunctions {
  ORAVEN_MPV_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};
#define ORAVEN_MPV_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(MpvFunctions, function)
constexpr HostFunction kMpvFunctions[] = {ORAVEN_MPV_FUNCTIONS(ORAVEN_MPV_ENTRY)};

// Null when libmpv is missing: no device opens. Never freed (players closed by static
// destructors at exit still call it).
const MpvFunctions* LoadedMpv() {
  static const MpvFunctions* const table =
      LoadHostTable<MpvFunctions>("mpv", {"libmpv.so.2", "libmpv.so.1"}, kMpvFunctions).release();
  return table;
}

// Only called once a core was made, so the table is there.
const MpvFunctions& Mpv() {
  return *LoadedMpv();
}

// A dead stream fails its reads after this many seconds; loading gives up a little later.
constexpr const char* kNetworkTimeoutSeconds = "5";
constexpr auto kLoadLimit = std::chrono::seconds(8);
// A seek not confirmed by then is taken as done (a stream that cannot seek says nothing).
constexpr auto kSeekLimit = std::chrono::seconds(2);
// How long an answer that the media still plays is taken without asking the core again.
constexpr auto kPlayingHolds = std::chrono::milliseconds(20);
// No sound is over before its rest has had the time to sound: mpv reaches the end of a short
// file as soon as it is decoded (its null output runs ahead of real time), and a sound that
// seems over at once is started again by every "play" of a script that plays it per entry.

constexpr const char* kBalanceLabel = "@oraven-balance";

// Where the sound goes.
enum class SoundOut { kDevice, kNull, kCapture };

struct SoundChoice {
  SoundOut out = SoundOut::kDevice;
  std::string capture_path;
};

SoundChoice ChooseSound() {
  const char* wanted = std::getenv("ORAVEN_AUDIO");
  const std::string name = wanted != nullptr ? wanted : "";
  if (name == "null") return {SoundOut::kNull, {}};
  constexpr std::string_view kCapture = "capture:";
  if (name.starts_with(kCapture) && name.size() > kCapture.size()) {
    return {SoundOut::kCapture, name.substr(kCapture.size())};
  }
  return {};
}

// mpv's threads call this; it only posts.
// Counts the cores' calls for attention. A player asks its core for events only after a new
// one: asking is a round trip through the core's locks, and scripts send commands after every
// entry they load.
std::atomic<uint64_t> g_wakeups{0};

void Wake(void*) {
  g_wakeups.fetch_add(1, std::memory_order_acq_rel);
  Messages().Post({MessageId::kMediaWake, 0, 0});
}

std::string Seconds(int64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

class MpvBackend;

class MpvPlayer : public MediaPlayer {
 public:
  // `shadow` and `feed`: the core that writes the sound into the feed, or none.
  MpvPlayer(MpvBackend& backend, mpv_handle* mpv, mpv_handle* shadow,
            std::unique_ptr<PcmFeed> feed);
  ~MpvPlayer() override;

  Status Load(const std::string& element) override;
  void SetPaused(bool paused) override;
  void Seek(int64_t milliseconds) override;
  int64_t Position() override;
  int64_t Length() override;
  bool Ended() override;
  void SetStopAt(std::optional<int64_t> milliseconds) override;
  void SetRepeat(bool repeat) override;
  void SetVolumes(int left, int right) override;
  void SetSpeed(double factor) override;
  void ShowVideo(uint64_t handle) override;

  // Takes every waiting event; the console thread calls it.
  void Drain();
  void TakeEvents();

 private:
  enum class LoadState { kLoading, kLoaded, kFailed };

  // Answers of the core kept until something changes what it plays.
  void ForgetAnswers() {
    playing_seen_.reset();
    ended_seen_ = false;
  }
  // Playing on from `from`: the soonest the rest can have been heard.
  void NoteStart(int64_t from);

  // Properties and commands go to both cores; the shadow is never waited for.
  void SetString(const char* name, const std::string& value) {
    ForgetAnswers();
    Mpv().mpv_set_property_string(mpv_, name, value.c_str());
    if (shadow_ == nullptr) return;
    const char* text = value.c_str();
    Mpv().mpv_set_property_async(shadow_, 0, name, MPV_FORMAT_STRING, &text);
  }
  void SetDouble(const char* name, double value) {
    Mpv().mpv_set_property(mpv_, name, MPV_FORMAT_DOUBLE, &value);
    if (shadow_ != nullptr)
      Mpv().mpv_set_property_async(shadow_, 0, name, MPV_FORMAT_DOUBLE, &value);
  }
  void StartShadow(int64_t milliseconds);
  void StopShadow();
  std::optional<double> GetDouble(const char* name) {
    double value = 0;
    if (Mpv().mpv_get_property(mpv_, name, MPV_FORMAT_DOUBLE, &value) < 0) return std::nullopt;
    return value;
  }
  bool GetFlag(const char* name) {
    int value = 0;
    return Mpv().mpv_get_property(mpv_, name, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
  }
  bool HasPlayableTrack();
  void ApplyVolumes();
  bool SeekPending();
  int64_t ClampToLength(int64_t milliseconds);

  MpvBackend& backend_;
  mpv_handle* mpv_;
  mpv_handle* shadow_;
  std::unique_ptr<PcmFeed> feed_;
  bool paused_ = true;
  std::optional<int64_t> held_;  // the position while paused by us
  std::string element_;
  LoadState load_ = LoadState::kLoading;
  bool stream_ended_ = false;
  std::optional<Clock::time_point> playing_seen_;  // when the core last said it plays on
  bool ended_seen_ = false;                        // the core said it is over
  std::optional<Clock::time_point> heard_end_;     // not over before then, while it plays
  int64_t length_ = 0;                             // of a file, once known
  std::optional<int64_t> stop_at_;                 // as the cores have it
  bool repeat_ = false;
  double speed_ = 1.0;
  uint64_t drained_at_ = UINT64_MAX;  // the wakeup count at the last drain
  bool seek_pending_ = false;
  int64_t seek_target_ = 0;
  std::optional<int64_t> seek_floor_;  // the place of the last seek, until played past it
  Clock::time_point seek_started_;
  bool volumes_pending_ = false;
  int left_ = 1000;
  int right_ = 1000;
  std::string balance_;  // the balance filter in place, empty when none
};

class MpvBackend : public MediaBackend {
 public:
  MpvBackend(MediaHost host, SoundChoice sound) : host_(std::move(host)), sound_(std::move(sound)) {
    listener_ =
        Messages().AddListener(MessageId::kMediaWake, [this](const Message&) { DrainAll(); });
  }
  ~MpvBackend() override { Messages().RemoveListener(listener_); }

  std::string_view Name() const override { return "mpv"; }
  std::unique_ptr<MediaPlayer> NewPlayer() override;

  void Add(MpvPlayer* player) { players_.push_back(player); }
  void Remove(MpvPlayer* player) { std::erase(players_, player); }
  void Wait(int milliseconds) { host_.wait(milliseconds); }

 private:
  void DrainAll() {
    // A copy: draining never closes a player, but stays safe if it ever did.
    const std::vector<MpvPlayer*> players = players_;
    for (MpvPlayer* player : players) player->Drain();
  }
  mpv_handle* NewCore(SoundOut out, PcmFeed* feed);  // with a feed: the sound-writing core

  MediaHost host_;
  SoundChoice sound_;
  int listener_ = 0;
  std::vector<MpvPlayer*> players_;
};

// A core that plays nothing on its own: no terminal, no configuration files or scripts of
// the user, no key bindings, no window until a device is shown in one.
mpv_handle* MpvBackend::NewCore(SoundOut out, PcmFeed* feed) {
  // mpv reads and writes numbers in the "C" convention and refuses to start otherwise.
  std::setlocale(LC_NUMERIC, "C");
  if (LoadedMpv() == nullptr) return nullptr;
  mpv_handle* mpv = Mpv().mpv_create();
  if (mpv == nullptr) return nullptr;
  std::vector<std::pair<const char*, std::string>> options = {
      {"config", "no"},
      {"terminal", "no"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"osc", "no"},
      {"load-stats-overlay", "no"},
      {"load-osd-console", "no"},
      {"load-auto-profiles", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"input-cursor", "no"},
      {"input-media-keys", "no"},
      {"osd-level", "0"},
      {"idle", "yes"},
      {"keep-open", "yes"},
      {"pause", feed != nullptr ? "no" : "yes"},
      {"vid", "no"},
      {"audio-display", "no"},
      {"force-window", "no"},
      {"vo", "gpu,x11"},
      {"hr-seek", "yes"},
      {"resume-playback", "no"},
      {"save-position-on-quit", "no"},
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
      {"cover-art-auto", "no"},
      {"stop-screensaver", "no"},
      {"network-timeout", kNetworkTimeoutSeconds},
      {"volume-max", "100"},
      {"audio-client-name", "oraven"},
  };
  if (out == SoundOut::kNull) options.emplace_back("ao", "null");
  if (out == SoundOut::kDevice) options.emplace_back("audio-fallback-to-null", "yes");
  if (out == SoundOut::kCapture && feed != nullptr) {
    options.insert(options.end(), {{"ao", "pcm"},
                                   {"ao-pcm-file", feed->PipePath()},
                                   {"ao-pcm-waveheader", "no"},
                                   {"audio-format", "s16"},
                                   {"audio-samplerate", std::to_string(PcmFeed::kRate)},
                                   {"audio-channels", "mono"}});
  }
  // An option this mpv does not know is left out; the rest still applies.
  for (const auto& [name, value] : options) Mpv().mpv_set_option_string(mpv, name, value.c_str());
  Mpv().mpv_set_wakeup_callback(mpv, Wake, nullptr);
  if (Mpv().mpv_initialize(mpv) < 0) {
    Mpv().mpv_destroy(mpv);
    return nullptr;
  }
  return mpv;
}

std::unique_ptr<MediaPlayer> MpvBackend::NewPlayer() {
  if (sound_.out != SoundOut::kCapture) {
    mpv_handle* mpv = NewCore(sound_.out, nullptr);
    if (mpv == nullptr) return nullptr;
    return std::make_unique<MpvPlayer>(*this, mpv, nullptr, nullptr);
  }
  auto feed = PcmFeed::Start(sound_.capture_path);
  if (!feed) return nullptr;
  mpv_handle* mpv = NewCore(SoundOut::kNull, nullptr);
  if (mpv == nullptr) return nullptr;
  mpv_handle* shadow = NewCore(SoundOut::kCapture, feed.get());
  if (shadow == nullptr) {
    Mpv().mpv_terminate_destroy(mpv);
    return nullptr;
  }
  return std::make_unique<MpvPlayer>(*this, mpv, shadow, std::move(feed));
}

MpvPlayer::MpvPlayer(MpvBackend& backend, mpv_handle* mpv, mpv_handle* shadow,
                     std::unique_ptr<PcmFeed> feed)
    : backend_(backend), mpv_(mpv), shadow_(shadow), feed_(std::move(feed)) {
  backend_.Add(this);
  if (feed_) feed_->SetMuted(true);
}

MpvPlayer::~MpvPlayer() {
  backend_.Remove(this);
  Mpv().mpv_terminate_destroy(mpv_);
  // The muted feed empties the pipe until the shadow is gone, so it never waits on a full
  // pipe nor writes into a closed one.
  if (feed_) feed_->SetMuted(true);
  if (shadow_ != nullptr) Mpv().mpv_terminate_destroy(shadow_);
  feed_.reset();
}

Status MpvPlayer::Load(const std::string& element) {
  const char* args[] = {"loadfile", element.c_str(), nullptr};
  if (Mpv().mpv_command(mpv_, args) < 0) return Error::WithCode(0, "loadfile " + element);
  element_ = element;
  const auto deadline = Clock::now() + kLoadLimit;
  while (load_ == LoadState::kLoading && Clock::now() < deadline) {
    Drain();
    if (load_ != LoadState::kLoading) break;
    backend_.Wait(10);
  }
  if (load_ != LoadState::kLoaded || !HasPlayableTrack()) {
    return Error::WithCode(0, "load " + element);
  }
  return Success();
}

// Something to hear or to see: a file of random bytes may still be taken for a container.
bool MpvPlayer::HasPlayableTrack() {
  int64_t count = 0;
  if (Mpv().mpv_get_property(mpv_, "track-list/count", MPV_FORMAT_INT64, &count) < 0) return false;
  for (int64_t i = 0; i < count; ++i) {
    const std::string name = "track-list/" + std::to_string(i) + "/type";
    char* type = Mpv().mpv_get_property_string(mpv_, name.c_str());
    if (type == nullptr) continue;
    const bool playable = std::string_view(type) == "audio" || std::string_view(type) == "video";
    Mpv().mpv_free(type);
    if (playable) return true;
  }
  return false;
}

void MpvPlayer::Drain() {
  // Read before the queues are emptied: a call for attention during the drain is seen next time.
  const uint64_t wakeups = g_wakeups.load(std::memory_order_acquire);
  if (wakeups != drained_at_) {
    drained_at_ = wakeups;
    TakeEvents();
  }
  if (volumes_pending_) ApplyVolumes();
}

void MpvPlayer::TakeEvents() {
  // The shadow's events (its replies) are only taken, so its queue never fills.
  while (shadow_ != nullptr && Mpv().mpv_wait_event(shadow_, 0)->event_id != MPV_EVENT_NONE) {
  }
  for (;;) {
    mpv_event* event = Mpv().mpv_wait_event(mpv_, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    switch (event->event_id) {
      case MPV_EVENT_FILE_LOADED:
        if (load_ == LoadState::kLoading) load_ = LoadState::kLoaded;
        break;
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<mpv_event_end_file*>(event->data);
        if (end->reason == MPV_END_FILE_REASON_REDIRECT) break;  // a playlist: its entry loads next
        if (load_ == LoadState::kLoading) load_ = LoadState::kFailed;
        stream_ended_ = true;
        break;
      }
      case MPV_EVENT_PLAYBACK_RESTART:
        seek_pending_ = false;
        break;
      default:
        break;
    }
  }
}

void MpvPlayer::SetPaused(bool paused) {
  if (volumes_pending_) ApplyVolumes();
  if (paused == paused_) return;
  ForgetAnswers();
  // mpv's position still moves a little once paused (the output's delay is counted again);
  // a paused device stays where it was heard to stop.
  const std::optional<int64_t> was_held = held_;
  held_ = paused ? std::optional<int64_t>(Position()) : std::nullopt;
  paused_ = paused;
  // Taken while paused: just after a start mpv may briefly report the decoded position.
  const int64_t from = feed_ != nullptr && !paused ? Position() : 0;
  if (!paused) NoteStart(feed_ != nullptr ? from : was_held.value_or(Position()));
  int flag = paused ? 1 : 0;
  Mpv().mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
  if (feed_ == nullptr) {
    // mpv's own output gives no word of its first samples: the start is taken as heard.
    if (!paused) NoteProgramEvent(EventSource::kMedia, kSoundStarted);
    return;
  }
  if (paused) {
    StopShadow();
  } else {
    StartShadow(from);
  }
}

void MpvPlayer::StartShadow(int64_t milliseconds) {
  feed_->SetMuted(true);
  const std::string start = "start=" + Seconds(milliseconds);
  const char* args[] = {"loadfile", element_.c_str(), "replace", start.c_str(), nullptr};
  Mpv().mpv_command_async(shadow_, 0, args);
  feed_->SetMuted(false);
}

void MpvPlayer::StopShadow() {
  feed_->SetMuted(true);
  const char* args[] = {"stop", nullptr};
  Mpv().mpv_command_async(shadow_, 0, args);
}

void MpvPlayer::Seek(int64_t milliseconds) {
  ForgetAnswers();
  Drain();  // a restart still queued belongs to an earlier seek
  const std::string at = Seconds(milliseconds);
  const char* args[] = {"seek", at.c_str(), "absolute+exact", nullptr};
  if (Mpv().mpv_command(mpv_, args) < 0) return;
  seek_pending_ = true;
  seek_target_ = milliseconds;
  seek_floor_ = milliseconds;
  seek_started_ = Clock::now();
  if (paused_) held_ = ClampToLength(milliseconds);
  if (!paused_) NoteStart(milliseconds);
  if (feed_ != nullptr && !paused_) StartShadow(milliseconds);
}

void MpvPlayer::NoteStart(int64_t from) {
  heard_end_.reset();
  if (repeat_ || speed_ <= 0) return;
  if (length_ <= 0) length_ = Length();
  const int64_t end = stop_at_ ? std::min(*stop_at_, length_) : length_;
  if (end <= from) return;
  const auto rest =
      std::chrono::duration<double, std::milli>(static_cast<double>(end - from) / speed_);
  heard_end_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(rest);
}

bool MpvPlayer::SeekPending() {
  Drain();
  if (seek_pending_ && Clock::now() - seek_started_ > kSeekLimit) seek_pending_ = false;
  return seek_pending_;
}

int64_t MpvPlayer::Position() {
  if (held_) return *held_;
  const bool pending = SeekPending();
  int64_t position = seek_target_;
  if (!pending) {
    const auto seconds = GetDouble("time-pos");
    // mpv may say a hair below 0 at the start; a negative start would count from the end.
    position =
        seconds ? std::max<int64_t>(static_cast<int64_t>(std::floor(*seconds * 1000.0)), 0) : 0;
    // A stream without an index may land a little before the place asked for; it is said to
    // be there until it has played past it, so a script never sees a seek go backwards.
    if (seek_floor_ && position < *seek_floor_) return ClampToLength(*seek_floor_);
    seek_floor_.reset();
    return position;
  }
  return ClampToLength(position);
}

int64_t MpvPlayer::ClampToLength(int64_t milliseconds) {
  const int64_t length = Length();
  return length > 0 ? std::min(milliseconds, length) : milliseconds;
}

int64_t MpvPlayer::Length() {
  const auto seconds = GetDouble("duration");
  return seconds && *seconds > 0 ? static_cast<int64_t>(std::floor(*seconds * 1000.0)) : 0;
}

// The end of the file (mpv holds its last frame, paused), the end of a "play ... to", or a
// stream that broke off and left the core idle. Not while a seek is on its way.
bool MpvPlayer::Ended() {
  if (SeekPending()) return false;
  // The core with mpv's null output runs a little ahead of what the capture has heard.
  if (feed_ && !paused_ && feed_->Sounding()) return false;
  if (stream_ended_ || ended_seen_) return true;
  // Asking the core is a round trip to its thread, and scripts ask after every sound they
  // start (a tick per loaded entry): an answer that it still plays holds for a moment, and
  // one that it is over holds until the player is told something new.
  const auto now = Clock::now();
  if (!paused_ && heard_end_ && now < *heard_end_) return false;
  if (playing_seen_ && now - *playing_seen_ < kPlayingHolds) return false;
  if (GetFlag("eof-reached") || GetFlag("idle-active")) {
    ended_seen_ = true;
    return true;
  }
  playing_seen_ = now;
  return false;
}

// The end and the repeat a "play" sets are mostly those the cores already have: each change
// is a round trip, and a change drops what was known of the end.
void MpvPlayer::SetStopAt(std::optional<int64_t> milliseconds) {
  if (milliseconds == stop_at_) return;
  stop_at_ = milliseconds;
  heard_end_.reset();
  SetString("end", milliseconds ? Seconds(*milliseconds) : "none");
}

void MpvPlayer::SetRepeat(bool repeat) {
  if (repeat == repeat_) return;
  repeat_ = repeat;
  heard_end_.reset();
  SetString("loop-file", repeat ? "inf" : "no");
}

void MpvPlayer::SetSpeed(double factor) {
  speed_ = factor;
  heard_end_.reset();
  SetDouble("speed", factor);
}

// Both sides are set one after the other ("left volume", then "right volume"): the change is
// applied when the next command or message comes, so the filter is not rebuilt in between.
void MpvPlayer::SetVolumes(int left, int right) {
  left_ = left;
  right_ = right;
  volumes_pending_ = true;
  Messages().Post({MessageId::kMediaWake, 0, 0});
}

// mpv's volume scales by its cube; the cube root keeps the media's 0 to 1000 linear. Unequal
// sides add a pan filter that lowers the quieter one.
void MpvPlayer::ApplyVolumes() {
  volumes_pending_ = false;
  // The capture is mono: the feed scales by the mean of the sides.
  if (feed_) feed_->SetGain((left_ + right_) / 2000.0);
  const int loudest = std::max(left_, right_);
  double volume = 100.0 * std::cbrt(loudest / 1000.0);
  Mpv().mpv_set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &volume);
  std::string balance;
  if (left_ != right_ && loudest > 0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s:lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=%.4f*c0|c1=%.4f*c1]",
                  kBalanceLabel, left_ / static_cast<double>(loudest),
                  right_ / static_cast<double>(loudest));
    balance = text;
  }
  if (balance == balance_) return;
  balance_ = balance;
  Mpv().mpv_set_property_string(mpv_, "af", balance.c_str());
}

// The video goes into a window of mpv's own made inside `handle`; the track is turned off
// and on again so the video output is made anew for the new window.
void MpvPlayer::ShowVideo(uint64_t handle) {
  Mpv().mpv_set_property_string(mpv_, "vid", "no");
  if (handle == 0) return;
  auto wid = static_cast<int64_t>(handle);
  Mpv().mpv_set_property(mpv_, "wid", MPV_FORMAT_INT64, &wid);
  Mpv().mpv_set_property_string(mpv_, "vid", "auto");
}

}  // namespace

std::unique_ptr<MediaBackend> CreateMediaBackend(const MediaHost& host) {
  return std::make_unique<MpvBackend>(CompleteMediaHost(host), ChooseSound());
}

}  // namespace platform
