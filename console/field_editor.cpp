// The speaking field editor: a fixed-length field (padded with blanks), a cursor counted
// from 1, a selection anchored where Shift was first held, and every key answered by a sound,
// a character or a word, so that each edit is heard.
#include "console/field_editor.hpp"

#include <algorithm>
#include <optional>

#include "console/clipboard.hpp"
#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/key_codes.hpp"
#include "console/key_echo.hpp"
#include "console/keyboard.hpp"
#include "console/review_hooks.hpp"
#include "console/settings.hpp"
#include "console/speech_front.hpp"

namespace console {
namespace {

constexpr int kFieldLimit = 2048;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kSelectedBack = 8;
constexpr std::string_view kLoneConsonants = "BCDFGHJKLMNPQRSTVXZbcdfghjklmnpqrstvxz";

// Whether typed characters are said (Ctrl+F12 in a field turns it over).
struct EchoSetting {
  bool on = true;
};

bool& EchoTypingOn() {
  return ConsolePart<EchoSetting>().on;
}

enum class Sound { kSilent, kDeletion };
enum class CharClass { kBlank, kLetter, kDigit, kOther };

CharClass ClassOf(uint8_t c) {
  if (c == kBlank) return CharClass::kBlank;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128) return CharClass::kLetter;
  if (c >= '0' && c <= '9') return CharClass::kDigit;
  return CharClass::kOther;
}

bool IsWordChar(uint8_t c) {
  const CharClass k = ClassOf(c);
  return k == CharClass::kLetter || k == CharClass::kDigit;
}

class FieldEditor {
 public:
  FieldEditor(std::string& text, int column, int row, int max_length);
  uint8_t Run();

 private:
  uint8_t At(int position) const { return static_cast<uint8_t>(text_[position - 1]); }
  bool BlankFrom(int position) const;
  int AfterLastNonBlank() const;
  std::string Trimmed() const;
  bool HasSelection() const { return anchor_ != 0 && anchor_ != end_; }
  int SelectionStart() const { return std::min(anchor_, end_); }
  int SelectionEnd() const { return std::max(anchor_, end_); }
  void ClearSelection() { anchor_ = end_ = 0; }

  void Draw();
  std::optional<uint8_t> HandlePlainKey(uint8_t b);
  std::optional<uint8_t> HandleExtendedKey(uint8_t code);
  std::optional<uint8_t> HandlePlain(uint8_t b);
  std::optional<uint8_t> HandleExtended(uint8_t code);
  std::optional<uint8_t> HandleMovement(uint8_t code);
  void Type(uint8_t c);
  void ApplyFirstKeyRule(uint8_t b);
  void DeleteAt(Sound sound);
  void DeleteWordBefore();
  void DeleteSelection();
  void WordLeft();
  void WordRight();
  void Right();
  void SpeakNextItem();
  void OpenWordAtCursor();
  void ChangeSpeed();
  void Copy();
  void Paste();
  uint8_t Finish(uint8_t key);

