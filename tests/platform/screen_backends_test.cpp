// The sdl backend under a private Xvfb server (pixels read back with xwd, keys typed with
// xdotool) and the terminal backend inside a private tmux server (keys with send-keys, the
// screen with capture-pane). Each test starts and stops its own server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.hpp"
#include "console/console.hpp"
#include "console/picture.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/x_desktop_server.hpp"
#include "tests/support/x_session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::TempDir;
using namespace x_session;

constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kSalmon{255, 128, 128};  // palette 12, where TABCORES sends colour 14
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

std::string RedBmp(int width, int height) {
  const size_t stride = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
  std::string b(54 + stride * height, '\0');
  const auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(10, 54), put(14, 40), put(18, width), put(22, height);
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b[54 + stride * y + x * 3 + 2] = static_cast<char>(255);
  }
  return b;
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Running()) << "Xvfb did not start (tools/install-packages.sh installs it)";
    home_.Set("DISPLAY", x_.Name());
    home_.Set("ORAVEN_DISPLAY", "sdl");
    testing_support::InstallVoiceData(home_.Path("c"));
    home_.Set("XDG_CACHE_HOME", home_.Path("cache"));  // fontconfig and Mesa keep caches there
    Write("config/oraven/Oraven.ini",
          "[VIDEO]\r\nLARGURALETRA=10\r\nALTURALETRA=20\r\nCORLETRA=14\r\nCORFUNDO=1\r\n"
          "TABCORES=0,1,2,3,4,5,6,7,8,9,10,11,12,13,12\r\n");
  }
  void TearDown() override {
    testing_support::FreshConsole(nullptr);  // closes the window before the server goes
  }
  std::string Write(const std::string& relative, std::string_view contents) {
    const fs::path file = home_.Path(relative);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
  }

  Xvfb x_;
  test_support::TempHome home_;
};

TEST_F(SdlWindowTest, CellsCaretAndPictureAreDrawn) {
  testing_support::FreshConsole(nullptr);
  console::OpenConsole();
  ASSERT_EQ(console::CurrentDisplay().Name(), "sdl");
  console::ClearScreen();
  console::WriteText("AB");
  console::SetTextColour(2);
  console::WriteText("C\r\n");
  Write("c/p.bmp", RedBmp(6, 4));
  ASSERT_TRUE(console::LoadPicture("c:\\p.bmp"));
  console::PlacePicture(300, 100);
  console::RepaintConsole();  // the picture survives a repaint
  ASSERT_TRUE(Eventually([] {
    console::PumpAllMessages();
    return console::ConsoleHasFocus();
  })) << "the window never got the focus";
  console::CurrentDisplay().ShowCaret(true);  // as while a key is awaited
  const Screenshot shot(x_.Name(), console::ConsoleWindowHandle());
  ASSERT_TRUE(shot.Valid());
  EXPECT_EQ(shot.Width(), 800);
  EXPECT_EQ(shot.At(0, 0), kBlue);                     // the background of the start attribute
  EXPECT_GT(shot.CountInCell(0, 0, kSalmon, 60), 10);  // "A" in the remapped text colour
  EXPECT_GT(shot.CountInCell(1, 0, kSalmon, 60), 10);
  EXPECT_EQ(shot.CountInCell(1, 0, kGreen, 60), 0);
  EXPECT_GT(shot.CountInCell(2, 0, kGreen, 60), 10);  // "C" after the colour change
  EXPECT_EQ(shot.CountInCell(3, 0, kBlue), 200);      // an empty cell is all background
  EXPECT_EQ(shot.CountInCell(0, 1, kWhite), 20);      // the bar caret: 10 wide, 2 high, row 2
  EXPECT_EQ(shot.At(300, 100), kRed);
  EXPECT_EQ(shot.At(305, 103), kRed);
  EXPECT_EQ(shot.At(306, 104), kBlue);
  console::RemovePicture();
  EXPECT_TRUE(Eventually([&] {
    console::PumpAllMessages();  // a burst of drawing is shown at the next poll
    return Screenshot(x_.Name(), console::ConsoleWindowHandle()).At(300, 100) == kBlue;
  }));
}

TEST_F(SdlWindowTest, ScriptReadsKeysTypedIntoTheWindow) {
  const std::string script = Write(
      "le.rot", "ESCREVE \"Digite:\"\nLE $a\nESCREVE \"lido \" $a\nLE TECLA $k\nESCREVE $k\n");
  const std::string dump = home_.Path("screen.txt");
  const pid_t program = Spawn({ORAVEN_ROTALINO, script},
                              {"ORAVEN_SCREEN_DUMP=" + dump, "SDL_RENDER_DRIVER=software"});
  const std::string xdotool = "DISPLAY=" + x_.Name() + " xdotool ";
  const std::string window = Output(xdotool + "search --sync --name rotalino | head -1");
  ASSERT_FALSE(window.empty());
  Output(xdotool + "windowfocus --sync " + window);
  // Text typed in the first moments after the window gains the focus can be lost by the X
  // input method before SDL starts text input; a user never types that fast.
  std::this_thread::sleep_for(500ms);
  Output(xdotool + "type --delay 20 'oi' && " + xdotool + "key Return ctrl+Up");
  EXPECT_EQ(WaitFor(program, 10s), 0);
  EXPECT_EQ(testing_support::ReadFile(dump).substr(0, 29), "Digite:\noi\nlido oi\n010#0#113\n");
}

