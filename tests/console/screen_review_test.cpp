// The screen review through rotalino: a script fills the screen, its line input is left for
// the review with Ctrl+Alt+F9, the keys of ORAVEN_KEYS walk the screen, and the speech log
// tells what the user heard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.hpp"

namespace {

using testing_support::RunRotalino;
using testing_support::TempDir;

// Row 2 holds "Maria" in green between white words: a field ends where the attribute changes.
// Row 3: x1 y2 z3 b5 c6 d7, "----" at 9 to 12, "fim" at 14 to 16. The line input waits at
// row 4, column 1, where the review starts.
constexpr const char* kScreen =
    "ESCREVE \"Linha um do teste\"\n"
    "ESCREVE \"Nome:\" &\nCOR 10\nESCREVE \"Maria\" &\nCOR 15\nESCREVE \"Silva  Idade: 25\"\n"
    "ESCREVE \"xyz bcd ---- fim\"\n"
    "LE $a\n"
    "ESCREVE \"lido \" $a\n";
constexpr const char* kScreenSpeech =
    "T Linha um do teste\nT Nome:\nT Maria\nT Silva  Idade: 25\nT xyz bcd ---- fim\n";
constexpr const char* kEngineSettings =
    "[TRADUTOR]\r\nSAPI=S\r\n[SERVFALA]\r\nTIPOSAPI=5\r\nVOZ=1\r\n";

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The speech of spelling `word`, one character at a time.
std::vector<std::string> Spelled(std::string_view word) {
  std::vector<std::string> said;
  for (char c : word) said.push_back("C " + std::to_string(static_cast<unsigned char>(c)));
  return said;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::string> Clicks(int count) {
  return std::vector<std::string>(static_cast<size_t>(count), "S click");
}

// F6 and its four digits, each spoken.
std::vector<std::string> F6Keys(std::string_view digits) {
  std::vector<std::string> keys = {"F6"};
  for (char d : digits) keys.emplace_back(1, d);
  return keys;
}
std::vector<std::string> F6Speech(std::string_view digits) {
  return Join({{"T Entre linha e coluna"}, Spelled(digits)});
}

const std::vector<std::string> kRow1 = {"T Linha", "T um", "T do", "T teste", "S click"};
const std::vector<std::string> kRow3 =
    Join({Spelled("xyz"), Spelled("bcd"), {"T ---", "T -", "T fim", "S click"}});

struct ReviewCase {
  const char* name;
  std::vector<std::string> keys;    // typed between Ctrl+Alt+F9 and Esc
  std::vector<std::string> speech;  // said between the buzz on entry and the two on leaving
  bool engine = false;              // espeak-ng speaks, so rows are read at once
};

void PrintTo(const ReviewCase& c, std::ostream* out) {
  *out << c.name;
}

class ReviewTest : public testing::TestWithParam<ReviewCase> {};

TEST_P(ReviewTest, SaysWhatTheKeysAskFor) {
  const ReviewCase& c = GetParam();
  TempDir dir;
  const std::string script = dir.Write("review.rot", kScreen);
  const std::string keys = Lines(Join({{"Ctrl+Alt+F9"}, c.keys, {"Esc", "Enter"}}));
  const auto run = RunRotalino(script, keys, {}, {}, c.engine ? kEngineSettings : std::string());
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  const std::string expected = std::string(kScreenSpeech) + "S buzz\n" + Lines(c.speech) +
                               "S buzz\nS buzz\nT lido \nT Fim do script\n";
  EXPECT_EQ(run.speech, expected);
  // The line input goes on after the review, the screen as it was.
  EXPECT_NE(run.screen.find("xyz bcd ---- fim\n\nlido\n"), std::string::npos) << run.screen;
}

const ReviewCase kReviewCases[] = {
    {"BlankReadsTheRowAndAnEmptyRowOnlyClicks", {"Space", "Ctrl+K"}, {"S click", "T 4 1"}},
    {"UpReadsTheRowAboveWordByWordSpellingConsonantWords",
     {"Up", "Ctrl+K"},
     Join({kRow3, {"T 3 1"}})},
    {"TlAndLlReadTheRowAndIxIsRefused",
     {"PageUp", "T", "L", "L", "L", "I", "X", "Ctrl+K"},
     Join({kRow1, kRow1, kRow1, {"S buzz", "S click", "S buzz", "T 1 1"}})},
    {"F6MovesToTheTypedRowAndColumn", Join({F6Keys("0510"), {"Ctrl+K"}}),
     Join({F6Speech("0510"), {"T 5 10"}})},
    {"F6WithANonDigitBuzzesTwiceAndStays",
     {"F6", "0", "x", "Ctrl+L"},
     {"T Entre linha e coluna", "C 48", "S buzz", "S buzz", "T 4 1"}},
    {"SearchFindsAfterTheReviewColumnAndCtrlF5FindsTheNext",
     Join({F6Keys("0101"),
           {"F5", "e", "Enter", "Ctrl+K", "Ctrl+F5", "Ctrl+K", "Ctrl+F5", "Ctrl+K"}}),
     Join({F6Speech("0101"),
           {"T Qual texto", "C 101", "S click", "T 1 14", "S click", "T 1 17", "S click",
            "T 2 4"}})},
    {"SearchNotFoundBuzzesTwiceCaseMattersAndEscCancels",
     Join({F6Keys("0101"),
           {"F5", "t", "x", "Backspace", "Esc", "F5", "text: maria", "Enter", "Ctrl+K"}}),
     Join({F6Speech("0101"),
           {"T Qual texto", "C 116", "C 120", "R _DEL", "C 120"},
           {"T Qual texto"},
           Spelled("maria"),
           {"S buzz", "S buzz", "T 1 1"}})},
    {"CtrlF5WithNothingSearchedBuzzesTwice", {"Ctrl+F5", "Ctrl+K"}, {"S buzz", "S buzz", "T 4 1"}},
    {"MovesPastTheGridBuzzAndAreClamped",
     Join({F6Keys("2580"),
           {"Right", "Right", "Ctrl+K", "Down", "Enter", "Ctrl+K", "Home", "Left", "PageUp", "Up"},
           F6Keys("9999"),
           {"Ctrl+K"}}),
     Join({F6Speech("2580"),
           {"C 32", "S buzz", "T 25 80", "S buzz", "S click", "S buzz", "T 25 1", "S buzz"},
           kRow1,
           {"S buzz"},
           F6Speech("9999"),
           {"S buzz", "T 25 80"}})},
    {"CharactersAndWordMoves",
     Join({F6Keys("0303"),
           {"Left", "Right", "Backspace", "Ctrl+Right", "Ctrl+K", "Ctrl+Right", "Ctrl+K",
            "Ctrl+Right", "Ctrl+K", "Ctrl+Left", "Ctrl+K", "Home", "Ctrl+Left", "Ctrl+K"}}),
     Join({F6Speech("0303"),
           {"C 121", "C 121", "C 121", "T 3 5", "T 3 14", "S buzz", "T 3 17", "T 3 14", "S buzz",
            "T 3 1"}})},
    {"FirstAndLastLetterOfTheScreen",
     {"Ctrl+PageDown", "Ctrl+K", "Ctrl+PageUp", "Ctrl+K", "End", "Ctrl+K"},
     Join({kRow3, {"T 3 16"}, kRow1, {"T 1 1", "T 1 18"}})},
    {"F1WalksTheWordsAndClicksAtTheRowEnd",
     Join({F6Keys("0301"), {"F1", "F1", "F1", "F1", "F1", "F1", "Ctrl+K"}}),
     Join({F6Speech("0301"),
           Spelled("xyz"),
           Spelled("bcd"),
           {"T ---", "T -", "T fim", "S click", "T 3 17"}})},
    {"FieldsEndWhereTheAttributeChanges",
     Join({F6Keys("0208"),
           {"Tab", "Ctrl+K"},
           F6Keys("0208"),
           {"Shift+Tab", "Ctrl+K"},
           F6Keys("0209"),
           {"Ctrl+F1", "I", "C", "F", "C", "T", "C", "Ctrl+K"}}),
     Join({F6Speech("0208"),
           {"S click", "T 2 12"},
           F6Speech("0208"),
           {"S click", "T 2 4"},
           F6Speech("0209"),
           {"T Maria", "S click", "T Mari", "S click", "T ia", "S click", "T Maria", "S click",
            "T 2 9"}})},
    {"ScreenRangesWordByWord",
     Join({F6Keys("0218"),
           {"I", "T", "Ctrl+K", "F", "L", "Ctrl+K"},
           F6Keys("0314"),
           {"F", "T", "Ctrl+K"}}),
     Join({F6Speech("0218"),
           kRow1,
           {"T Nome", "T :", "T MariaSilva", "S click", "T 2 18", "T Idade", "T :", "T 25",
            "S click", "T 2 27"},
           F6Speech("0314"),
           {"T fim"},
           Clicks(23),
           {"T 25 1"}})},
    {"OtherKeysBuzzClickBuzz",
     {"F2", "1", "Ctrl+K"},
     {"S buzz", "S click", "S buzz", "S buzz", "S click", "S buzz", "T 4 1"}},
    {"AnEngineReadsEachRowAtOnce",
     Join({F6Keys("0113"), {"I", "L", "F", "L", "Ctrl+K", "T", "T", "Ctrl+K"}}),
     Join({F6Speech("0113"),
           {"T Linha um do", "S click", "T teste", "S click", "T 1 18", "T Linha um do teste",
            "S click", "T Nome:MariaSilva  Idade: 25", "S click", "T xyz bcd ---- fim", "S click"},
           Clicks(22),
           {"T 25 1"}}),
     true},
    {"AnEngineReadsWordsAndFieldsAsTheVoiceDoes",
     Join({F6Keys("0301"), {"F1", "F1", "F1"}, F6Keys("0207"), {"Ctrl+F1", "F", "C"}}),
     Join({F6Speech("0301"),
           Spelled("xyz"),
           Spelled("bcd"),
           {"T ---"},
           F6Speech("0207"),
           {"T Maria", "S click", "T aria", "S click"}}),
     true},
};

INSTANTIATE_TEST_SUITE_P(Keys, ReviewTest, testing::ValuesIn(kReviewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A field at the row's end: Tab would pass column 80, so the review column goes after the
// row's text instead. Accented letters belong to words; a word of consonants is spelled.
TEST(ScreenReviewRowEnd, TabPastTheRowEndAndAccentedWords) {
  TempDir dir;
  const std::string script =
      dir.Write("fim.rot",
                "ESCREVE \"A\xC3\xA7\xC3\xA3o  sr\" &\nTELA @75,1\nESCREVE \"fim123\" &\n"
                "TELA @1,3\nLE $a\n");
  const auto run = RunRotalino(script, Lines({"Ctrl+Alt+F9", "F6", "0", "1", "7", "6", "Tab",
                                              "Ctrl+K", "Home", "F1", "F1", "Esc", "Enter"}));
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.speech,
            "T A\xC3\xA7\xC3\xA3o  sr\nT fim123\nS buzz\nT Entre linha e coluna\n"
            "C 48\nC 49\nC 55\nC 54\nS click\nT 1 81\nT A\xC3\xA7\xC3\xA3o\n"
            "C 115\nC 114\nS buzz\nS buzz\nT Fim do script\n");
}

// Ctrl+C puts the whole grid on the clipboard, each row's 80 characters and CR LF; the script
// reads it back (TRANSFERE takes up to 1,023 bytes) and writes it to a file.
TEST(ScreenReviewClipboard, CtrlCCopiesTheGridWithCrLf) {
  TempDir dir;
  const std::string script =
      dir.Write("copia.rot", std::string(kScreen) +
                                 "TRANSFERE PARA $c\nABRE #1 \"c:\\copia.txt\" &\n"
                                 "ESCREVE #1 $c &\nFECHA #1\n");
  const auto run = RunRotalino(script, Lines({"Ctrl+Alt+F9", "Up", "Ctrl+C", "Esc", "Enter"}));
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  const auto row = [](std::string text) {
    text.resize(80, ' ');
    return text + "\r\n";
  };
  std::string grid =
      row("Linha um do teste") + row("Nome:MariaSilva  Idade: 25") + row("xyz bcd ---- fim");
  for (int r = 4; r <= 25; ++r) grid += row("");
  ASSERT_EQ(grid.size(), 25u * 82u);
  const std::string copied = grid.substr(0, 1023);
  EXPECT_NE(run.files.find("copia.txt 1023\n" + copied + "\n"), std::string::npos) << run.files;
}

// Ctrl+Alt+F9 in the selection menu: the review starts at the current item's row, and after
// Esc the menu says its current item again and goes on.
TEST(ScreenReviewFromMenu, ReviewsAndReturnsToTheMenu) {
  TempDir dir;
  const std::string script = dir.Write(
      "menu.rot",
      "ESCREVE \"Escolha\"\nMENU CRIA 3 4 30 8\nMENU ADICIONA \"um\"\nMENU ADICIONA \"dois\"\n"
      "SEJA N 1\nMENU EXECUTA N K T\nESCREVE T\n");
  const auto run = RunRotalino(
      script, Lines({"Ctrl+Alt+F9", "Ctrl+K", "Space", "Up", "Up", "Up", "Esc", "Down", "Enter"}));
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.speech,
            "T Escolha\nT um\nS buzz\nT 4 3\nT um\nS click\nS click\nS click\nT Escolha\nS click\n"
            "S buzz\nS buzz\nT um\nT dois\nT dois\nT Fim do script\n");
}

}  // namespace
