// The media devices: the alias table, device numbers, modes and answers over any backend.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/files/path_mapper.hpp"
#include "platform/media/media_command.hpp"
#include "platform/media/media_control.hpp"
#include "platform/message_queue.hpp"
#include "platform/text/codepage.hpp"
#include "platform/text/upper_case.hpp"

namespace platform {
namespace {

// Devices that play opened by themselves (a sound played in the background) stay open a
// while after they end, so a script that plays the same short sound over and over (a tick per
// loaded entry) plays it again on the same player instead of making a new one each time.
// More than this many at once and the oldest makes room.
constexpr size_t kMostBackgroundDevices = 16;
constexpr auto kBackgroundLinger = std::chrono::seconds(5);
using Clock = std::chrono::steady_clock;

enum class Mode { kStopped, kPlaying, kPaused };

struct Device {
  int number = 0;     // 0: opened by "play" itself, outside the numbering of opens
  std::string alias;  // Windows-1252, compared without case
  std::string element;  // the file or address as the command named it
  std::unique_ptr<MediaPlayer> player;
  Mode mode = Mode::kStopped;
  int left = 1000;
  int right = 1000;
  bool left_on = true;
  bool right_on = true;
  uint64_t window = 0;
  int64_t speed = 1000;
  bool bounded = false;             // the last play had an end ("to") or repeats
  std::optional<Clock::time_point> ended_since;  // a background device: when it was seen ended
};

bool IsAddress(std::string_view element) {
  const size_t colon = element.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(element.begin(), element.begin() + static_cast<long>(colon), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+';
  });
}

// What the backend loads for an element: an address as it is, a script path mapped onto the
// host; nullopt when the path names no file (a folder would load as a playlist).
std::optional<std::string> HostElement(std::string_view element) {
  if (IsAddress(element)) return Cp1252ToUtf8(element);
  std::string path = MapPath(element);
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

std::string Decimal(int64_t value) { return std::to_string(std::max<int64_t>(value, 0)); }

class MediaDevices : public MediaControl {
 public:
  MediaDevices(std::unique_ptr<MediaBackend> backend, MediaHost host)
      : backend_(std::move(backend)), host_(CompleteMediaHost(std::move(host))) {}
  ~MediaDevices() override {
    // Players go before the backend that made them.
    devices_.clear();
  }

  std::string_view BackendName() const override { return backend_->Name(); }

  std::string Send(std::string_view text) override {
    if (text.size() > kMediaCommandLimit) return {};
    CloseEndedBackgroundDevices();
    std::string answer;
    if (auto command = ParseMediaCommand(text)) {
      answer = Run(*command);
    } else {
      answer = PlayWholeText(text);
    }
    if (answer.size() > kMediaAnswerLimit) answer.resize(kMediaAnswerLimit);
    return answer;
  }

 private:
  std::string Run(const MediaCommand& c) {
    if (c.verb == MediaVerb::kOpen) return Open(c);
    if (c.verb == MediaVerb::kClose) return Close(c.device);
    Device* device = Find(c.device);
    if (c.verb == MediaVerb::kPlay && device == nullptr) device = OpenInBackground(c.device);
    if (device == nullptr) return {};
    UpdateMode(*device);
    switch (c.verb) {
      case MediaVerb::kPlay: return Play(*device, c);
      case MediaVerb::kPause: return Pause(*device);
      case MediaVerb::kResume: return Resume(*device);
      case MediaVerb::kStop: return Stop(*device);
      case MediaVerb::kSeek: return Seek(*device, c);
      case MediaVerb::kStatus: return Status(*device, c.status_item);
      case MediaVerb::kSet: return Set(*device, c);
      case MediaVerb::kSetAudio: return SetAudio(*device, c);
      case MediaVerb::kWindow: return Window(*device, c.window_handle);
      default: return {};
    }
  }

  Device* Find(std::string_view alias) {
    for (auto& device : devices_) {
      if (EqualIgnoringCase(device->alias, alias)) return device.get();
    }
    return nullptr;
  }

  // The lowest number no open device holds, so an open after every device was closed is 1.
  int FreeNumber() const {
    for (int number = 1;; ++number) {
      const bool taken = std::any_of(devices_.begin(), devices_.end(),
                                     [&](const auto& d) { return d->number == number; });
      if (!taken) return number;
    }
  }

  std::unique_ptr<Device> Load(const std::string& element, std::string alias) {
    const auto host_element = HostElement(element);
    if (!host_element) return nullptr;
    auto player = backend_->NewPlayer();
    if (!player || !player->Load(*host_element).ok()) return nullptr;
    auto device = std::make_unique<Device>();
    device->alias = std::move(alias);
    device->element = element;
    device->player = std::move(player);
    return device;
  }

  std::string Open(const MediaCommand& c) {
    const std::string alias = c.alias.empty() ? c.device : c.alias;
    if (Find(alias) != nullptr) return {};
    auto device = Load(c.device, alias);
    if (!device) return {};
    device->number = FreeNumber();
    const int number = device->number;
    devices_.push_back(std::move(device));
    return std::to_string(number);
  }

  // "play FILE" without an open: the file is opened under its own name and plays in the
  // background; it is closed by itself once it has ended.
  Device* OpenInBackground(const std::string& element) {
    auto device = Load(element, element);
    if (!device) return nullptr;
    const size_t background = static_cast<size_t>(
        std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return d->number == 0; }));
    if (background >= kMostBackgroundDevices) {
      // An ended one makes room before one that still sounds.
      auto oldest = std::find_if(devices_.begin(), devices_.end(),
                                 [](const auto& d) { return d->number == 0 && d->ended_since; });
      if (oldest == devices_.end()) {
        oldest = std::find_if(devices_.begin(), devices_.end(), [](const auto& d) { return d->number == 0; });
      }
      devices_.erase(oldest);
    }
    devices_.push_back(std::move(device));
    return devices_.back().get();
  }

