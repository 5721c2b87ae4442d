// The ORAVEN_KEYS seam: key lines parsed into host key messages and typed on demand.
#include "platform/display/headless/key_script.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "platform/display/display.hpp"
#include "platform/text/codepage.hpp"

namespace platform {
namespace {

// A name a script line may carry; the table below gives it either a virtual-key key-down or a
// character.
struct NamedKey {
  std::string_view name;
  VirtualKey key;     // kNone: the key arrives as a character
  uint8_t character;  // for the keys that arrive as characters
};

// The first five names arrive as characters (carriage return, escape, tab, backspace, blank), the
// rest as key-downs; NamedOrCharacterKey scans them in order with a case-insensitive match.
constexpr std::array<NamedKey, 27> kNamedKeys = {{
    {"Enter", VirtualKey::kNone, 13},
    {"Esc", VirtualKey::kNone, 27},
    {"Tab", VirtualKey::kNone, 9},
    {"Backspace", VirtualKey::kNone, 8},
    {"Space", VirtualKey::kNone, 32},
    {"Up", VirtualKey::kUp, 0},
    {"Down", VirtualKey::kDown, 0},
    {"Left", VirtualKey::kLeft, 0},
    {"Right", VirtualKey::kRight, 0},
    {"Home", VirtualKey::kHome, 0},
    {"End", VirtualKey::kEnd, 0},
    {"PageUp", VirtualKey::kPageUp, 0},
    {"PageDown", VirtualKey::kPageDown, 0},
    {"Insert", VirtualKey::kInsert, 0},
    {"Delete", VirtualKey::kDelete, 0},
    {"F1", VirtualKey::kF1, 0},
    {"F2", VirtualKey::kF2, 0},
    {"F3", VirtualKey::kF3, 0},
    {"F4", VirtualKey::kF4, 0},
    {"F5", VirtualKey::kF5, 0},
    {"F6", VirtualKey::kF6, 0},
    {"F7", VirtualKey::kF7, 0},
    {"F8", VirtualKey::kF8, 0},
    {"F9", VirtualKey::kF9, 0},
    {"F10", VirtualKey::kF10, 0},
    {"F11", VirtualKey::kF11, 0},
    {"F12", VirtualKey::kF12, 0},
}};

// Compares ASCII letters without regard to case ("enter" matches "Enter"); strings of different
// lengths never match.
bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Takes the prefix only when something follows it, so a bare "Ctrl+" or "wait:" is left whole and
// parses as an unknown key; `text` is unchanged on false.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (text.size() <= prefix.size() || !SameWord(text.substr(0, prefix.size()), prefix)) {
    return false;
  }
  text.remove_prefix(prefix.size());
  return true;
}

// Virtual key of a letter or digit, for the key-downs that Alt turns them into.
VirtualKey KeyOfCharacter(uint8_t c) {
  // Lower-case letters are raised so the result lands on the 65..90 letter keys; 'q' (113) becomes
  // 'Q' (81). Digits 48..57 map to themselves.
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<VirtualKey>(c);
  return VirtualKey::kNone;
}

// A character key as the host posts it: Alt alone makes it a system key-down, Ctrl+Alt a
// key-down (plus nothing typed), Ctrl with a letter or one of @[\]^_ the control character.
std::vector<Message> CharacterKey(uint8_t c, int64_t modifiers) {
  const bool ctrl = (modifiers & kCtrl) != 0;
  if ((modifiers & kAlt) != 0) {
    // Punctuation has no virtual key, so Alt with it posts a key-down of kNone.
    return {{MessageId::kKeyDown, static_cast<int64_t>(KeyOfCharacter(c)), modifiers}};
  }
  // Keeps the low five bits: 'C' (67) and 'c' (99) both give 3, '@' gives 0.
  if (ctrl && ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z'))) c &= 31;
  // Runs after the Ctrl masking, so Shift+Ctrl+a stays 1 rather than becoming 'A'.
  if ((modifiers & kShift) != 0 && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  return {{MessageId::kChar, c, modifiers}};
}

// Modifier prefixes come in any order and may repeat; a pass that takes none ends the loop.
// "Ctrl+Shift+Tab": the first pass takes Ctrl+, the second Shift+, leaving "Tab" with modifiers 3.
std::optional<std::vector<Message>> NamedOrCharacterKey(std::string_view text) {
  int64_t modifiers = 0;
  for (bool more = true; more;) {
    more = false;
    if (TakePrefix(text, "Shift+")) modifiers |= kShift, more = true;
    if (TakePrefix(text, "Ctrl+")) modifiers |= kCtrl, more = true;
    if (TakePrefix(text, "Alt+")) modifiers |= kAlt, more = true;
  }
  // Checked before the names, so "Ctrl++" types '+' with Ctrl.
  if (text.size() == 1) return CharacterKey(static_cast<uint8_t>(text[0]), modifiers);
  for (const NamedKey& named : kNamedKeys) {
    if (!SameWord(named.name, text)) continue;
    if (named.key != VirtualKey::kNone) {
      return std::vector<Message>{
          {MessageId::kKeyDown, static_cast<int64_t>(named.key), modifiers}};
    }
    // An empty list rather than nullopt: the line counts as keys and is not reported as unknown.
    if ((modifiers & kAlt) != 0) return std::vector<Message>{};  // Alt+Enter etc. type nothing
    return std::vector<Message>{{MessageId::kChar, named.character, modifiers}};
  }
  return std::nullopt;
}

// At most nine digits, so stoi cannot overflow an int; signs, inner blanks and other characters
// give nullopt.
std::optional<int> WholeNumber(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(text));
}

// A key waits this long for its events at most; meanwhile they are looked for this often.
constexpr auto kAwaitLimit = std::chrono::seconds(60);
// NextDueTime returns now plus this while events are outstanding, which makes WaitFor wake and
// look again.
constexpr auto kEventLook = std::chrono::milliseconds(10);

}  // namespace

