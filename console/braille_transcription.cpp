// Portuguese braille transcription and the cell of each braille ASCII character.
#include "console/braille_transcription.hpp"

#include <array>
#include <vector>

namespace console {
namespace {

// North American Braille Computer Code, the 64 six-dot cells of 0x20 to 0x5F. Upper-case
// letters and @ [ \ ] ^ add dot 7; 0x60 to 0x7E repeat 0x40 to 0x5E without it.
constexpr std::array<std::string_view, 64> kBrailleAsciiCells = {
    "",      "2346",  "5",    "3456", "1246", "146",    "12346", "3",     // space ! " # $ % & '
    "12356", "23456", "16",   "346",  "6",    "36",     "46",    "34",    // ( ) * + , - . /
    "356",   "2",     "23",   "25",   "256",  "26",     "235",   "2356",  // 0 to 7
    "236",   "35",    "156",  "56",   "126",  "123456", "345",   "1456",  // 8 9 : ; < = > ?
    "4",     "1",     "12",   "14",   "145",  "15",     "124",   "1245",  // @ A to G
    "125",   "24",    "245",  "13",   "123",  "134",    "1345",  "135",   // H to O
    "1234",  "12345", "1235", "234",  "2345", "136",    "1236",  "2456",  // P to W
    "1346",  "13456", "1356", "246",  "1256", "12456",  "45",    "456",   // X Y Z [ \ ] ^ _
};

constexpr uint8_t kDot7 = 64;
constexpr uint8_t kDot8 = 128;

constexpr uint8_t ComputerDots(uint8_t c) {
  if (c >= 0x20 && c < 0x40) return DotsFromDigits(kBrailleAsciiCells[c - 0x20]);
  if (c == 0x5F) return DotsFromDigits(kBrailleAsciiCells[0x3F]);
  if (c >= 0x40 && c < 0x5F) return DotsFromDigits(kBrailleAsciiCells[c - 0x20]) | kDot7;
  if (c >= 0x60 && c < 0x7F) return DotsFromDigits(kBrailleAsciiCells[c - 0x40]);
  if (c == 0x7F) return DotsFromDigits("4567") | kDot8;
  if (c < 0x20) return ComputerDots(static_cast<uint8_t>(c + 0x40)) | kDot8;  // controls
  return 0;
}

// The braille ASCII character (space, punctuation, digits, lower-case letters, { | } ~ and _)
// whose computer cell is the six-dot cell `dots`.
constexpr uint8_t BrailleAsciiOf(uint8_t dots) {
  for (int c = 0x20; c < 0x7F; ++c) {
    if ((c < 0x40 || c >= 0x5F) && ComputerDots(static_cast<uint8_t>(c)) == dots) {
      return static_cast<uint8_t>(c);
    }
  }
  return ' ';
}

// Cells of the Portuguese braille code for Windows-1252 0x80 to 0xFF (dots as digits; "" is the
// blank cell). Accented letters have their Portuguese cells (the braille keyboard types the
// same letters with the same dots: á 12356, é 123456, í 34, ó 346, ú 23456, à 1246, è 2346,
// â 16, ê 126, ô 1456, ã 345, õ 246, ç 12346, ü 1256, ï 12456, î 146, û 156). Letters the code
// has no cell for take the cell of the Portuguese letter they resemble (ä â, ë ê, ö ô, ì í,
// ò ó, ù ú, ñ ï as in Spanish); other letters take their base letter's cell (æ a, ø o, ð d,
// þ p, š s, ž z, œ o). Upper-case letters share the lower-case cells: the transcription puts
// the capital sign before them. Signs: quotes and guillemets 236, apostrophes and accents 3,
// dashes 36, ° 356, ± 235, × 236, ÷ 256, ¿ 26, ¡ 235, the currency signs and the euro the
// prefix cell 4 (the euro is transcribed as it and "e"), ², ³, ¹ the lower digits, å dots 16
// (the superscript sign the transcription writes), ª a and º o, ¬ 45, fractions the number
// sign. ý keeps dot 6, the cell the braille keyboard types it with.
constexpr std::array<std::string_view, 128> kPortugueseCells = {
    "4",    "",       "3",     "124", "236",  "3",     "35",   "35",  // 80 € . ‚ ƒ „ … † ‡
    "16",   "356",    "234",   "236", "135",  "",      "1356", "",  // 88 ˆ ‰ Š ‹ Œ . Ž .
    "",     "3",      "3",     "236", "236",  "246",   "36",   "36",  // 90 . ‘ ’ “ ” • – —
    "5",    "2345",   "234",   "236", "135",  "",      "1356", "256",  // 98 ˜ ™ š › œ . ž Ÿ
    "",     "235",    "14",    "123", "4",    "13456", "456",  "234",  // A0   ¡ ¢ £ ¤ ¥ ¦ §
    "4",    "14",     "1",     "236", "45",   "36",    "1235", "36",   // A8 ¨ © ª « ¬ - ® ¯
    "356",  "235",    "23",    "25",  "3",    "134",   "1234", "3",    // B0 ° ± ² ³ ´ µ ¶ ·
    "6",    "2",      "135",   "236", "3456", "3456",  "3456", "26",   // B8 ¸ ¹ º » ¼ ½ ¾ ¿
    "1246", "12356",  "16",    "345", "16",   "16",    "1",    "12346",  // C0 À Á Â Ã Ä Å Æ Ç
    "2346", "123456", "126",   "126", "34",   "34",    "146",  "12456",  // C8 È É Ê Ë Ì Í Î Ï
    "145",  "12456",  "346",   "346", "1456", "246",   "1456", "236",  // D0 Ð Ñ Ò Ó Ô Õ Ö ×
    "135",  "23456",  "23456", "156", "1256", "6",     "1234", "234",  // D8 Ø Ù Ú Û Ü Ý Þ ß
    "1246", "12356",  "16",    "345", "16",   "16",    "1",    "12346",  // E0 à á â ã ä å æ ç
    "2346", "123456", "126",   "126", "34",   "34",    "146",  "12456",  // E8 è é ê ë ì í î ï
    "145",  "12456",  "346",   "346", "1456", "246",   "1456", "256",  // F0 ð ñ ò ó ô õ ö ÷
    "135",  "23456",  "23456", "156", "1256", "6",     "1234", "256",  // F8 ø ù ú û ü ý þ ÿ
};

// The folding table: Windows-1252 to braille ASCII. Below 0x80 every character is itself
// (letters, digits and the braille ASCII symbols; upper-case letters keep their codes, which
// the computer code shows with dot 7); above, the braille ASCII character of its Portuguese
// cell.
constexpr std::array<uint8_t, 256> MakeFoldingTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 0x80; ++c) table[c] = static_cast<uint8_t>(c);
  for (int c = 0x80; c < 0x100; ++c) {
    table[c] = BrailleAsciiOf(DotsFromDigits(kPortugueseCells[c - 0x80]));
  }
  return table;
}
constexpr std::array<uint8_t, 256> kFoldingTable = MakeFoldingTable();