  // A command that did not parse may still be "play" and a file name with blanks, unquoted.
  std::string PlayWholeText(std::string_view text) {
    const auto words = SplitMediaWords(text);
    if (words.empty() || !EqualIgnoringCase(words[0], "play")) return {};
    const size_t verb_end = text.find_first_not_of(" \t", text.find_first_of(" \t"));
    if (verb_end == std::string_view::npos) return {};
    std::string element(text.substr(verb_end));
    element.erase(std::remove(element.begin(), element.end(), '"'), element.end());
    while (!element.empty() && (element.back() == ' ' || element.back() == '\t')) element.pop_back();
    MediaCommand play;
    play.verb = MediaVerb::kPlay;
    play.device = element;
    return Run(play);
  }

  std::string Close(std::string_view alias) {
    if (EqualIgnoringCase(alias, "all")) {
      devices_.clear();
      return {};
    }
    auto found = std::find_if(devices_.begin(), devices_.end(),
                              [&](const auto& d) { return EqualIgnoringCase(d->alias, alias); });
    if (found != devices_.end()) devices_.erase(found);
    return {};
  }

  void CloseEndedBackgroundDevices() {
    const auto now = Clock::now();
    std::erase_if(devices_, [&](const auto& d) {
      if (d->number != 0 || d->mode == Mode::kPaused || !d->player->Ended()) {
        if (d->number == 0) d->ended_since.reset();
        return false;
      }
      if (!d->ended_since) d->ended_since = now;
      return now - *d->ended_since > kBackgroundLinger;
    });
  }

  // A device that played to its end is stopped.
  static void UpdateMode(Device& device) {
    if (device.mode == Mode::kPlaying && device.player->Ended()) device.mode = Mode::kStopped;
  }

  std::string Play(Device& device, const MediaCommand& c) {
    MediaPlayer& player = *device.player;
    if (c.from && c.to && *c.to < *c.from) return {};
    // Playing on to its end already: nothing to change.
    if (device.mode == Mode::kPlaying && !device.bounded && !c.from && !c.to && !c.repeat) return {};
    device.bounded = c.to.has_value() || c.repeat;
    if (c.from) {
      player.Seek(*c.from);
    } else if (player.Ended()) {
      player.Seek(0);  // played to the end: "play" plays it again
    }
    player.SetStopAt(c.to);
    player.SetRepeat(c.repeat);
    player.SetPaused(false);
    device.mode = Mode::kPlaying;
    if (host_.played) host_.played(device.element);
    return {};
  }

