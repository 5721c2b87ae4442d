// Parsing media control strings into commands.
#include "platform/media/media_command.hpp"

#include <algorithm>
#include <functional>

#include "platform/text/upper_case.hpp"

namespace platform {
namespace {

// Only these four bytes separate words; any other byte, a control character or a byte above 127
// included, belongs to a word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words of a command with a cursor; keywords match without case.
class Words {
 public:
  // quoted_ is declared before words_, so it already exists when SplitMediaWords fills it here;
  // the two vectors then hold one entry per word, indexed alike.
  explicit Words(std::string_view text) : words_(SplitMediaWords(text, &quoted_)) {}

  bool AtEnd() const { return next_ >= words_.size(); }
  bool NextIs(std::string_view keyword) const {
    // A quoted word never matches a keyword, so a quoted "from" or "all" is taken as a value and
    // not as the keyword.
    return !AtEnd() && !quoted_[next_] && EqualIgnoringCase(words_[next_], keyword);
  }
  bool Take(std::string_view keyword) {
    if (!NextIs(keyword)) return false;
    ++next_;
    return true;
  }
  // Takes the next word whatever it is, quoted or not, a keyword included.
  std::optional<std::string> TakeAny() {
    if (AtEnd()) return std::nullopt;
    return words_[next_++];
  }
  // Tells about the word just taken by Take, TakeAny or TakeNumber; false before any word is
  // taken.
  bool LastWasQuoted() const { return next_ > 0 && quoted_[next_ - 1]; }
  // The cursor moves only when the word is a number, so a failed number leaves the word in place.
  std::optional<int64_t> TakeNumber() {
    if (AtEnd()) return std::nullopt;
    auto number = ParseMediaNumber(words_[next_]);
    if (number) ++next_;
    return number;
  }
  // "wait", "notify" and "test" may close any command; without a callback window they
  // change nothing here.
  bool TakeFlags() {
    // Flags may come in any order and repeat ("wait test wait"); the command is accepted only if
    // nothing else follows them.
    while (Take("wait") || Take("notify") || Take("test")) {
    }
    return AtEnd();
  }

