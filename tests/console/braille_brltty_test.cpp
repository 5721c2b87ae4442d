// The braille display against a real BRLTTY: a private brltty with its Virtual driver, whose
// display end is this test (a Unix socket with a line protocol: the test says how many cells
// it has, reads the "Braille" lines brltty sends and sends commands as display keys), and
// whose BrlAPI server listens on a private TCP port.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "build_paths.hpp"
#include "console/braille_display.hpp"
#include "console/braille_transcription.hpp"
#include "console/console.hpp"
#include "console/key_codes.hpp"
#include "console/keyboard.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/x_session.hpp"

namespace console {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using x_session::Eventually;

constexpr int kCells = 40;
constexpr int kBrlapiBasePort = 4101;  // BrlAPI's host ":n" is TCP port 4101 + n

std::string FindBrltty() {
  for (const char* path : {"/usr/sbin/brltty", "/usr/bin/brltty", "/sbin/brltty"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

// A TCP port above BrlAPI's base that nothing listens on just now.
int FreeBrlapiOffset() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    const int port = ntohs(address.sin_port);
    if (port > kBrlapiBasePort) return port - kBrlapiBasePort;
  }
  return 0;
}

// Our display: the Virtual driver's client end.
class VirtualDisplay {
 public:
  ~VirtualDisplay() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connect(const fs::path& socket_path) {
    return Eventually(
        [&] {
          fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
          if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
          close(fd_);
          fd_ = -1;
          return false;
        },
        15s);
  }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Waits for a "Braille" line whose dots are `dots`; false when none came in time.
  bool AwaitBraille(const std::string& dots) {
    const std::string wanted = "Braille \"" + dots + "\"";
    return Eventually(
        [&] {
          ReadAvailable();
          return lines_.find(wanted) != std::string::npos;
        },
        15s);
  }
  const std::string& Received() const { return lines_; }
  // The last whole "Braille" line that has arrived; "" before any.
  std::string LastBraille() {
    ReadAvailable();
    const size_t end = lines_.rfind('\n');
    if (end == std::string::npos) return {};
    const size_t start = lines_.rfind("Braille \"", end);
    if (start == std::string::npos) return {};
    return lines_.substr(start, lines_.find('\n', start) - start);
  }

 private:
  void ReadAvailable() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) return;
      lines_.append(buffer, static_cast<size_t>(n));
    }
  }
  int fd_ = -1;
  std::string lines_;
};

// The Virtual driver's notation of cells: dot numbers, cells separated by "|".
std::string DotsNotation(const std::string& cells) {
  std::string text;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += '|';
    const auto cell = static_cast<uint8_t>(cells[i]);
    if (cell == 0) text += ' ';
    for (int dot = 0; dot < 8; ++dot) {
      if (cell & (1 << dot)) text += static_cast<char>('1' + dot);
    }
  }
  return text;
}

class BrlttyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string brltty = FindBrltty();
    if (brltty.empty()) GTEST_SKIP() << "brltty is not installed: the real display is not tested";
    dir_ = fs::path(home_.root()) / "brltty";
    fs::create_directories(dir_);
    const int offset = FreeBrlapiOffset();
    host_ = "127.0.0.1:" + std::to_string(offset);
    // No screen driver, no configuration or preferences of the machine, no daemon; dots typed
    // on the display reach clients as dots.
    // Through sh, so that what brltty says before its log file is open goes there too.
    const std::vector<std::string> arguments = {brltty, "-n",
                                                "-q",   "-Z",
                                                "-b",   "vr",
                                                "-d",   "server:" + (dir_ / "vr.sock").string(),
                                                "-x",   "no",
                                                "-s",   "no",
                                                "-A",   "host=" + host_ + ",auth=none",
                                                "-f",   "/dev/null",
                                                "-F",   (dir_ / "prefs").string(),
                                                "-o",   "braille-typing-mode=dots",
                                                "-P",   (dir_ / "pid").string(),
                                                "-W",   dir_.string(),
                                                "-U",   dir_.string(),
                                                "-L",   (dir_ / "log").string(),
                                                "-l",   "info"};
    std::string command = "exec";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    pid_ = x_session::Spawn({"sh", "-c", command + " 2>>'" + (dir_ / "log").string() + "'"}, {});
    if (!display_.Connect(dir_ / "vr.sock")) {
      GTEST_SKIP() << "brltty did not start its Virtual braille driver: " << Log();
    }
    display_.Send("cells " + std::to_string(kCells));
    setenv("BRLAPI_HOST", host_.c_str(), 1);
    setenv("BRLAPI_AUTH", "none", 1);
  }

  void TearDown() override {
    UseBrailleDisplayForTests(nullptr);
    unsetenv("BRLAPI_HOST");
    unsetenv("BRLAPI_AUTH");
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      x_session::WaitFor(pid_, 3s);  // killed when it does not end in time
    }
  }

  std::string Log() const { return x_session::Output("tail -n 20 " + (dir_ / "log").string()); }

  // The console opened as the program opens it: the display is looked for then.
  void OpenConsoleWithBraille() {
    testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
    ASSERT_TRUE(Eventually(
        [&] {
          UseBrailleDisplayForTests(nullptr);
          OpenConsole();
          if (BraillePresent()) return true;
          testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
          return false;
        },
        15s))
        << "no display through BrlAPI at " << host_ << ": " << Log();
  }

  // The key bytes that arrive within the deadline, at least `count` of them.
  std::string AwaitKeys(size_t count) {
    std::string bytes;
    Eventually(
        [&] {
          while (KeyWaiting()) bytes.push_back(static_cast<char>(ReadKeyByte()));
          return bytes.size() >= count;
        },
        15s);
    return bytes;
  }

  test_support::TempHome home_;
  fs::path dir_;
  std::string host_;
  pid_t pid_ = -1;
  VirtualDisplay display_;
};