constexpr std::array<uint8_t, 256> MakeCellTable() {
  std::array<uint8_t, 256> cells{};
  for (int c = 0; c < 0x100; ++c) cells[c] = ComputerDots(kFoldingTable[c]);
  return cells;
}
constexpr std::array<uint8_t, 256> kCellTable = MakeCellTable();

// Transcription ------------------------------------------------------------------------------

constexpr uint8_t kGrave = '`';
constexpr uint8_t kOrdinalA = 0xAA;  // ª
constexpr uint8_t kOrdinalO = 0xBA;  // º
constexpr uint8_t kLeftQuote = 147;
constexpr uint8_t kRightQuote = 148;

// Lower-cell digits 0 to 9, for ordinals and the numerators of fractions.
constexpr std::string_view kLowerDigits = "},;:/?!=\"*";

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool IsLower(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c != 0xF7 && c != 0xE6);
}
bool IsUpper(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
uint8_t Lowered(uint8_t c) {
  return static_cast<uint8_t>(c + 0x20);  // A-Z and À-Þ alike
}

struct SymbolEntry {
  uint8_t character;
  std::string_view braille;
};

constexpr SymbolEntry kSymbols[] = {
    {'#', "#"},
    {'%', "_}"},
    {'(', "(."},
    {')', "\\)"},
    {'*', "*"},
    {'/', "\\,"},
    {'?', "?"},
    {'[', "[."},
    {'\\', "~."},
    {']', "\\]"},
    {'_', "_"},
    {128,
     "\x80"
     "e"},
    {133, "..."},
    {137, "_}}"},
    {145, "$\""},
    {146, "$\""},
    {149, "\xF5o"},
    {150, "--"},
    {151, "--"},
    {173, "--"},
    {156, "oe"},
    {167, "ss"},
    {171, "\\\""},
    {187, "\\\""},
    {178, "\xE5#b"},
    {179, "\xE5#c"},
    {185, "\xE5#a"},
    {188, "#,d"},
    {189, "#,b"},
    {190, "#:d"},
    {223,
     "\xAC"
     "b"},
    {230, "ae"},
};

// The mathematical forms that a grave accent gives the sign after it.
constexpr SymbolEntry kMathForms[] = {
    {'"', "\xFC\xFC"},
    {'%', "_}}"},
    {'\'', "\xFC"},
    {'(', "\xEA"},
    {')', "\xE3"},
    {'*', "\xD7"},
    {'X', "\xD7"},
    {'x', "\xD7"},
    {'+', "+"},
    {'-', "-"},
    {'.', "."},
    {'=', "="},
    {'/', "\xF7"},
    {':', "\xF7"},
    {'E',
     "\x80"
     "e"},
    {'e',
     "\x80"
     "e"},
    {'O', "\xB0"},
    {'o', "\xB0"},
    {'[', "\xE1"},
    {'\\', "\xE2"},
    {']', "\xFA"},
    {'^', "\xE5"},
    {'_', "~\xF7"},
    {0xF7, "~\xF7"},
    {'{', "~l"},
    {'}', "_,"},
};

template <size_t N>
const SymbolEntry* Find(const SymbolEntry (&table)[N], uint8_t c) {
  for (const SymbolEntry& entry : table) {
    if (entry.character == c) return &entry;
  }
  return nullptr;
}

class Transcriber {
 public:
  explicit Transcriber(std::string_view text) : text_(text), numeric_closer_(text.size()) {}

  std::string Run() {
    out_.reserve(text_.size() * 2);
    while (i_ < text_.size()) Step();
    return std::move(out_);
  }

 private:
  uint8_t At(size_t index) const {
    return index < text_.size() ? static_cast<uint8_t>(text_[index]) : 0;
  }
  bool StartsWith(size_t index, std::string_view prefix) const {
    return text_.substr(std::min(index, text_.size())).starts_with(prefix);
  }
  size_t DigitsFrom(size_t index) const {
    size_t end = index;
    while (IsDigit(At(end))) ++end;
    return end;
  }

  void Step();
  void Capitals();
  void Number();
  bool Ordinal();
  void Grave();
  bool NumericBracket(uint8_t open, uint8_t close, char form);

  std::string_view text_;
  std::vector<bool> numeric_closer_;  // closing brackets that a numeric opener claimed
  size_t i_ = 0;
  std::string out_;
};

void Transcriber::Step() {
  const uint8_t c = At(i_);
  if (IsLower(c)) {
    out_ += static_cast<char>(c);
    ++i_;
  } else if (IsUpper(c)) {
    Capitals();
  } else if (IsDigit(c)) {
    if (!Ordinal()) Number();
  } else if (c == kGrave) {
    Grave();
  } else if (c == '(' && NumericBracket('(', ')', '\xEA')) {
  } else if (c == '[' && NumericBracket('[', ']', '\xE1')) {
  } else if ((c == ')' || c == ']') && numeric_closer_[i_]) {
    out_ += c == ')' ? '\xE3' : '\xFA';
    ++i_;
  } else if (c == '"' || c == kLeftQuote || c == kRightQuote) {
    out_ += '"';
    ++i_;
  } else if (const SymbolEntry* symbol = Find(kSymbols, c)) {
    out_ += symbol->braille;
    ++i_;
  } else {
    out_ += static_cast<char>(c);  // "." and whatever the table leaves unchanged
    ++i_;
  }
}

// One capital: the sign and the letter; a run of them: the double sign, the run lowered, and
// "~" when a lower-case letter follows at once.
void Transcriber::Capitals() {
  size_t end = i_;
  while (IsUpper(At(end))) ++end;
  const bool run = end - i_ > 1;
  out_ += run ? "{{" : "{";
  for (; i_ < end; ++i_) out_ += static_cast<char>(Lowered(At(i_)));
  if (run && IsLower(At(end))) out_ += '~';
}

// "1º", "2ª", "3o.", "10as.": the number sign, the digits in lower cells, the ending.
bool Transcriber::Ordinal() {
  const size_t end = DigitsFrom(i_);
  std::string_view ending;
  size_t length = 0;
  const uint8_t next = At(end);
  if (next == kOrdinalA || next == kOrdinalO) {
    ending = next == kOrdinalA ? "a" : "o";
    length = 1;
  } else {
    for (std::string_view word : {"as.", "os.", "a.", "o."}) {
      if (StartsWith(end, word)) {
        ending = word.substr(0, word.size() - 1);
        length = word.size();
        break;
      }
    }
  }
  if (length == 0) return false;
  out_ += '#';
  for (; i_ < end; ++i_) out_ += kLowerDigits[At(i_) - '0'];
  out_ += ending;
  i_ = end + length;
  return true;
}

// The number sign, digits as the letters a to j; "$" and "," inside the number stay; a "."
// between groups of fewer than three digits starts a new number sign (a decimal part or a
// date), any other one inside the number is a thousands point. A letter a to j right after the
// number would read as a digit: "~" separates it.
void Transcriber::Number() {
  out_ += '#';
  size_t group_start = i_;
  while (i_ < text_.size()) {
    const uint8_t c = At(i_);
    if (IsDigit(c)) {
      out_ += c == '0' ? 'j' : static_cast<char>('a' + c - '1');
      ++i_;
    } else if ((c == '$' || c == ',') && IsDigit(At(i_ + 1))) {
      out_ += static_cast<char>(c);
      group_start = ++i_;
    } else if (c == '.' && IsDigit(At(i_ + 1))) {
      const size_t before = i_ - group_start;
      const size_t after = DigitsFrom(i_ + 1) - (i_ + 1);
      out_ += before < 3 && after < 3 ? ".#" : ".";
      group_start = ++i_;
    } else {
      break;
    }
  }
  const uint8_t next = At(i_);
  if (next >= 'a' && next <= 'j') out_ += '~';
}

// "`3/4": a fraction, numerator in lower cells and denominator as written; "`+" and the other
// signs: their mathematical forms; a grave before anything else stays as it is.
void Transcriber::Grave() {
  const uint8_t next = At(i_ + 1);
  if (IsDigit(next)) {
    out_ += '#';
    for (i_ = i_ + 1; IsDigit(At(i_)); ++i_) out_ += kLowerDigits[At(i_) - '0'];
    if (At(i_) == '/') {
      for (++i_; IsDigit(At(i_)); ++i_) out_ += static_cast<char>(At(i_));
    }
  } else if (const SymbolEntry* form = i_ + 1 < text_.size() ? Find(kMathForms, next) : nullptr) {
    out_ += form->braille;
    i_ += 2;
  } else {
    out_ += static_cast<char>(kGrave);
    ++i_;
  }
}

// "(" or "[" before a digit whose matching closer follows a digit encloses a mathematical
// expression: both take their mathematical cells.
bool Transcriber::NumericBracket(uint8_t open, uint8_t close, char form) {
  if (!IsDigit(At(i_ + 1))) return false;
  int depth = 0;
  for (size_t j = i_ + 1; j < text_.size(); ++j) {
    const uint8_t c = At(j);
    if (c == open) ++depth;
    if (c != close) continue;
    if (depth-- > 0) continue;
    if (!IsDigit(At(j - 1))) return false;
    numeric_closer_[j] = true;
    out_ += form;
    ++i_;
    return true;
  }
  return false;
}

}  // namespace

std::string TranscribeToBraille(std::string_view text) {
  return Transcriber(text).Run();
}

uint8_t FoldToBrailleAscii(uint8_t character) {
  return kFoldingTable[character];
}

uint8_t ComputerBrailleDots(uint8_t braille_ascii) {
  return kCellTable[braille_ascii];
}

}  // namespace console
