// Tests of how the built-in voice cuts a text into what it plays: numbers and zeros, hyphens,
// runs of a repeated character, web addresses and the pauses of punctuation.
#include "console/builtin_speech.hpp"

#include <gtest/gtest.h>

#include "console/number_words.hpp"

namespace console {
namespace {

using Kind = SpeechPiece::Kind;

}  // namespace

// Readable failures: "W[bom dia ]", "C61", "P46/250".
void PrintTo(const SpeechPiece& piece, std::ostream* out) {
  // The piece's kind, cast to int, indexes this table, so the six names must stay in the order of
  // SpeechPiece::Kind's enumerators. They follow the helpers below: word, number, recording,
  // character, click, punctuation.
  constexpr const char* kNames[] = {"W", "N", "R", "C", "click", "P"};
  *out << kNames[static_cast<int>(piece.kind)];
  if (!piece.text.empty()) *out << "[" << piece.text << "]";
  // The code is a uint8_t, which a stream would print as a raw byte; widening it to int prints
  // "C61" for '='. A code of zero prints nothing at all.
  if (piece.code != 0) *out << int{piece.code};
  // Only punctuation shows its pause, so Punct('.', 250) prints as "P46/250".
  if (piece.kind == Kind::kPunctuation) *out << "/" << piece.pause_ms;
}

namespace {

SpeechPiece Word(std::string text) {
  return {Kind::kWord, std::move(text)};
}
// The expected text comes from NumberWords itself, so these tables check where the planner cuts
// numbers, not how numbers are spelled.
SpeechPiece Number(int64_t value) {
  return {Kind::kNumber, NumberWords(value)};
}
SpeechPiece Rec(std::string name) {
  return {Kind::kRecording, std::move(name)};
}
// The byte is stored unsigned, so an accented character above 127 keeps its value as a code
// instead of turning negative.
SpeechPiece Char(char c) {
  return {Kind::kCharacter, {}, static_cast<uint8_t>(c)};
}
SpeechPiece Click() {
  return {Kind::kClick, {}};
}
SpeechPiece Punct(char c, int pause) {
  return {Kind::kPunctuation, {}, static_cast<uint8_t>(c), pause};
}

struct PlanCase {
  const char* name;
  std::string text;
  std::vector<SpeechPiece> pieces;
};

void ExpectPlans(const std::vector<PlanCase>& cases) {
  // As the cases below show, the three pauses go to the full stop (250), to the comma and the
  // hyphen (150), and to the colon, the semicolon and the parentheses (200).
  const PunctuationPauses pauses{250, 150, 200};
  for (const auto& c : cases) {
    EXPECT_EQ(PlanBuiltInSpeech(c.text, pauses), c.pieces) << c.name << ": \"" << c.text << "\"";
  }
}

// The last word piece carries a trailing blank: "3 casas" gives " casas ". Each zero before a
// number becomes a _zero recording. Seven digits, or digits joined by a hyphen, are spelled byte
// by byte.
TEST(BuiltInSpeech, ReadsNumbersZerosAndSigns) {
  ExpectPlans({
      {"leading zeros", "007", {Rec("_zero"), Rec("_zero"), Number(7)}},
      {"round number", "100", {Number(100)}},
      {"six digits are read", "123456", {Number(123456)}},
      {"seven digits are spelled",
       "1234567",
       {Char('1'), Char('2'), Char('3'), Char('4'), Char('5'), Char('6'), Char('7')}},
      {"hyphenated digits are spelled",
       "12-34",
       {Char('1'), Char('2'), Char('-'), Char('3'), Char('4')}},
      {"minus", "-5", {Rec("_MENOS"), Number(5)}},
      {"number then word", "3 casas", {Number(3), Word(" casas ")}},
  });
}

TEST(BuiltInSpeech, ReadsWordsAndHyphens) {
  ExpectPlans({
      {"plain words", "bom dia", {Word("bom dia ")}},
      {"accented letters are word characters", "a\xE7\xE3o", {Word("a\xE7\xE3o ")}},
      {"hyphenated word read as one", "guarda-chuva", {Word("guarda"), Word("chuva ")}},
      {"hyphen before a blank pauses",
       "sim - n\xE3o",
       {Word("sim "), Punct('-', 150), Word(" n\xE3o ")}},
      {"hyphen before a sign is spoken", "a -=", {Word("a "), Char('-'), Char('=')}},
      {"www is spelled", "www.a", {Char('w'), Char('w'), Char('w'), Punct('.', 0), Word("a ")}},
      {"tab is a named sound", "a\tb", {Word("a"), Rec("_FON9"), Word("b ")}},
      {"line ends are silent", "a\r\nb", {Word("a"), Word("b ")}},
  });
}

TEST(BuiltInSpeech, PausesOnPunctuationOnlyWhereTheSentenceBreaks) {
  ExpectPlans({
      {"full stop before a blank", "fim. a", {Word("fim"), Punct('.', 250), Word(" a ")}},
      {"full stop at the end", "fim.", {Word("fim"), Punct('.', 250)}},
      {"full stop inside a number", "1.5", {Number(1), Punct('.', 0), Number(5)}},
      {"comma", "a, b", {Word("a"), Punct(',', 150), Word(" b ")}},
      {"comma without blank", "a,b", {Word("a"), Punct(',', 0), Word("b ")}},
      {"colon and parentheses",
       "(a):",
       {Punct('(', 200), Word("a"), Punct(')', 200), Punct(':', 200)}},
      {"semicolon", "a;b", {Word("a"), Punct(';', 200), Word("b ")}},
      {"web address spells its colon",
       "http://x",
       {Word("http"), Char(':'), Char('/'), Char('/'), Word("x ")}},
  });
}

// In "-----" the first four hyphens pause for 0 ms and the fifth adds a click. The list then ends
// with a hyphen pause of 150 ms.
TEST(BuiltInSpeech, ClicksFromTheFifthEqualCharacterInARow) {
  ExpectPlans({
      {"four are spoken", "====", {Char('='), Char('='), Char('='), Char('=')}},
      {"the fifth clicks", "=====", {Char('='), Char('='), Char('='), Char('='), Click()}},
      {"and so does every one after",
       "======",
       {Char('='), Char('='), Char('='), Char('='), Click(), Click()}},
      {"a rule of hyphens still pauses",
       "-----",
       {Punct('-', 0), Punct('-', 0), Punct('-', 0), Punct('-', 0), Click(), Punct('-', 150)}},
      // Only a run in a row clicks: equal signs between words are each spoken.
      {"signs between words",
       "a=b=c=d=e=f",
       {Word("a"), Char('='), Word("b"), Char('='), Word("c"), Char('='), Word("d"), Char('='),
        Word("e"), Char('='), Word("f ")}},
  });
}

TEST(BuiltInSpeech, UsesTheSpeedStepsPauses) {
  // The first pause goes to the full stop, the second to the comma and the third to the colon:
  // 400, 90 and 30 here.
  const auto pieces = PlanBuiltInSpeech("a. b, c:", {400, 90, 30});
  EXPECT_EQ(pieces, (std::vector<SpeechPiece>{Word("a"), Punct('.', 400), Word(" b"),
                                              Punct(',', 90), Word(" c"), Punct(':', 30)}));
}

}  // namespace
}  // namespace console
