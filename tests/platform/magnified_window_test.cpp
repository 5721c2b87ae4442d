// The magnified line in the SDL window under a private Xvfb: the console's font enlarged four
// times across the top of the window, read back as pixels with xwd.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "build_paths.hpp"
#include "console/console.hpp"
#include "console/magnified_line.hpp"
#include "console/review_hooks.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/x_session.hpp"

namespace {

using namespace x_session;

// The palette's colours 14, 6 and 3: the line's default text, background and cursor colours.
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kBrown{68, 34, 34};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 255};
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFactor = 4;

struct Box {
  int left, top, width, height;
};

int Count(const Screenshot& shot, Box box, Rgb colour, int tolerance) {
  int count = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) {
      const Rgb p = shot.At(x, y);
      count += std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
               std::abs(p.b - colour.b) <= tolerance;
    }
  }
  return count;
}

// Rows of the box holding the colour: how tall the glyph is drawn.
int Height(const Screenshot& shot, Box box, Rgb colour) {
  int rows = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    rows += Count(shot, {box.left, y, box.width, 1}, colour, 40) > 0;
  }
  return rows;
}

class MagnifiedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Running()) << "Xvfb did not start (tools/install-packages.sh installs it)";
    home_.Set("DISPLAY", x_.Name());
    home_.Set("ORAVEN_DISPLAY", "sdl");
    home_.Set("SDL_RENDER_DRIVER", "software");
    home_.Set("SDL_VIDEODRIVER", "x11");
    home_.Set("XDG_CACHE_HOME", home_.Path("cache"));
    const std::string folder = home_.Path("config/oraven");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Oraven.ini", std::ios::binary)
        << "[VIDEO]\r\nLARGURALETRA=10\r\nALTURALETRA=20\r\nCORLETRA=15\r\nCORFUNDO=1\r\n"
           "[BAIXAVISAO]\r\nAMPLIACAO=4\r\n";
    testing_support::FreshConsole(nullptr);
    testing_support::FreshConsole(nullptr);
  }
  void TearDown() override {
    testing_support::FreshConsole(nullptr);
    testing_support::FreshConsole(nullptr);  // closes the window before the server goes
  }
  // The window once its top left pixel has the colour: a burst of drawing is shown at the
  // first poll a frame after it.
  Screenshot ShotWhenCornerIs(Rgb corner) {
    std::optional<Screenshot> shot;
    Eventually([&] {
      console::PumpAllMessages();
      shot.emplace(x_.Name(), console::ConsoleWindowHandle());
      return shot->Valid() && shot->At(0, 0) == corner;
    });
    return *shot;
  }
  // Gives `window` the keyboard focus (only a mapped window takes it) and waits until the
  // program's speech log holds `said`, so that keys typed next reach a script already reading.
  void FocusOnceSaid(const std::string& window, const std::string& log, const std::string& said) {
    const std::string xdotool = "DISPLAY=" + x_.Name() + " xdotool ";
    ASSERT_TRUE(Eventually([&] {
      Output(xdotool + "windowfocus " + window + " 2>/dev/null");
      return Output(xdotool + "getwindowfocus") == window;
    }));
    ASSERT_TRUE(Eventually([&] {
      return testing_support::ReadFile(log).find(said) != std::string::npos;
    })) << testing_support::ReadFile(log);
  }

  Xvfb x_;
  test_support::TempHome home_;
};