// TELA MINIMIZADA and NORMAL iconify and restore the window, as the window manager sees it.
// The script waits on a FIFO between the two, so the test looks at each state in turn.
TEST(SdlWindowStateTest, MinimisedAndRestoredForTheWindowManager) {
  test_support::XDesktopServer desktop(test_support::XDesktopServer::Manager::kOpenbox);
  ASSERT_TRUE(desktop.Running()) << "Xvfb or openbox did not start";
  test_support::TempHome home;
  testing_support::InstallVoiceData(home.Path("c"));
  const std::string fifo = home.Path("c/passo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string script = home.Path("c/tela.rot");
  std::ofstream(script) << "ESCREVE \"pronto\"\nTELA MINIMIZADA\nABRE #1 \"c:\\passo\"\nLE #1 $a\n"
                           "FECHA #1\nTELA NORMAL\nABRE #1 \"c:\\passo\"\nLE #1 $a\nTERMINA\n";
  const pid_t program =
      Spawn({ORAVEN_ROTALINO, script},
            {"DISPLAY=" + desktop.Name(), "ORAVEN_DISPLAY=sdl", "ORAVEN_AUDIO=null",
             "SDL_RENDER_DRIVER=software", "HOME=" + home.Path(""),
             "XDG_CONFIG_HOME=" + home.Path("config"), "ORAVEN_C=" + home.Path("c"),
             "XDG_CACHE_HOME=" + home.Path("cache")});
  // A search can fail outright while the manager makes and drops frames: it is asked again.
  std::string window;
  ASSERT_TRUE(Eventually([&] {
    window = Output("DISPLAY=" + desktop.Name() + " xdotool search --name '^rotalino$' | head -1");
    return !window.empty();
  }));
  window.pop_back();  // the line end
  const auto state = [&] { return desktop.Xprop("-id " + window + " WM_STATE"); };
  EXPECT_TRUE(Eventually([&] { return state().find("Iconic") != std::string::npos; })) << state();
  std::ofstream(fifo) << "1\n";
  EXPECT_TRUE(Eventually([&] { return state().find("Normal") != std::string::npos; })) << state();
  std::ofstream(fifo) << "2\n";
  EXPECT_EQ(WaitFor(program, 20s), 0);
}

TEST(TerminalBackendTest, ScriptRunsInsideTmux) {
  TempDir home;
  const std::string script =
      home.Write("le.rot", "ESCREVE \"Nome:\"\nLE $a\nESCREVE \"lido \" $a\nLE $k &\nESCREVE $k\n");
  Tmux tmux;
  const std::string h = home.path().string();
  testing_support::InstallVoiceData(home.path());
  const std::string env = "env HOME=" + h + " XDG_CONFIG_HOME=" + h + " XDG_DATA_HOME=" + h +
                          " XDG_CACHE_HOME=" + h + " ORAVEN_C=" + h +
                          " ORAVEN_DISPLAY=terminal ORAVEN_AUDIO=null";
  tmux.Run("new-session -d -x 100 -y 30 '" + env + " " + ORAVEN_ROTALINO + " " + script +
           "; echo FIM=$?; sleep 60'");
  ASSERT_TRUE(Eventually([&] { return tmux.Screen().find("Nome:") != std::string::npos; }));
  EXPECT_EQ(tmux.Run("display -p -t 0 '#{cursor_x},#{cursor_y}'"), "0,1\n");
  EXPECT_EQ(tmux.Run("display -p -t 0 '#{pane_title}'"), "rotalino\n");
  tmux.Run("send-keys -t 0 o i x BSpace Enter");
  ASSERT_TRUE(Eventually([&] { return tmux.Screen().find("lido oi") != std::string::npos; }));
  tmux.Run("send-keys -t 0 C-c");  // a key for the script, not a signal
  ASSERT_TRUE(Eventually([&] { return tmux.Screen().find("FIM=0") != std::string::npos; }));
  // The terminal is back to the shell's screen, and the program's last screen is written
  // below it, where it stays readable.
  const std::string after = tmux.Screen();
  EXPECT_NE(after.find("Nome:\noi\nlido oi\n"), std::string::npos) << after;
  EXPECT_LT(after.find("lido oi"), after.find("FIM=0"));
}

// Terminfo has no names for the function keys with Ctrl and Alt together: their xterm
// sequences must still arrive as keys (here the screen review), not as characters typed.
TEST(TerminalBackendTest, CtrlAltFunctionKeysArriveAsKeys) {
  TempDir home;
  const std::string script =
      home.Write("le.rot", "ESCREVE \"Nome:\"\nLE $a\nESCREVE \"[\" $a \"]\"\n");
  const std::string log = (home.path() / "fala.txt").string();
  Tmux tmux;
  const std::string h = home.path().string();
  testing_support::InstallVoiceData(home.path());
  tmux.Run("new-session -d -x 100 -y 30 'env TERM=xterm-256color HOME=" + h +
           " XDG_CONFIG_HOME=" + h + " XDG_DATA_HOME=" + h + " ORAVEN_C=" + h +
           " ORAVEN_DISPLAY=terminal ORAVEN_AUDIO=null ORAVEN_SPEECH_LOG=" + log + " " +
           ORAVEN_ROTALINO + " " + script + "; echo FIM=$?; sleep 60'");
  ASSERT_TRUE(Eventually([&] { return tmux.Screen().find("Nome:") != std::string::npos; }));
  tmux.Run("send-keys -t 0 C-M-F9");
  ASSERT_TRUE(Eventually([&] {
    return testing_support::ReadFile(log).find("S buzz") != std::string::npos;
  })) << testing_support::ReadFile(log);
  tmux.Run("send-keys -t 0 C-k");
  ASSERT_TRUE(Eventually([&] {
    return testing_support::ReadFile(log).find("T 2 1") != std::string::npos;
  })) << testing_support::ReadFile(log);
  tmux.Run("send-keys -t 0 Escape");
  ASSERT_TRUE(Eventually([&] {
    return testing_support::ReadFile(log).find("T 2 1\nS buzz\nS buzz") != std::string::npos;
  })) << testing_support::ReadFile(log);
  tmux.Run("send-keys -t 0 o k Enter");
  ASSERT_TRUE(Eventually([&] { return tmux.Screen().find("FIM=0") != std::string::npos; }));
  EXPECT_EQ(testing_support::ReadFile(log),
            "T Nome:\nS buzz\nT 2 1\nS buzz\nS buzz\nC 111\nC 107\nT [ok]\nT Fim do script\n");
}

// Keys as a terminal sends them, and what the script reads for them: the same as the SDL
// window gives for the same keys. The script numbers each key it reads and says it.
struct TypedKey {
  const char* tmux;     // tmux send-keys name
  const char* xdotool;  // xdotool key name
  const char* read;     // what LE TECLA gives
};
const TypedKey kTypedKeys[] = {
    {"Up", "Up", "000#0#72"},
    {"C-Up", "ctrl+Up", "010#0#113"},
    {"C-Down", "ctrl+Down", "010#0#114"},
    {"C-Right", "ctrl+Right", "010#0#116"},
    {"C-Left", "ctrl+Left", "010#0#115"},
    {"M-Left", "alt+Left", "001#0#75"},
    {"Home", "Home", "000#0#71"},
    {"End", "End", "000#0#79"},
    {"C-Home", "ctrl+Home", "010#0#119"},
    {"C-End", "ctrl+End", "010#0#117"},
    {"IC", "Insert", "000#0#82"},
    {"DC", "Delete", "000#0#83"},
    {"PPage", "Prior", "000#0#73"},
    {"C-NPage", "ctrl+Next", "010#0#118"},
    {"C-PPage", "ctrl+Prior", "010#0#132"},
    {"S-Up", "shift+Up", "100#0#72"},
    {"C-F1", "ctrl+F1", "010#0#94"},
    {"F5", "F5", "000#0#63"},
};

constexpr const char* kKeyReader =
    "SEJA $n 0\nESCREVE \"pronto\"\n@volta\nLE TECLA $k\nSEJA $n ($n + 1)\n"
    "ESCREVE \"k\" $n \"=\" $k\nDESVIA @volta\n";

// Types each key with `type` and waits until the script has said what it read.
void ExpectKeysRead(const std::string& log, const std::function<void(const TypedKey&)>& type) {
  ASSERT_TRUE(Eventually([&] {
    return testing_support::ReadFile(log).find("T pronto") != std::string::npos;
  })) << testing_support::ReadFile(log);
  int number = 0;
  for (const TypedKey& key : kTypedKeys) {
    type(key);
    const std::string prefix = "T k" + std::to_string(++number) + "=";
    std::string said;
    ASSERT_TRUE(Eventually([&] {
      const std::string text = testing_support::ReadFile(log);
      const size_t at = text.find(prefix);
      if (at == std::string::npos) return false;
      said = text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size());
      return true;
    })) << key.tmux
        << "\n"
        << testing_support::ReadFile(log);
    EXPECT_EQ(said, key.read) << key.tmux;
  }
}