  std::string& result_;
  std::string text_;  // always length_ bytes, padded with blanks
  std::string starting_text_;
  int column_, row_;  // where the field starts on screen, 1-based
  int length_;        // the field's length: the most it holds
  int width_;         // how many of its positions show at once
  int cursor_ = 1;    // the cursor's position in the field, 1 to length_ + 1
  int first_visible_ = 1;
  int anchor_ = 0;  // 0: no selection
  int end_ = 0;
  bool first_key_ = true;
  int64_t modifiers_ = 0;  // held when the key being handled was typed
};

FieldEditor::FieldEditor(std::string& text, int column, int row, int max_length)
    : result_(text), column_(column), row_(row) {
  length_ = std::clamp(max_length, 1, kFieldLimit);
  width_ = std::clamp(79 - column_, 1, length_);
  text_ = text.substr(0, length_);
  text_.resize(length_, kBlank);
  starting_text_ = text_;
}

bool FieldEditor::BlankFrom(int position) const {
  return text_.find_first_not_of(kBlank, position - 1) == std::string::npos;
}

int FieldEditor::AfterLastNonBlank() const {
  const size_t last = text_.find_last_not_of(kBlank);
  return last == std::string::npos ? 1 : static_cast<int>(last) + 2;
}

std::string FieldEditor::Trimmed() const {
  return text_.substr(0, AfterLastNonBlank() - 1);
}

// The visible part, the selection on background 8, the rest of the row cleared.
void FieldEditor::Draw() {
  if (cursor_ < first_visible_) first_visible_ = cursor_;
  if (first_visible_ + width_ < cursor_) first_visible_ = cursor_ - width_;
  ShowMagnified(text_, cursor_);
  const uint8_t attribute = CurrentAttribute();
  const uint8_t selected = static_cast<uint8_t>((attribute & 15) | kSelectedBack << 4);
  MoveCursor(column_, row_);
  for (int i = 0; i < width_ && first_visible_ + i <= length_; ++i) {
    const int position = first_visible_ + i;
    const bool in_selection =
        HasSelection() && position >= SelectionStart() && position < SelectionEnd();
    SetCurrentAttribute(in_selection ? selected : attribute);
    const uint8_t c = At(position);
    WriteChar(c < 32 ? kBlank : c);  // a control byte would move nothing and shift the field
  }
  SetCurrentAttribute(attribute);
  ClearToLineEnd();
  MoveCursor(column_ + cursor_ - first_visible_, row_);
}

void FieldEditor::DeleteAt(Sound sound) {
  if (cursor_ > length_) return;
  const uint8_t deleted = At(cursor_);
  text_.erase(static_cast<size_t>(cursor_ - 1), 1);
  text_.push_back(static_cast<char>(kBlank));
  Draw();
  if (sound == Sound::kDeletion) PlayRecording("_DEL");
  SpeakCharacter(deleted);
}

void FieldEditor::ApplyFirstKeyRule(uint8_t b) {
  if (!first_key_ || BlankFrom(cursor_)) return;
  Click();
  Click();
  if (b >= 32) text_.assign(static_cast<size_t>(length_), static_cast<char>(kBlank));
}

void FieldEditor::Type(uint8_t c) {
  if (cursor_ > length_) {
    Buzz();
    return;
  }
  text_.insert(text_.begin() + (cursor_ - 1), static_cast<char>(c));
  text_.pop_back();  // the field keeps its length: its last character falls off
  Draw();
  if (EchoTypingOn()) SpeakCharacter(c);
  ++cursor_;
}
// Ctrl+Backspace: the word before the cursor goes, found with the word moves themselves.
void FieldEditor::DeleteWordBefore() {
  if (cursor_ > 1 && At(cursor_ - 1) != kBlank) WordLeft();
  const int a = cursor_;
  WordRight();
  const int b = cursor_;
  WordLeft();
  for (int i = 0; i < b - a; ++i) DeleteAt(i == 0 ? Sound::kDeletion : Sound::kSilent);
}

void FieldEditor::DeleteSelection() {
  const int count = SelectionEnd() - SelectionStart();
  cursor_ = SelectionStart();
  ClearSelection();
  PlayRecording("_DEL");
  for (int i = 0; i < count; ++i) DeleteAt(Sound::kSilent);
}

// To the start of the previous word (a run of letters or a run of digits).
void FieldEditor::WordLeft() {
  int p = cursor_ - 1;
  while (p >= 1 && !IsWordChar(At(p))) --p;
  if (p < 1) {
    cursor_ = 1;
    Buzz();
    return;
  }
  const CharClass word = ClassOf(At(p));
  while (p > 1 && ClassOf(At(p - 1)) == word) --p;
  if (p != cursor_) Click();
  cursor_ = p;
}

// Past the current word (or sign) and the blanks after it.
void FieldEditor::WordRight() {
  const int last = AfterLastNonBlank();
  int p = cursor_;
  if (p < last) {
    const CharClass here = ClassOf(At(p));
    if (here == CharClass::kLetter || here == CharClass::kDigit) {
      while (p <= length_ && ClassOf(At(p)) == here) ++p;
    } else if (here == CharClass::kOther) {
      ++p;
    }
    while (p <= length_ && At(p) == kBlank) ++p;
  }
  if (p >= last) {
    cursor_ = last;
    Buzz();
    return;
  }
  if (p != cursor_) Click();
  cursor_ = p;
}

void FieldEditor::Right() {
  if (cursor_ > length_) {
    Buzz();
    return;
  }
  const uint8_t c = At(cursor_);
  if ((modifiers_ & platform::kAlt) != 0 && ClassOf(c) == CharClass::kLetter) {
    PlayRecording("_FON");
    Speak(std::to_string(c));
  } else {
    SpeakCharacter(c);
  }
  ++cursor_;
}

// F1: the next number, word or sign from the cursor, and the cursor past it.
void FieldEditor::SpeakNextItem() {
  int p = cursor_;
  while (p <= length_ && At(p) == kBlank) ++p;
  if (p > length_) {
    Buzz();
    return;
  }
  int end = p;
  const bool negative = At(p) == '-' && p < length_ && ClassOf(At(p + 1)) == CharClass::kDigit;
  if (negative) ++end;
  const CharClass kind = ClassOf(At(end));
  if (kind == CharClass::kDigit || kind == CharClass::kLetter) {
    while (end <= length_ && ClassOf(At(end)) == kind) ++end;
  } else {
    ++end;
  }
  const std::string item = text_.substr(static_cast<size_t>(p - 1), static_cast<size_t>(end - p));
  if (kind == CharClass::kLetter && item.find_first_not_of(kLoneConsonants) == std::string::npos) {
    Spell(item);
  } else if (kind == CharClass::kDigit || kind == CharClass::kLetter) {
    Speak(item);
  } else {
    Spell(item);
  }
  cursor_ = end;
}

// F12: the word around the cursor, between blanks, without the marks that surround links.
void FieldEditor::OpenWordAtCursor() {
  constexpr std::string_view kStripped = "\"(*-.<=>[_{";
  int from = std::min(cursor_, length_);
  while (from > 1 && At(from - 1) != kBlank) --from;
  int to = std::min(cursor_, length_);
  while (to <= length_ && At(to) != kBlank) ++to;
  std::string word = text_.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
  const size_t first = word.find_first_not_of(kStripped);
  if (first == std::string::npos) {
    Buzz();
    return;
  }
  word = word.substr(first, word.find_last_not_of(kStripped) - first + 1);
  OpenWord(word);
}

// Ctrl+F4: the keys typed after the prompt give the new speed step.
void FieldEditor::ChangeSpeed() {
  PlayRecording("_VELOC");
  uint8_t key = 0;
  do {
    key = ReadKeyEchoed();
  } while (KeyWaiting());
  if (key == kEscape || key == kEnter) return;
  EndSpeech();
  StartSpeech(key - '0', ReadSetting("ROTALINO", "DIRROTALINO"));
}

void FieldEditor::Copy() {
  if (HasSelection()) {
    CopyToClipboard(text_.substr(static_cast<size_t>(SelectionStart() - 1),
                                 static_cast<size_t>(SelectionEnd() - SelectionStart())));
  } else {
    CopyToClipboard(Trimmed() + "\r\n");
  }
}

// The clipboard's first line replaces the selection (or goes in at the cursor) and becomes
// the selection, with the cursor at its start.
void FieldEditor::Paste() {
  std::string clip = PasteFromClipboard(static_cast<size_t>(length_) + 1);
  clip = clip.substr(0, clip.find_first_of("\r\n"));
  if (first_key_) {
    Click();
    Click();
    text_.assign(static_cast<size_t>(length_), static_cast<char>(kBlank));
  }
  if (HasSelection()) {
    cursor_ = SelectionStart();
    text_.erase(static_cast<size_t>(cursor_ - 1), static_cast<size_t>(SelectionEnd() - cursor_));
  }
  cursor_ = std::min(cursor_, length_ + 1);
  text_.insert(static_cast<size_t>(cursor_ - 1), clip);
  text_.resize(static_cast<size_t>(length_), static_cast<char>(kBlank));
  anchor_ = cursor_;
  end_ = std::min(cursor_ + static_cast<int>(clip.size()), length_ + 1);
}
// Copy, paste and the bytes 222 and 223 leave the selection; every other plain key drops it.
std::optional<uint8_t> FieldEditor::HandlePlainKey(uint8_t b) {
  if (b != kCtrlC && b != kCtrlV && b != kCapitalThorn && b != kSharpS) ClearSelection();
  return HandlePlain(b);
}

// Shift+movement grows the selection from where Shift was first held. Copy and paste keep the
// selection as it is; Delete keeps it so that it can remove it.
std::optional<uint8_t> FieldEditor::HandleExtendedKey(uint8_t code) {
  StopSpeech();
  const bool shift = (modifiers_ & platform::kShift) != 0;
  const bool keeps_selection = code == kShiftInsert || code == kCtrlInsert;
  if (shift && !keeps_selection && anchor_ == 0) anchor_ = end_ = cursor_;
  if (!shift && !keeps_selection && code != kDelete) ClearSelection();
  const std::optional<uint8_t> ended = HandleExtended(code);
  if (shift && !keeps_selection && anchor_ != 0) end_ = cursor_;
  return ended;
}

// A plain key byte; a value ends the editing with that byte.
std::optional<uint8_t> FieldEditor::HandlePlain(uint8_t b) {
  switch (b) {
    case kEnter:
    case kCtrlEnter:
    case kEscape:
    case kCtrlB:
    case kTab:
      return b;
    case kBackspace:
      if (cursor_ == 1) {
        Buzz();
      } else {
        --cursor_;
        DeleteAt(Sound::kDeletion);
      }
      return std::nullopt;
    case kCtrlBackspace:
      DeleteWordBefore();
      return std::nullopt;
    case kCtrlC:
      Copy();
      return std::nullopt;
    case kCtrlV:
      Paste();
      return std::nullopt;
    case kCtrlD:
      std::fill(text_.begin() + (cursor_ - 1), text_.end(), static_cast<char>(kBlank));
      PlayRecording("_APFCPO");
      return std::nullopt;
    case kCtrlS:
      text_ = text_.substr(static_cast<size_t>(cursor_ - 1));
      text_.resize(static_cast<size_t>(length_), static_cast<char>(kBlank));
      cursor_ = 1;
      PlayRecording("_APICPO");
      return std::nullopt;
    case kCtrlU:
      text_ = starting_text_;
      cursor_ = 1;
      for (int i = 0; i < 3; ++i) Buzz();
      return std::nullopt;
    case kCtrlY:
      text_.assign(static_cast<size_t>(length_), static_cast<char>(kBlank));
      PlayRecording("_CPOAPA");
      cursor_ = 1;
      return std::nullopt;
    case kCtrlK:
      Speak(std::to_string(cursor_));
      return std::nullopt;
    case kCtrlBackslash:
      DialText(Trimmed());
      return std::nullopt;
    default:
      break;
  }
  ApplyFirstKeyRule(b);  // a character, or a control byte without a meaning here
  if (b >= 32) Type(b);
  return std::nullopt;
}

std::optional<uint8_t> FieldEditor::HandleMovement(uint8_t code) {
  switch (code) {
    case kHome:
      cursor_ = 1;
      break;
    case kEnd:
      cursor_ = AfterLastNonBlank();
      break;
    case kLeft:
      if (cursor_ == 1) {
        Buzz();
      } else {
        --cursor_;
        SpeakCharacter(At(cursor_));
      }
      break;
    case kRight:
      Right();
      break;
    case kCtrlLeft:
      WordLeft();
      break;
    case kCtrlRight:
      WordRight();
      break;
    default:
      if (code >= kCtrlAlt1 && code <= kCtrlAlt0) break;  // Ctrl+Alt+digits: nothing
      return code;
  }
  return std::nullopt;
}

// An extended key's code; a value ends the editing with that code.
std::optional<uint8_t> FieldEditor::HandleExtended(uint8_t code) {
  const bool alt = (modifiers_ & platform::kAlt) != 0;
  switch (code) {
    case kF1:
      if (alt) return kAltF1;
      SpeakNextItem();
      break;
    case kCtrlF1:
      Speak(Trimmed());
      break;
    case kF4:
      EchoTypingOn() = !EchoTypingOn();
      PlayRecording(EchoTypingOn() ? "_FALACI" : "_FALDLG");
      break;
    case kCtrlF4:
      ChangeSpeed();
      break;
    case kF8:
      SpeakCurrentTime();
      break;
    case kCtrlF8:
      SpeakCurrentDate();
      break;
    case kCtrlF11:
      SpeakBattery();
      break;
    case kF12:
      OpenWordAtCursor();
      break;
    case kCtrlF9:
      if (!alt) return kCtrlF9;
      ScreenReview();
      break;
    case kDelete:
      if (HasSelection()) {
        DeleteSelection();
      } else {
        DeleteAt(Sound::kDeletion);
      }
      break;
    case kCtrlInsert:
      Copy();
      break;
    case kShiftInsert:
      Paste();
      break;
    default:
      return HandleMovement(code);
  }
  return std::nullopt;
}

uint8_t FieldEditor::Finish(uint8_t key) {
  RemoveMagnified();
  MoveCursor(column_, row_);
  for (int i = 0; i < width_; ++i) {
    const uint8_t c = At(i + 1);
    WriteChar(c < 32 ? kBlank : c);
  }
  MoveCursor(column_, row_);
  result_ = Trimmed();
  StopSpeech();
  return key;
}

// Each pass draws the field, reads one key and answers it. Shift extends the selection from
// where it was first held; Copy and Paste (and Delete, which removes it) keep it.
uint8_t FieldEditor::Run() {
  for (;;) {
    Draw();
    uint8_t b = ReadKeyByte();
    StopSpeech();
    modifiers_ = ReadKeyModifiers();
    std::optional<uint8_t> ended;
    if (b == kExtendedKey) {
      uint8_t code = ReadKeyByte();
      modifiers_ = ReadKeyModifiers();
      // Ctrl+Alt+Q, W and E are prefixes: the key after them counts on its own.
      if (code == kCtrlAltQ || code == kCtrlAltW || code == kCtrlAltE) {
        b = ReadKeyByte();
        modifiers_ = ReadKeyModifiers();
        if (b != kExtendedKey) {
          ended = HandlePlainKey(b);
          if (ended) return Finish(*ended);
          first_key_ = false;
          continue;
        }
        code = ReadKeyByte();
      }
      ended = HandleExtendedKey(code);
    } else {
      ended = HandlePlainKey(b);
    }
    if (ended) return Finish(*ended);
    first_key_ = false;
  }
}

}  // namespace

uint8_t EditField(std::string& text, int column, int row, int max_length) {
  return FieldEditor(text, column, row, max_length).Run();
}

std::string ReadLine() {
  std::string text;
  const int column = CursorColumn();
  const int row = CursorRow();
  if (EditField(text, column, row, 255) == kEscape) {
    MoveCursor(column, row);
    WriteText(std::string(text.size(), ' '));
    text.clear();
  }
  WriteLineEnd();
  return text;
}

bool EchoTyping() {
  return EchoTypingOn();
}
void SetEchoTyping(bool on) {
  EchoTypingOn() = on;
}

}  // namespace console