 private:
  std::vector<bool> quoted_;
  std::vector<std::string> words_;
  size_t next_ = 0;
};

// "mpegvideo!http://..." names the device type before the "!"; a "!" inside a path or an
// address (after ":", "/", "\" or ".") is part of the name.
void SplitDeviceType(MediaCommand& command) {
  // Examples: "mpegvideo!x.mpg" gives type "mpegvideo" and device "x.mpg"; "c:\a!b.wav" is left
  // whole because its prefix holds ':'; "!x" is left whole because the bang is first.
  const size_t bang = command.device.find('!');
  if (bang == std::string::npos || bang == 0) return;
  const std::string_view prefix = std::string_view(command.device).substr(0, bang);
  if (prefix.find_first_of(":/\\.") != std::string_view::npos) return;
  command.type = std::string(prefix);
  command.device.erase(0, bang + 1);
}

// The prefix type is split off first, so a later "type t" replaces it; "waveaudio!" leaves an
// empty device and fails. Options may repeat, and the last value wins.
bool ParseOpen(Words& words, MediaCommand& command) {
  SplitDeviceType(command);
  if (command.device.empty()) return false;
  for (;;) {
    if (words.Take("type")) {
      auto type = words.TakeAny();
      if (!type) return false;
      command.type = *type;
    } else if (words.Take("alias")) {
      auto alias = words.TakeAny();
      if (!alias || alias->empty()) return false;
      command.alias = *alias;
    } else if (!words.Take("shareable")) {
      break;
    }
  }
  return words.TakeFlags();
}

// "fullscreen" and "window" are accepted and change nothing; "from" or "to" without a number fails
// the command.
bool ParsePlay(Words& words, MediaCommand& command) {
  for (;;) {
    if (words.Take("from")) {
      if (!(command.from = words.TakeNumber())) return false;
    } else if (words.Take("to")) {
      if (!(command.to = words.TakeNumber())) return false;
    } else if (words.Take("repeat")) {
      command.repeat = true;
    } else if (!words.Take("fullscreen") && !words.Take("window")) {
      break;
    }
  }
  return words.TakeFlags();
}

// "seek x to 500" sets seek_to to 500 and leaves seek_place at kPosition; a missing "to" fails.
bool ParseSeek(Words& words, MediaCommand& command) {
  if (!words.Take("to")) return false;
  if (words.Take("start")) {
    command.seek_place = SeekPlace::kStart;
  } else if (words.Take("end")) {
    command.seek_place = SeekPlace::kEnd;
  } else {
    auto at = words.TakeNumber();
    if (!at) return false;
    command.seek_to = *at;
  }
  return words.TakeFlags();
}

// The two-word items need both words: "status x time" alone fails.
bool ParseStatus(Words& words, MediaCommand& command) {
  using Item = MediaStatusItem;
  if (words.Take("mode")) {
    command.status_item = Item::kMode;
  } else if (words.Take("position")) {
    command.status_item = Item::kPosition;
  } else if (words.Take("length")) {
    command.status_item = Item::kLength;
  } else if (words.Take("ready")) {
    command.status_item = Item::kReady;
  } else if (words.Take("volume")) {
    command.status_item = Item::kVolume;
  } else if (words.Take("speed")) {
    command.status_item = Item::kSpeed;
  } else if (words.Take("time")) {
    if (!words.Take("format")) return false;
    command.status_item = Item::kTimeFormat;
  } else if (words.Take("media")) {
    if (!words.Take("present")) return false;
    command.status_item = Item::kMediaPresent;
  } else if (words.Take("start")) {
    if (!words.Take("position")) return false;
    command.status_item = Item::kStartPosition;
  } else {
    return false;
  }
  return words.TakeFlags();
}

// The comma expression stores the value and then yields true.
bool TakeOnOff(Words& words, bool& on) {
  if (words.Take("on")) return on = true, true;
  if (words.Take("off")) return on = false, true;
  return false;
}

// Never fails: with no side word, side keeps its value (kBoth by default), so "set x audio on"
// applies to both sides.
bool TakeSide(Words& words, AudioSide& side) {
  if (words.Take("left")) return side = AudioSide::kLeft, true;
  if (words.Take("right")) return side = AudioSide::kRight, true;
  if (words.Take("all")) side = AudioSide::kBoth;
  return true;
}

// set_item is stored before the rest is checked; on failure the whole command is dropped anyway.
bool ParseSet(Words& words, MediaCommand& command) {
  if (words.Take("time")) {
    // Positions are always milliseconds; asking for them is all that is accepted.
    command.set_item = MediaSetItem::kTimeFormat;
    if (!words.Take("format") || !(words.Take("milliseconds") || words.Take("ms"))) return false;
  } else if (words.Take("audio")) {
    command.set_item = MediaSetItem::kAudio;
    if (!TakeSide(words, command.side) || !TakeOnOff(words, command.on)) return false;
  } else if (words.Take("video")) {
    command.set_item = MediaSetItem::kVideo;
    if (!TakeOnOff(words, command.on)) return false;
  } else if (words.Take("speed")) {
    command.set_item = MediaSetItem::kSpeed;
    auto speed = words.TakeNumber();
    // Refuses 0 and anything above 100000; 1000 is the default speed in MediaCommand.
    if (!speed || *speed == 0 || *speed > 100000) return false;
    command.speed = *speed;
  } else {
    return false;
  }
  return words.TakeFlags();
}

// "setaudio x left volume to 500" gives side kLeft and volume 500; a volume above 1000 fails, so
// the cast to int cannot overflow.
bool ParseSetAudio(Words& words, MediaCommand& command) {
  if (!TakeSide(words, command.side)) return false;
  if (!words.Take("volume") || !words.Take("to")) return false;
  auto volume = words.TakeNumber();
  if (!volume || *volume > 1000) return false;
  command.volume = static_cast<int>(*volume);
  return words.TakeFlags();
}

bool ParseWindow(Words& words, MediaCommand& command) {
  if (!words.Take("handle")) return false;
  // "handle default" stores 0, the same value a numeric handle of 0 gives.
  if (words.Take("default")) {
    command.window_handle = 0;
  } else {
    auto handle = words.TakeNumber();
    if (!handle) return false;
    command.window_handle = static_cast<uint64_t>(*handle);
  }
  return words.TakeFlags();
}

struct VerbEntry {
  std::string_view word;
  MediaVerb verb;
  bool (*parse)(Words&, MediaCommand&);
};

// The verbs without options: only the closing flags may follow the device.
bool ParseNothingMore(Words& words, MediaCommand&) { return words.TakeFlags(); }

constexpr VerbEntry kVerbs[] = {
    {"open", MediaVerb::kOpen, ParseOpen},
    {"close", MediaVerb::kClose, ParseNothingMore},
    {"play", MediaVerb::kPlay, ParsePlay},
    {"pause", MediaVerb::kPause, ParseNothingMore},
    {"resume", MediaVerb::kResume, ParseNothingMore},
    {"stop", MediaVerb::kStop, ParseNothingMore},
    {"seek", MediaVerb::kSeek, ParseSeek},
    {"status", MediaVerb::kStatus, ParseStatus},
    {"set", MediaVerb::kSet, ParseSet},
    {"setaudio", MediaVerb::kSetAudio, ParseSetAudio},
    {"window", MediaVerb::kWindow, ParseWindow},
};

}  // namespace

// Example: a"b c"d e gives the words "ab cd" (quoted) and "e" (not quoted); "" on its own gives an
// empty word marked quoted.
std::vector<std::string> SplitMediaWords(std::string_view text, std::vector<bool>* quoted) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    std::string word;
    bool any_quote = false;
    while (i < text.size() && !IsBlank(text[i])) {
      if (text[i] != '"') {
        word += text[i++];
        continue;
      }
      any_quote = true;
      // An unclosed quote takes the rest of the text, blanks included, into this word.
      const size_t close = text.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? text.size() : close;
      word.append(text.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? text.size() : close + 1;
    }
    words.push_back(std::move(word));
    if (quoted) quoted->push_back(any_quote);
  }
  return words;
}

std::optional<int64_t> ParseMediaNumber(std::string_view word) {
  // Fifteen digits at most keep the value below 10^15, so value * 10 never overflows int64; there
  // is no sign, so no number is negative.
  if (word.empty() || word.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<MediaCommand> ParseMediaCommand(std::string_view text) {
  Words words(text);
  auto verb_word = words.TakeAny();
  // A quoted verb is refused, so "play" in quotes is not a command; empty text fails here too.
  if (!verb_word || words.LastWasQuoted()) return std::nullopt;
  const auto* entry = std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const VerbEntry& e) {
    return EqualIgnoringCase(e.word, *verb_word);
  });
  if (entry == std::end(kVerbs)) return std::nullopt;
  MediaCommand command;
  command.verb = entry->verb;
  auto device = words.TakeAny();
  // An empty device, such as "" in quotes, is refused here before the verb's own parser runs.
  if (!device || device->empty()) return std::nullopt;
  command.device = *device;
  command.device_quoted = words.LastWasQuoted();
  if (!entry->parse(words, command)) return std::nullopt;
  return command;
}

}  // namespace platform
