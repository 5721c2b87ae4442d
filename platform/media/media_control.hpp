// Media control: the command strings scripts send to play sound and video files and streams
// ("open "c:\som.wav" alias som", "play som", "status som mode") and the texts they answer.
// Devices are kept by alias; a backend plays each one (mpv, or none at all).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

// What media playback needs from the program above it.
struct MediaHost {
  // Waits about `milliseconds` while the program keeps answering (its messages pumped); a
  // device waits this way for its file or stream to load. None: the message queue is pumped.
  std::function<void(int milliseconds)> wait;
  // Whether `handle` is a window that can show video. None: no handle is one.
  std::function<bool(uint64_t handle)> is_window;
  // Told the element (as the command named it, Windows-1252) each time a device starts to
  // play. None: nobody is told.
  std::function<void(std::string_view element)> played;
};

// The host with its gaps filled: waiting pumps the process's message queue, no handle is a
// window.
MediaHost CompleteMediaHost(MediaHost host);

// One opened element as a backend plays it. Positions and lengths are milliseconds; volumes
// run from 0 to 1000 and scale the amplitude linearly.
class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  // Loads a host path or URL (UTF-8), paused at its start, and waits for the outcome.
  virtual Status Load(const std::string& element) = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual void Seek(int64_t milliseconds) = 0;  // exact; at or past the end the media ends
  virtual int64_t Position() = 0;
  virtual int64_t Length() = 0;  // 0 when the media has none (a live stream)
  // Played to its end, or the stream broke off; a seek back makes it playable again.
  virtual bool Ended() = 0;
  // Playback pauses by itself at `milliseconds`; none: at the end.
  virtual void SetStopAt(std::optional<int64_t> milliseconds) = 0;
  virtual void SetRepeat(bool repeat) = 0;
  virtual void SetVolumes(int left, int right) = 0;
  virtual void SetSpeed(double factor) = 0;
  // Shows the video inside the window `handle`; 0: sound only.
  virtual void ShowVideo(uint64_t handle) = 0;
};

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  virtual std::string_view Name() const = 0;
  // A player for one device; null when the backend cannot make one.
  virtual std::unique_ptr<MediaPlayer> NewPlayer() = 0;
};

class MediaControl {
 public:
  virtual ~MediaControl() = default;
  // Runs one command string (Windows-1252) and gives its answer: the device number after an
  // open, the mode, position or length after a status, and the empty text for the commands
  // without an answer and for every error.
  virtual std::string Send(std::string_view command) = 0;
  // The backend's name: "mpv" or "null".
  virtual std::string_view BackendName() const = 0;
};

// Commands longer than this are refused (empty answer); answers are cut to 1 023 bytes.
constexpr size_t kMediaCommandLimit = 1024;
constexpr size_t kMediaAnswerLimit = 1023;

// Media control over `backend`; a null backend answers every command with the empty text.
std::unique_ptr<MediaControl> CreateMediaControl(std::unique_ptr<MediaBackend> backend,
                                                 MediaHost host);

// The backend for this host: mpv, with its sound as ORAVEN_AUDIO says (the sound card,
// "null": no device opened, "capture:FILE.wav": mixed into the capture file).
std::unique_ptr<MediaBackend> CreateMediaBackend(const MediaHost& host);
std::unique_ptr<MediaBackend> CreateNullMediaBackend();

}  // namespace platform