TEST_F(BrlttyTest, RowIsShownOnTheDisplayInPortugueseBraille) {
  OpenConsoleWithBraille();
  EXPECT_EQ(BrailleDescription(), "Virtual " + std::to_string(kCells) + " Blue");
  WriteText("Total 25");
  std::string row = "Total 25";
  row.resize(kColumns, ' ');
  const std::string cells = BrailleRowCells(row, kCells);
  EXPECT_EQ(static_cast<uint8_t>(cells[0]), DotsFromDigits("246"));  // the capital sign
  EXPECT_TRUE(display_.AwaitBraille(DotsNotation(cells))) << display_.Received();

  MoveCursor(1, 2);  // an empty row
  EXPECT_TRUE(display_.AwaitBraille(DotsNotation(std::string(kCells, '\0'))))
      << display_.Received();
}

TEST_F(BrlttyTest, DisplayKeysBecomeConsoleKeys) {
  OpenConsoleWithBraille();
  WriteText("x");
  ASSERT_TRUE(
      display_.AwaitBraille(DotsNotation(BrailleRowCells(std::string("x") + std::string(79, ' '),
                                                         kCells))))
      << display_.Received();  // the console has the display: its keys come to us
  // One key at a time: the Virtual driver takes one command line per read of its socket.
  struct KeyCase {
    const char* command;
    std::string bytes;
  };
  const KeyCase cases[] = {
      {"LnUp", {0, static_cast<char>(kUp)}},
      {"LnDn", {0, static_cast<char>(kDown)}},
      {"LnBeg", {0, static_cast<char>(kHome)}},
      {"LnEnd", {0, static_cast<char>(kEnd)}},
      {"PassDots 7", "l"},  // dots 1 2 3
      // Keys of the display's own keyboard.
      {"KEY_BACKSPACE", "\b"},
      {"KEY_ENTER", "\r"},
      {"KEY_ESCAPE", "\x1b"},
      {"KEY_TAB", "\t"},
  };
  for (const KeyCase& c : cases) {
    display_.Send(c.command);
    EXPECT_EQ(AwaitKeys(c.bytes.size()), c.bytes) << c.command << "\n" << Log();
  }
}

