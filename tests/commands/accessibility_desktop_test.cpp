// MSAA on a real desktop: a private Xvfb, a private session bus with the AT-SPI bus of
// at-spi2-core, and a zenity dialog (GTK) whose focus is moved with xdotool. rotalino follows
// the focus and says what it finds; each key waits until the script has reported the last one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/x_session.hpp"

namespace {

using namespace x_session;

constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

// The script: every focus or window event and, on each "Cancel", the object just right of it
// (the OK button) are written and spoken as "kind|name|code|role|state|value".
constexpr const char* kScript = R"(MSAA MONITORA
MSAA CHECA V
ESCREVE "inicio " V
REPETE i 600
  ESPERA MS 50
  MSAA CHECA V
  SE V = 1 CHAMA @mostra
FIM REPETE
ESCREVE "sem fim"
TERMINA
@mostra
CHAMA @campos
SE N = "Cancel" CHAMA @ok
SE E = "marcado" TERMINA
RETORNA
@ok
MSAA AREA A B X Y
SEJA P (A + X + 20)
SEJA Q (B + 10)
MSAA CAPTURA P Q
SEJA V "c"
CHAMA @campos
RETORNA
@campos
MSAA NOME N
MSAA CODIGO C
MSAA TIPO T
MSAA ESTADO E
MSAA VALOR L
ESCREVE V "|" N "|" C "|" T "|" E "|" L
RETORNA
)";

// A process group of its own (the session bus and what it starts), ended as a whole.
class ProcessGroup {
 public:
  ProcessGroup(const std::vector<std::string>& argv, const std::vector<std::string>& env)
      : pid_(Spawn(argv, env, Group::kOwn)) {}
  ~ProcessGroup() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    if (WaitFor(pid_, 5s) < 0) kill(-pid_, SIGKILL);
    // Whatever the group started is gone with it; reap nothing else.
    for (int i = 0; i < 50 && kill(-pid_, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
    kill(-pid_, SIGKILL);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("T ")) lines.push_back(line.substr(2));
  }
  return lines;
}

class MsaaDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBusLauncher)) GTEST_SKIP() << "at-spi2-core is not installed";
    ASSERT_TRUE(x_.Running()) << "Xvfb did not start";
    bus_path_ = home_.Path("session-bus");
    env_ = {"DISPLAY=" + x_.Name(),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus_path_,
            "LANG=C.UTF-8",
            "LANGUAGE=",
            "LC_ALL=C.UTF-8",
            "NO_AT_BRIDGE=0",
            "HOME=" + home_.Path("home"),
            "XDG_RUNTIME_DIR=" + home_.Path("run")};
    fs::create_directories(home_.Path("run"));
    testing_support::InstallVoiceData(home_.Path("c"));
    // One shell starts the bus and then becomes the AT-SPI bus launcher, in one group.
    const std::string start =
        "dbus-daemon --session --nofork --nopidfile --address=unix:path=" + bus_path_ +
        " & while [ ! -S " + bus_path_ + " ]; do sleep 0.05; done; exec " + kBusLauncher +
        " --launch-immediately";
    session_ = std::make_unique<ProcessGroup>(std::vector<std::string>{"sh", "-c", start}, env_);
    ASSERT_TRUE(Eventually([&] { return fs::exists(bus_path_); }, 10s));
    for (const auto& e : env_) {
      const size_t eq = e.find('=');
      home_.Set(e.substr(0, eq), e.substr(eq + 1));
    }
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGTERM);
      WaitFor(pid, 5s);
    }
    session_.reset();
  }

  pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    const pid_t pid = Spawn(argv, env);
    children_.push_back(pid);
    return pid;
  }
  std::string Speech() const { return testing_support::ReadFile(home_.Path("speech.txt")); }
  // Waits until the script has said `line` (UTF-8), at least `times` times.
  bool Said(const std::string& line, int times = 1) {
    return Eventually(
        [&] {
          int seen = 0;
          for (const auto& l : Lines(Speech())) seen += l == line;
          return seen >= times;
        },
        20s);
  }
  void Key(const std::string& key) {
    Output("DISPLAY=" + x_.Name() + " xdotool key --clearmodifiers " + key);
  }

  Xvfb x_;
  test_support::TempHome home_;
  std::string bus_path_;
  std::vector<std::string> env_;
  std::unique_ptr<ProcessGroup> session_;
  std::vector<pid_t> children_;
};

TEST_F(MsaaDesktop, FollowsTheFocusOfAGtkDialog) {
  home_.Write("termos.txt", "Termos de uso\n");
  home_.Write("msaa.rot", kScript);
  const pid_t script = Start({ORAVEN_ROTALINO, home_.Path("msaa.rot")},
                             {"ORAVEN_DISPLAY=headless", "ORAVEN_AUDIO=null",
                              "ORAVEN_SPEECH_LOG=" + home_.Path("speech.txt")});
  ASSERT_TRUE(Said("inicio 0")) << Speech();  // nothing before any focus change
  Start({"zenity", "--text-info", "--title=Termos", "--filename=" + home_.Path("termos.txt"),
         "--checkbox=Aceito"});
  const std::string window = Output("DISPLAY=" + x_.Name() +
                                    " timeout 20 xdotool search --sync --onlyvisible --name Termos"
                                    " | head -1");
  ASSERT_FALSE(window.empty());
  Output("DISPLAY=" + x_.Name() + " xdotool windowfocus --sync " + window);
  // The dialog becomes the foreground window.
  ASSERT_TRUE(Said("1|Termos|18|caixa de diálogo||")) << Speech();
  Key("Tab");
  ASSERT_TRUE(Said("1|Aceito|44|caixa de seleção||")) << Speech();
  Key("Tab");
  ASSERT_TRUE(Said("1|Cancel|43|botão de comando||")) << Speech();
  // OK stays disabled until the box is checked.
  ASSERT_TRUE(Said("c|OK|43|botão de comando|indisponível|")) << Speech();
  Key("shift+Tab");
  ASSERT_TRUE(Said("1|Aceito|44|caixa de seleção||", 2)) << Speech();
  Key("space");
  Key("Tab");
  ASSERT_TRUE(Said("c|OK|43|botão de comando||")) << Speech();
  Key("shift+Tab");
  ASSERT_TRUE(Said("1|Aceito|44|caixa de seleção|marcado|")) << Speech();
  EXPECT_EQ(WaitFor(script, 20s), 0);
  children_.erase(children_.begin());
  // Each focus change is one event: no line repeats the one before it.
  const auto lines = Lines(Speech());
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i] != lines[i - 1] || !lines[i].starts_with("1|")) << lines[i];
  }
}

}  // namespace