// tmux sends Home as "ESC [ 1 ~" whatever TERM the program is given: each TERM reads the same.
TEST(TerminalBackendTest, CursorAndEditingKeysReadAsInTheWindowWhateverTerm) {
  for (const char* term : {"xterm-256color", "screen", "tmux-256color"}) {
    SCOPED_TRACE(term);
    TempDir home;
    const std::string script = home.Write("teclas.rot", kKeyReader);
    const std::string log = (home.path() / "fala.txt").string();
    const std::string h = home.path().string();
    testing_support::InstallVoiceData(home.path());
    // A server of its own per TERM: the last one may still be ending after kill-server.
    Tmux tmux(std::string("oraven-keys-") + term);
    tmux.Run("new-session -d -x 100 -y 30 'env TERM=" + std::string(term) + " HOME=" + h +
             " XDG_CONFIG_HOME=" + h + " XDG_DATA_HOME=" + h + " ORAVEN_C=" + h +
             " ORAVEN_DISPLAY=terminal ORAVEN_AUDIO=null ORAVEN_SPEECH_LOG=" + log + " " +
             ORAVEN_ROTALINO + " " + script + "; sleep 60'");
    ExpectKeysRead(
        log, [&](const TypedKey& key) { tmux.Run(std::string("send-keys -t 0 ") + key.tmux); });
  }
}