TEST_F(BrlttyTest, LosingBrlttyEndsOnlyTheBrailleOutput) {
  OpenConsoleWithBraille();
  WriteText("antes");
  kill(pid_, SIGKILL);
  x_session::WaitFor(pid_, 10s);
  pid_ = -1;
  // Writing to the closed connection neither ends the program nor stops the console.
  for (int row = 1; row <= 5; ++row) {
    MoveCursor(1, row);
    WriteText("depois " + std::to_string(row));
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(RowText(5).substr(0, 8), "depois 5");
}

// The program as a person runs it: its row on the display, a display key read by LE TECLA,
// and an ordinary end with the display still connected.
TEST_F(BrlttyTest, ProgramShowsItsRowAndReadsTheDisplaysKeys) {
  const std::string script = (dir_ / "braille.rot").string();
  std::ofstream(script) << "ESCREVE \"Total 25\"\nLE TECLA $k\nESCREVE \"tecla \" $k\n";
  testing_support::ProgramRun run;
  // A typed Enter once the display's key was written out, so that the program does not end
  // for want of keys before the display's key comes; a key that is lost fails the test (the
  // Enter is typed after a minute without the line) instead of hanging.
  std::thread program([&] {
    run = testing_support::RunRotalino(script, "wait for: T tecla\nEnter\n",
                                       {"BRLAPI_HOST=" + host_, "BRLAPI_AUTH=none"});
  });
  std::string row = "Total 25";
  row.resize(kColumns, ' ');
  const bool shown = display_.AwaitBraille(DotsNotation(BrailleRowCells(row, kCells)));
  display_.Send("LnUp");
  program.join();
  EXPECT_TRUE(shown) << display_.Received();
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  // Up, with no modifier held ("000").
  EXPECT_NE(run.screen.find("tecla 000#0#72"), std::string::npos) << run.screen;
}

// The terminal backend keeps braille: in a terminal BrlAPI cannot place on a virtual terminal
// of BRLTTY's (tmux's pseudo-terminal), the console takes the display and reads its keys.
TEST_F(BrlttyTest, TerminalBackendShowsRowsAndReadsKeys) {
  testing_support::TempDir home;
  const std::string script =
      home.Write("braille.rot", "ESCREVE \"Total 25\"\nLE TECLA $k\nESCREVE \"tecla \" $k\n");
  testing_support::InstallVoiceData(home.path());
  const std::string h = home.path().string();
  const std::string env = "env -u WINDOWID -u WINDOWPATH -u XDG_VTNR HOME=" + h +
                          " XDG_CONFIG_HOME=" + h + " XDG_DATA_HOME=" + h + " ORAVEN_C=" + h +
                          " ORAVEN_DISPLAY=terminal ORAVEN_AUDIO=null BRLAPI_AUTH=none" +
                          " BRLAPI_HOST=" + host_ + " ORAVEN_SCREEN_DUMP=" + h + "/dump";
  x_session::Tmux tmux("oraven-braille");
  tmux.Run("new-session -d -x 100 -y 30 '" + env + " " + ORAVEN_ROTALINO + " " + script +
           "; echo FIM=$?; sleep 60'");
  std::string row = "Total 25";
  row.resize(kColumns, ' ');
  EXPECT_TRUE(display_.AwaitBraille(DotsNotation(BrailleRowCells(row, kCells))))
      << display_.Received() << tmux.Screen();
  display_.Send("LnDn");
  EXPECT_TRUE(Eventually([&] { return tmux.Screen().find("FIM=0") != std::string::npos; }))
      << tmux.Screen();
  const std::string dump = testing_support::ReadFile(home.path() / "dump");
  EXPECT_NE(dump.find("tecla 000#0#80"), std::string::npos) << dump;
}

// Connections to BrlAPI's port that are still open, as /proc/net/tcp lists them (client side:
// the remote port is BrlAPI's; state 01 is established).
int OpenBrlapiConnections(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the header
  int count = 0;
  char remote_port[8];
  std::snprintf(remote_port, sizeof remote_port, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (remote.ends_with(remote_port) && state == "01") ++count;
  }
  return count;
}

// A program the script starts does not inherit the connection: when the script ends, its
// connection closes although the started program still runs, so BRLTTY has the display back.
TEST_F(BrlttyTest, StartedProgramDoesNotKeepTheConnection) {
  const int port = kBrlapiBasePort + std::stoi(host_.substr(host_.find(':') + 1));
  const std::string script = (dir_ / "filho.rot").string();
  // The started program outlives the script by a few seconds and then ends by itself.
  std::ofstream(script) << "ESCREVE \"Total 25\"\nEXECUTA \"sleep 6\" &\n";
  const auto run =
      testing_support::RunRotalino(script, "", {"BRLAPI_HOST=" + host_, "BRLAPI_AUTH=none"});
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  std::string row = "Total 25";
  row.resize(kColumns, ' ');
  EXPECT_TRUE(display_.AwaitBraille(DotsNotation(BrailleRowCells(row, kCells))));
  EXPECT_TRUE(Eventually([&] { return OpenBrlapiConnections(port) == 0; }, 2s));
}

TEST(BrailleWithoutBrltty, NoServerMeansNoDisplayAndNoMessage) {
  test_support::TempHome home;
  const int offset = FreeBrlapiOffset();
  const std::string host = "127.0.0.1:" + std::to_string(offset);
  setenv("BRLAPI_HOST", host.c_str(), 1);
  auto* screen = console_test::OpenWithRecordingDisplay();
  EXPECT_FALSE(BraillePresent());
  WriteText("Total 25");
  EXPECT_EQ(RowText(1).substr(0, 8), "Total 25");
  for (const auto& run : screen->runs) EXPECT_EQ(run.text.find("braille"), std::string::npos);
  unsetenv("BRLAPI_HOST");
}

// A server that takes the connection and never answers (a hung BRLTTY): the program starts
// anyway, without braille.
TEST(BrailleWithoutBrltty, SilentServerDoesNotHoldTheStart) {
  test_support::TempHome home;
  int listener = -1;
  int port = 0;
  for (int attempt = 0; attempt < 20 && port <= kBrlapiBasePort; ++attempt) {
    if (listener >= 0) close(listener);
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ASSERT_GT(port, kBrlapiBasePort);
  ASSERT_EQ(listen(listener, 4), 0);  // connections complete in the backlog, none is served
  const std::string host = "127.0.0.1:" + std::to_string(port - kBrlapiBasePort);
  setenv("BRLAPI_HOST", host.c_str(), 1);
  console_test::OpenWithRecordingDisplay();
  EXPECT_FALSE(BraillePresent());
  WriteText("Total 25");
  EXPECT_EQ(RowText(1).substr(0, 8), "Total 25");
  unsetenv("BRLAPI_HOST");
  close(listener);
}

}  // namespace
}  // namespace console