TEST_F(MagnifiedWindowTest, FactorFourShowsTwentyCharactersAroundTheCursor) {
  console::StartMagnifiedLine();  // as at speech start: the window opens, the font is made
  ASSERT_EQ(console::CurrentDisplay().Name(), "sdl");
  ASSERT_TRUE(Eventually([] {
    console::PumpAllMessages();
    return console::ConsoleHasFocus();
  })) << "the window never got the focus";
  console::WriteText(std::string(80, 'W'));  // row 1, under the line, in white
  // Blanks at 12, 17, 18 and 23 mark where the view starts: the first call moves it to 11
  // (cursor at 30, its last place); the second, inside it, leaves it and marks the "E" at 15.
  const std::string text = "0123456789A CDEF  IJKL NOPQRSTUVWXYZ";
  console::ShowMagnified(text, 30);
  console::ShowMagnified(text, 15);
  const Screenshot shot = ShotWhenCornerIs(kBrown);
  ASSERT_TRUE(shot.Valid());
  ASSERT_EQ(shot.Width(), 80 * kCellWidth);
  const int width = kFactor * kCellWidth;
  const int height = kFactor * kCellHeight;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("character " + std::to_string(i + 1));
    const Box cell{i * width, 0, width, height};
    const Rgb ink = i == 4 ? kCyan : kYellow;
    const Rgb other = i == 4 ? kYellow : kCyan;
    if (text[static_cast<size_t>(10 + i)] == ' ') {
      EXPECT_EQ(Count(shot, cell, ink, 40), 0) << "a blank";
    } else {
      EXPECT_GT(Count(shot, cell, ink, 40), 60) << "its glyph, in its colour";
      EXPECT_GT(Height(shot, cell, ink), 2 * kCellHeight) << "drawn larger than a console cell";
    }
    EXPECT_EQ(Count(shot, cell, other, 40), 0);
    EXPECT_GT(Count(shot, cell, kBrown, 0), width * height / 2) << "on the line's background";
    EXPECT_EQ(Count(shot, cell, kWhite, 0), 0) << "the console's own text is hidden";
  }
  // Below the line the console shows as it is.
  EXPECT_EQ(shot.At(0, height + 1), kBlue);

  console::RemoveMagnified();
  const Screenshot after = ShotWhenCornerIs(kBlue);
  EXPECT_EQ(Count(after, {0, 0, 80 * kCellWidth, height}, kBrown, 0), 0);
  EXPECT_GT(Count(after, {0, 0, 80 * kCellWidth, kCellHeight}, kWhite, 40), 80 * 10);
}

// A script's line input in the window: what the user types shows magnified, the character
// under the cursor in the cursor's colour; the settings come from Oraven.ini at speech start.
TEST_F(MagnifiedWindowTest, TheLineBeingTypedShowsMagnifiedInAProgram) {
  testing_support::InstallVoiceData(home_.Path("c"));
  const std::string script = home_.Path("le.rot");
  std::ofstream(script, std::ios::binary) << "ESCREVE \"Nome:\"\nLE $a\nESCREVE $a\n";
  const std::string log = home_.Path("fala.txt");
  const pid_t program = Spawn({ORAVEN_ROTALINO, script}, {"ORAVEN_SPEECH_LOG=" + log});
  const std::string xdotool = "DISPLAY=" + x_.Name() + " xdotool ";
  const std::string window = Output(xdotool + "search --sync --name rotalino | head -1");
  ASSERT_FALSE(window.empty());
  FocusOnceSaid(window, log, "T Nome:\n");
  Output(xdotool + "type --delay 50 'ab' && " + xdotool + "key Left");
  const uint64_t id = std::stoull(window);
  const int width = kFactor * kCellWidth;
  const int height = kFactor * kCellHeight;
  // "a" in the text colour, "b" under the cursor in the cursor's colour, then blanks.
  const bool shown = Eventually([&] {
    const Screenshot shot(x_.Name(), id);
    return shot.Valid() && Count(shot, {0, 0, width, height}, kYellow, 40) > 60 &&
           Count(shot, {width, 0, width, height}, kCyan, 40) > 60 &&
           Count(shot, {width, 0, width, height}, kYellow, 40) == 0 &&
           Count(shot, {2 * width, 0, 18 * width, height}, kYellow, 40) == 0;
  });
  Output(xdotool + "key Return");
  EXPECT_TRUE(shown);
  EXPECT_EQ(WaitFor(program, 20s), 0);
}