// Trailing CR and LF are stripped so CRLF scripts parse; the conversion comes first so "é" is one
// byte and a single-character line.
KeyLine ParseKeyLine(std::string_view utf8_line) {
  while (!utf8_line.empty() && (utf8_line.back() == '\r' || utf8_line.back() == '\n')) {
    utf8_line.remove_suffix(1);
  }
  const std::string line = Utf8ToCp1252(utf8_line);
  KeyLine result;
  if (line.empty()) return result;
  std::string_view rest = line;
  // The characters after one optional blank each become a kChar without modifiers; "text:  ab"
  // keeps its second blank.
  if (line.size() > 1 && TakePrefix(rest, "text:")) {
    if (rest.front() == ' ') rest.remove_prefix(1);
    result.kind = KeyLine::Kind::kKeys;
    for (char c : rest) result.keys.push_back({MessageId::kChar, static_cast<uint8_t>(c), 0});
    return result;
  }
  // A bare "text:" is a key line with no messages.
  if (line == "text:") return {KeyLine::Kind::kKeys, {}, 0, {}};
  if (SameWord(line, "wait for sound")) {
    return {KeyLine::Kind::kAwait, {}, 0, {EventSource::kMedia, std::string(kSoundStarted)}};
  }
  // "wait for: " with nothing after its blank is unknown.
  if (TakePrefix(rest, "wait for:")) {
    if (rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) return {KeyLine::Kind::kUnknown, {}, 0, {}};
    return {KeyLine::Kind::kAwait, {}, 0, {EventSource::kSpeechLog, std::string(rest)}};
  }
  if (line.size() > 1 && TakePrefix(rest, "wait:")) {
    const auto ms = WholeNumber(rest);
    if (ms) return {KeyLine::Kind::kWait, {}, *ms, {}};
    return {KeyLine::Kind::kUnknown, {}, 0, {}};
  }
  // Anything else must be a key; AddLine reports the kUnknown result.
  auto keys = NamedOrCharacterKey(line);
  if (!keys) return {KeyLine::Kind::kUnknown, {}, 0, {}};
  return {KeyLine::Kind::kKeys, std::move(*keys), 0, {}};
}

// events_seen_ starts at the latest event so only later events count, and last_delivery_ at now so
// a leading "wait: N" is measured from the start. A file that cannot be opened yields no lines.
KeyScript::KeyScript(std::optional<std::string> path, MessageQueue& queue)
    : queue_(queue), last_delivery_(Clock::now()), events_seen_(LastProgramEventNumber()) {
  if (!path || path->empty()) return;
  std::error_code error;
  // The error_code overload does not throw; a missing path is not a FIFO and falls to the
  // ifstream, which then reads nothing.
  if (std::filesystem::is_fifo(*path, error)) {
    fifo_path_ = path;  // opened at the first read: opening waits for a writer
    return;
  }
  std::ifstream file(*path, std::ios::binary);
  for (std::string line; std::getline(file, line);) AddLine(line);
}

// Wait and await lines pile up and attach only to the first message of the next key line; the
// following messages are typed on demand. "wait: 100", "wait: 50", "text: ab": 'a' is due 150 ms
// after the previous delivery, 'b' on demand.
void KeyScript::AddLine(std::string_view text) {
  const KeyLine line = ParseKeyLine(text);
  switch (line.kind) {
    case KeyLine::Kind::kKeys:
      for (const Message& key : line.keys) {
        // Cleared after the move so the next message starts with no awaited events.
        pending_.push_back({key, wait_before_next_, std::move(awaited_before_next_), 0, {}});
        wait_before_next_ = 0;
        awaited_before_next_.clear();
      }
      break;
    case KeyLine::Kind::kWait:
      wait_before_next_ += line.wait_ms;
      break;
    case KeyLine::Kind::kAwait:
      awaited_before_next_.push_back(line.awaited);
      break;
    case KeyLine::Kind::kUnknown:
      std::cerr << "ORAVEN_KEYS: unknown key \"" << text << "\" skipped\n";
      break;
    case KeyLine::Kind::kEmpty:
      break;
  }
}

