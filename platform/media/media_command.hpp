// The grammar of media control strings: "open "c:\x.wav" alias som", "play som from 500",
// "status som mode", ... turned into one record per command. Words compare without case;
// a double-quoted part is one word (the quotes removed), so file names may hold blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MediaVerb { kOpen, kClose, kPlay, kPause, kResume, kStop, kSeek, kStatus, kSet, kSetAudio, kWindow };

enum class MediaStatusItem { kMode, kPosition, kLength, kReady, kTimeFormat, kVolume, kMediaPresent, kSpeed, kStartPosition };

enum class MediaSetItem { kTimeFormat, kAudio, kVideo, kSpeed };

enum class AudioSide { kBoth, kLeft, kRight };

enum class SeekPlace { kPosition, kStart, kEnd };

struct MediaCommand {
  MediaVerb verb = MediaVerb::kStatus;
  std::string device;  // the alias, "all", or the element that open (or play) opens
  // A device that was a bare word: play may take it as a file name to open.
  bool device_quoted = false;

  // open
  std::string type;   // from "type t" or the "t!" prefix of the element
  std::string alias;  // empty: the element names the device
  // play
  std::optional<int64_t> from;
  std::optional<int64_t> to;
  bool repeat = false;
  // seek
  SeekPlace seek_place = SeekPlace::kPosition;
  int64_t seek_to = 0;
  // status
  MediaStatusItem status_item = MediaStatusItem::kMode;
  // set
  MediaSetItem set_item = MediaSetItem::kTimeFormat;
  bool on = true;  // audio / video on or off
  int64_t speed = 1000;
  // set audio on/off and setaudio volume
  AudioSide side = AudioSide::kBoth;
  int volume = 1000;
  // window: 0 for "handle default"
  uint64_t window_handle = 0;
};

// Splits a command into its words: blanks separate, a double-quoted run belongs to the word
// it stands in (quotes removed, an unclosed quote runs to the end). `quoted` tells, per word,
// whether any of it was quoted.
std::vector<std::string> SplitMediaWords(std::string_view text, std::vector<bool>* quoted = nullptr);

// The command, or nullopt when it does not follow the grammar (an unknown verb or keyword,
// a missing device, a number that is not one).
std::optional<MediaCommand> ParseMediaCommand(std::string_view text);

// A decimal number of milliseconds, volume or handle: digits only, at most 2^53.
std::optional<int64_t> ParseMediaNumber(std::string_view word);

}  // namespace platform
