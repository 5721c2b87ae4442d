// The console commands that speak and shape the window, run in process: what they accept,
// what they change on the console and how they fail.
#include "interpreter/speech_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "console/console.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::FreshState;
using testing_support::RunLines;

// Records every window state that is asked for, so tests can check what TELA does to the window
// without a real one.
class WindowDisplay : public console_test::RecordingDisplay {
 public:
  void SetWindowState(platform::WindowState state) override { states.push_back(state); }
  std::vector<platform::WindowState> states;
};

class SpeechCommandsTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before ownership moves into FreshConsole, so display_ goes on
  // pointing at the display the console now holds; the console is opened only after the display is
  // installed.
  void SetUp() override {
    auto display = std::make_unique<WindowDisplay>();
    display_ = display.get();
    testing_support::FreshConsole(std::move(display));
    console::OpenConsole();
  }

  // The console is not reset between Run calls within one test, so cell, cursor and title checks
  // after one Run see what the lines in it did.
  interpreter::Outcome Run(std::initializer_list<std::string_view> lines) {
    return RunLines(FreshState(), lines);
  }

  test_support::TempHome home_;
  WindowDisplay* display_ = nullptr;
};

// One line run on its own; fails is true when the line must make the run fail.
struct Accepts {
  const char* line;
  bool fails;
};

TEST_F(SpeechCommandsTest, ArgumentsEachCommandAcceptsOrRefuses) {
  const Accepts cases[] = {
      {"FALA", false},
      {"FALA \"a\" &", false},
      {"FALA \"a\" ,", true},
      {"SOLETRA", true},
      {"SOLETRA ,", false},
      {"FALAHORA", true},
      {"FALAHORA \"9:30\"", true},
      {"FALAHORA \"09-30\"", true},
      {"FALAHORA \"ab:cd\"", true},
      {"FALAHORA \"23:59\"", false},
      {"TELA", true},
      {"TELA LIMPA", false},
      {"tela limpa", false},
      {"TELA ESCURA", true},
      {"TELA @3", true},
      {"TELA @x,2", true},
      {"TELA @ 3 , 4 ", false},
      {"COR", true},
      {"COR \"azul\"", true},
      {"COR 14", false},
      {"FUNDO \"$10\"", false},
      {"FUNDO x", true},
      {"TITULO", true},
      {"TÍTULO \"a\"", false},
      {"BIPA", false},
      {"BIPA 1", false},
      {"BIPA ,", true},
      {"MENSAGEM", true},
      {"ESPERA", true},
      {"ESPERA MS", true},
      {"ESPERA \"dois\"", true},
      {"ESPERA MS 1", false},
      {"ESPERA -3", false},
  };
  // The cases show which operands each command needs. For example, SOLETRA fails with no operand
  // but works with ",", and FALAHORA only works with a two-digit "HH:MM" text.
  for (const auto& c : cases) EXPECT_EQ(Run({c.line}).failed, c.fails) << c.line;
}

TEST_F(SpeechCommandsTest, TelaMovesClearsAndShowsTheWindow) {
  // "@10, 3" puts the cursor at column 10, row 3. Writing "x" with "&" adds no line end, so the
  // cursor stays on that row at column 11.
  ASSERT_FALSE(Run({"ESCREVE \"um\"", "TELA @10, 3", "ESCREVE \"x\" &"}).failed);
  EXPECT_EQ(console::CellChar(10, 3), 'x');
  EXPECT_EQ(console::CursorColumn(), 11);
  ASSERT_FALSE(Run({"SEJA t \"LIMPA\"", "TELA t"}).failed);  // one letter: the variable's value
  // LIMPA leaves row 1 as 80 spaces and puts the cursor back on row 1.
  EXPECT_EQ(console::RowText(1), std::string(80, ' '));
  EXPECT_EQ(console::CursorRow(), 1);
  // MINIMIZADA is recorded as kHidden; "normal" in lower case is accepted and recorded as
  // kRestored.
  ASSERT_FALSE(Run({"TELA MINIMIZADA", "TELA normal"}).failed);
  EXPECT_THAT(display_->states, ::testing::ElementsAre(platform::WindowState::kHidden,
                                                       platform::WindowState::kRestored));
}

TEST_F(SpeechCommandsTest, ColoursTakeTheLowFourBits) {
  // Only the low four bits are kept: COR 30 gives 30 & 15 = 14 and FUNDO 17 gives 17 & 15 = 1, so
  // the attribute is background * 16 + foreground = 30. The earlier FUNDO 0 is overwritten.
  ASSERT_FALSE(Run({"FUNDO 0", "COR 30", "FUNDO 17"}).failed);
  EXPECT_EQ(console::CurrentAttribute(), 1 * 16 + 14);
}

TEST_F(SpeechCommandsTest, TitleTakesOneOperandWithAccentsAndIgnoresTheRest) {
  // The title takes only the first operand, "Título "; $n and "sobra" are ignored. The accented
  // letter is stored as a single byte, as the expected value shows.
  ASSERT_FALSE(Run({"SEJA $n \"lista\"", "TÍTULO \"Título \" $n sobra"}).failed);
  EXPECT_EQ(console::WindowTitle(), "T\xEDtulo ");
  // "," counts as an empty operand and clears the title.
  ASSERT_FALSE(Run({"TITULO ,"}).failed);
  EXPECT_EQ(console::WindowTitle(), "");
}

TEST_F(SpeechCommandsTest, EsperaLooksForTheWindowAndReportsInCheckStatus) {
  // "bloco" must find "Bloco de notas", so the search ignores case and matches part of the title;
  // check_status 0 means the window was found.
  console::SetWindowTitle("Bloco de notas");
  auto& state = FreshState();
  ASSERT_FALSE(RunLines(state, {"ESPERA 1 \"bloco\""}).failed);
  EXPECT_EQ(state.check_status, 0);
  ASSERT_FALSE(RunLines(state, {"ESPERA 0 \"bloco\""}).failed);  // no looks at all
  EXPECT_EQ(state.check_status, 1);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(RunLines(state, {"ESPERA 1 \"editor\""}).failed);  // two looks, one wait
  EXPECT_EQ(state.check_status, 1);
  // Two looks with one wait between them take at least 500 ms, so a single wait is at least that
  // long.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(SpeechCommandsTest, EsperaWaitsTheGivenTime) {
  const auto start = std::chrono::steady_clock::now();
  // The ms keyword is read in any case, and a wait of 0 ms is accepted.
  ASSERT_FALSE(Run({"ESPERA MS 120", "ESPERA ms 0"}).failed);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
}

}  // namespace