// The first call opens the FIFO and blocks until a writer appears. A line that adds no key still
// returns true, so Poll keeps reading; once the writer closes, fifo_ended_ stops any further read.
bool KeyScript::ReadFifoLine() {
  if (fifo_ended_) return false;
  if (!fifo_.is_open()) fifo_.open(*fifo_path_, std::ios::binary);
  std::string line;
  if (!std::getline(fifo_, line)) {
    fifo_ended_ = true;
    return false;
  }
  AddLine(line);
  return true;
}

// Reads the events noted since the last look and ticks off the front key's awaited ones.
bool KeyScript::AwaitedEventsCame() {
  // Poll calls this only with a pending key.
  PendingKey& key = pending_.front();
  if (key.events_come == key.awaited.size()) return true;
  // Each event is compared only with the first awaited one not yet come, so events match in order
  // and others are passed over: awaiting "T Menu" then "Sair", the events "Sair", "T Menu", "Sair"
  // tick off both at the third.
  for (const ProgramEvent& event : ProgramEventsAfter(events_seen_)) {
    if (key.events_come == key.awaited.size()) break;  // the rest is the next key's
    events_seen_ = event.number;
    const AwaitedEvent& awaited = key.awaited[key.events_come];
    if (event.source == awaited.source && std::string_view(event.text).starts_with(awaited.text)) {
      ++key.events_come;
      key.last_event_came = event.when;
    }
  }
  // The minute counts from the last delivery; giving up stamps now, so a wait_ms attached to this
  // key counts from then.
  if (key.events_come < key.awaited.size() && Clock::now() - last_delivery_ > kAwaitLimit) {
    std::cerr << "ORAVEN_KEYS: \"" << Cp1252ToUtf8(key.awaited[key.events_come].text)
              << "\" did not come; the next key is typed anyway\n";
    key.events_come = key.awaited.size();
    key.last_event_came = Clock::now();
  }
  return key.events_come == key.awaited.size();
}

// When the front key is due; none when it is typed on demand. A key still waiting for an
// event is looked at again soon: events come from other threads without a wake-up.
std::optional<KeyScript::Clock::time_point> KeyScript::NextDueTime() const {
  if (pending_.empty()) return std::nullopt;
  const PendingKey& key = pending_.front();
  if (key.events_come < key.awaited.size()) return Clock::now() + kEventLook;
  if (key.wait_ms == 0 && key.awaited.empty()) return std::nullopt;
  // With awaited events the wait runs from the last one: "wait for" plus "wait: 200" is due 200 ms
  // after that event.
  const Clock::time_point from = key.awaited.empty() ? last_delivery_ : key.last_event_came;
  return from + std::chrono::milliseconds(key.wait_ms);
}

// The message is copied before pop_front destroys the front entry.
void KeyScript::Deliver() {
  const Message message = pending_.front().message;
  pending_.pop_front();
  last_delivery_ = Clock::now();
  events_seen_ = LastProgramEventNumber();  // what the next key waits for comes after this one
  queue_.Post(message);
}

// On-demand keys go only to an empty queue while a key is awaited, so at most one of them is
// queued at a time.
void KeyScript::Poll() {
  const bool wanted = waiting_ && queue_.Empty();
  if (wanted && fifo_path_) {
    // Blocks on the FIFO until a key line arrives or the writer closes.
    while (pending_.empty() && ReadFifoLine()) {
    }
  }
  if (pending_.empty()) {
    // Posted once only, even if Poll runs many more times.
    if (wanted && !close_posted_) {
      close_posted_ = true;
      queue_.Post({MessageId::kClose});
    }
    return;
  }
  if (!AwaitedEventsCame()) return;
  // A timed key is posted when due even if nobody waits; an on-demand key only when wanted.
  if (const auto due = NextDueTime()) {
    if (Clock::now() >= *due) Deliver();
  } else if (wanted) {
    Deliver();
  }
}

// The predicate lets spurious wake-ups sleep on; an Interrupt before the call makes it return at
// once, and the reset means one Interrupt ends one wait.
void KeyScript::WaitFor(std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  if (const auto due = NextDueTime()) until = std::min(until, *due);
  std::unique_lock lock(wake_mutex_);
  wake_.wait_until(lock, until, [this] { return interrupted_; });
  interrupted_ = false;
}

void KeyScript::Interrupt() {
  {
    // The flag is set under the mutex so a notify between the predicate check and the sleep is not
    // lost.
    std::lock_guard lock(wake_mutex_);
    interrupted_ = true;
  }
  wake_.notify_all();
}

}  // namespace platform