  static std::string Pause(Device& device) {
    if (device.mode != Mode::kPlaying) return {};
    device.player->SetPaused(true);
    device.mode = Mode::kPaused;
    return {};
  }

  static std::string Resume(Device& device) {
    if (device.mode != Mode::kPaused) return {};
    device.player->SetPaused(false);
    device.mode = Mode::kPlaying;
    return {};
  }

  static std::string Stop(Device& device) {
    device.player->SetPaused(true);
    device.mode = Mode::kStopped;
    return {};
  }

  static std::string Seek(Device& device, const MediaCommand& c) {
    MediaPlayer& player = *device.player;
    player.SetPaused(true);
    device.mode = Mode::kStopped;
    if (c.seek_place == SeekPlace::kStart) {
      player.Seek(0);
    } else if (c.seek_place == SeekPlace::kEnd) {
      if (player.Length() > 0) player.Seek(player.Length());
    } else {
      player.Seek(c.seek_to);
    }
    return {};
  }

  static std::string Status(Device& device, MediaStatusItem item) {
    switch (item) {
      case MediaStatusItem::kMode:
        return device.mode == Mode::kPlaying  ? "playing"
               : device.mode == Mode::kPaused ? "paused"
                                              : "stopped";
      case MediaStatusItem::kPosition: return Decimal(device.player->Position());
      case MediaStatusItem::kLength: return Decimal(device.player->Length());
      case MediaStatusItem::kReady: return "true";
      case MediaStatusItem::kTimeFormat: return "milliseconds";
      case MediaStatusItem::kVolume: return Decimal((device.left + device.right) / 2);
      case MediaStatusItem::kMediaPresent: return "true";
      case MediaStatusItem::kSpeed: return Decimal(device.speed);
      case MediaStatusItem::kStartPosition: return "0";
    }
    return {};
  }

  static void ApplyVolumes(Device& device) {
    device.player->SetVolumes(device.left_on ? device.left : 0, device.right_on ? device.right : 0);
  }

  std::string Set(Device& device, const MediaCommand& c) {
    switch (c.set_item) {
      case MediaSetItem::kTimeFormat: break;
      case MediaSetItem::kAudio:
        if (c.side != AudioSide::kRight) device.left_on = c.on;
        if (c.side != AudioSide::kLeft) device.right_on = c.on;
        ApplyVolumes(device);
        break;
      case MediaSetItem::kVideo: device.player->ShowVideo(c.on ? device.window : 0); break;
      case MediaSetItem::kSpeed:
        device.speed = c.speed;
        device.player->SetSpeed(static_cast<double>(c.speed) / 1000.0);
        break;
    }
    return {};
  }

  static std::string SetAudio(Device& device, const MediaCommand& c) {
    if (c.side != AudioSide::kRight) device.left = c.volume;
    if (c.side != AudioSide::kLeft) device.right = c.volume;
    ApplyVolumes(device);
    return {};
  }

  // A handle that is no window leaves the device playing sound only.
  std::string Window(Device& device, uint64_t handle) {
    device.window = handle != 0 && host_.is_window(handle) ? handle : 0;
    device.player->ShowVideo(device.window);
    return {};
  }

  std::unique_ptr<MediaBackend> backend_;
  MediaHost host_;
  std::vector<std::unique_ptr<Device>> devices_;
};

class NullMediaBackend : public MediaBackend {
 public:
  std::string_view Name() const override { return "null"; }
  std::unique_ptr<MediaPlayer> NewPlayer() override { return nullptr; }
};

}  // namespace

MediaHost CompleteMediaHost(MediaHost host) {
  if (!host.wait) {
    host.wait = [](int milliseconds) {
      Messages().WaitMessage(std::chrono::milliseconds(milliseconds));
      Messages().PumpAll();
    };
  }
  if (!host.is_window) host.is_window = [](uint64_t) { return false; };
  return host;
}

std::unique_ptr<MediaControl> CreateMediaControl(std::unique_ptr<MediaBackend> backend,
                                                 MediaHost host) {
  if (!backend) backend = CreateNullMediaBackend();
  return std::make_unique<MediaDevices>(std::move(backend), std::move(host));
}

std::unique_ptr<MediaBackend> CreateNullMediaBackend() {
  return std::make_unique<NullMediaBackend>();
}

}  // namespace platform