// A menu made over the window's first rows runs below the strip in the real window: the
// current item shows in the strip, magnified, and in the menu's first row under the strip, in
// the current item's colour, so the strip hides no item. Down moves both.
TEST_F(MagnifiedWindowTest, AMenuRunsBelowTheStripInAProgram) {
  testing_support::InstallVoiceData(home_.Path("c"));
  const std::string script = home_.Path("menu.rot");
  std::ofstream(script, std::ios::binary)
      << "ESCREVE \"Canais\"\nMENU CRIA 1 1 40 25\n"
         "REPETE i 30\n  SEJA $t \"canal \"\n  CONCATENA $t i\n  MENU ADICIONA $t\nFIM REPETE\n"
         "SEJA N 1\nMENU EXECUTA N K T\nMENU TERMINA\n";
  const pid_t program = Spawn({ORAVEN_ROTALINO, script}, {});
  const std::string xdotool = "DISPLAY=" + x_.Name() + " xdotool ";
  const std::string window = Output(xdotool + "search --sync --name rotalino | head -1");
  ASSERT_FALSE(window.empty());
  const uint64_t id = std::stoull(window);
  const int strip = kFactor * kCellHeight;
  const auto row = [](int n) {  // where the window's row n (1-based) shows "canal NN"
    return Box{0, (n - 1) * kCellHeight, 10 * kCellWidth, kCellHeight};
  };
  // The current item's row in yellow, the menu's rows around it in white (the caret blinks on
  // the current row only), under a strip that holds the item's text in yellow on brown.
  const int first_row = kFactor + 1;
  const auto shows_current = [&](int current_row) {
    const Screenshot shot(x_.Name(), id);
    const auto plain = [&](int n) {
      return Count(shot, row(n), kWhite, 40) > 30 && Count(shot, row(n), kYellow, 40) == 0;
    };
    return shot.Valid() && Count(shot, {0, 0, 80 * kCellWidth, strip}, kBrown, 0) > 0 &&
           Count(shot, {0, 0, 4 * kCellWidth * kFactor, strip}, kYellow, 40) > 200 &&
           Count(shot, row(current_row), kYellow, 40) > 30 && plain(current_row + 1) &&
           (current_row == first_row || plain(current_row - 1));
  };
  const bool first_shown = Eventually([&] { return shows_current(first_row); });
  EXPECT_TRUE(first_shown) << "the first item is not in the row under the strip";
  Output(xdotool + "windowfocus --sync " + window);
  Output(xdotool + "key Down");
  EXPECT_TRUE(Eventually([&] { return shows_current(first_row + 1); }))
      << "Down did not move the current item to the next row under the strip";
  Output(xdotool + "key Return");
  EXPECT_EQ(WaitFor(program, 20s), 0);
}

// X servers keep Ctrl+Alt+F9 for switching to virtual terminal 9 (Xvfb's keymap too), so the
// window never sees it; with Shift as well the key reaches the program and starts the review.
TEST_F(MagnifiedWindowTest, TheReviewStartsInTheWindowWithShiftAdded) {
  testing_support::InstallVoiceData(home_.Path("c"));
  const std::string script = home_.Path("le.rot");
  const std::string log = home_.Path("fala.txt");
  std::ofstream(script, std::ios::binary) << "ESCREVE \"Nome:\"\nLE $a\n";
  const pid_t program = Spawn({ORAVEN_ROTALINO, script}, {"ORAVEN_SPEECH_LOG=" + log});
  const std::string xdotool = "DISPLAY=" + x_.Name() + " xdotool ";
  const std::string window = Output(xdotool + "search --sync --name rotalino | head -1");
  ASSERT_FALSE(window.empty());
  FocusOnceSaid(window, log, "T Nome:\n");
  Output(xdotool + "key ctrl+alt+shift+F9");
  EXPECT_TRUE(Eventually([&] {
    return testing_support::ReadFile(log).find("S buzz\n") != std::string::npos;
  })) << testing_support::ReadFile(log);
  // Each key once the one before it has been heard: the review takes keys of its own.
  const auto said = [&](const std::string& text) {
    return Eventually(
        [&] { return testing_support::ReadFile(log).find(text) != std::string::npos; });
  };
  Output(xdotool + "key ctrl+k");
  EXPECT_TRUE(said("T 2 1\n")) << testing_support::ReadFile(log);
  Output(xdotool + "key Escape");
  EXPECT_TRUE(said("T 2 1\nS buzz\nS buzz\n")) << testing_support::ReadFile(log);
  Output(xdotool + "key Return");
  EXPECT_EQ(WaitFor(program, 20s), 0);
  EXPECT_EQ(testing_support::ReadFile(log),
            "T Nome:\nS buzz\nT 2 1\nS buzz\nS buzz\nT Fim do script\n");
}

}  // namespace