// A real xterm under Xvfb, keys typed by xdotool.
TEST(TerminalBackendTest, CursorAndEditingKeysReadAsInTheWindowInAnXterm) {
  Xvfb x;
  ASSERT_TRUE(x.Running());
  TempDir home;
  const std::string script = home.Write("teclas.rot", kKeyReader);
  const std::string log = (home.path() / "fala.txt").string();
  const std::string h = home.path().string();
  testing_support::InstallVoiceData(home.path());
  const pid_t xterm = Spawn({"xterm", "-e", ORAVEN_ROTALINO, script},
                            {"DISPLAY=" + x.Name(), "HOME=" + h, "XDG_CONFIG_HOME=" + h,
                             "XDG_DATA_HOME=" + h, "ORAVEN_C=" + h, "ORAVEN_DISPLAY=terminal",
                             "ORAVEN_AUDIO=null", "ORAVEN_SPEECH_LOG=" + log});
  const std::string xdotool = "DISPLAY=" + x.Name() + " xdotool ";
  // The program retitles its window: it is found by its class. xterm takes no synthetic
  // events, so the keys go through the server's test extension to the focused window.
  // Only a mapped window takes the focus: search for a visible one and ask until it has it.
  const std::string window =
      Output(xdotool + "search --sync --onlyvisible --class xterm | head -1");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(Eventually([&] {
    Output(xdotool + "windowfocus " + window + " 2>/dev/null");
    return Output(xdotool + "getwindowfocus") == window;
  }));
  ExpectKeysRead(log, [&](const TypedKey& key) { Output(xdotool + "key " + key.xdotool); });
  kill(xterm, SIGTERM);
  WaitFor(xterm, 10s);
}

TEST(TerminalBackendTest, ASmallTerminalKeepsTheCursorRowAndAKillRestoresIt) {
  TempDir home;
  std::string lines;
  for (int i = 1; i <= 20; ++i) lines += "ESCREVE \"linha " + std::to_string(i) + "\"\n";
  const std::string script = home.Write("longo.rot", lines + "LE $a\n");
  testing_support::InstallVoiceData(home.path());
  Tmux tmux;
  tmux.Run("new-session -d -x 60 -y 10 'env HOME=" + home.path().string() +
           " XDG_CONFIG_HOME=" + home.path().string() + " ORAVEN_C=" + home.path().string() +
           " ORAVEN_DISPLAY=terminal ORAVEN_AUDIO=null " + ORAVEN_ROTALINO + " " + script +
           "; echo FIM; stty -a | tr \" \" \"\\n\" | grep -x -- -icanon; sleep 60'");
  ASSERT_TRUE(Eventually([&] { return tmux.Screen().find("linha 20") != std::string::npos; }));
  EXPECT_EQ(tmux.Run("display -p -t 0 '#{cursor_y}'"), "9\n");  // the last row of the pane
  EXPECT_EQ(tmux.Screen().find("linha 1\n"), std::string::npos);
  const std::string pid = tmux.Run("display -p -t 0 '#{pane_pid}'");
  Output("pkill -TERM -P " + pid);
  ASSERT_TRUE(Eventually([&] { return tmux.Screen().find("FIM") != std::string::npos; }));
  EXPECT_EQ(tmux.Screen().find("-icanon"), std::string::npos) << "raw mode left behind";
}

}  // namespace
