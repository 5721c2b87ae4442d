// A short telvi session in the SDL window under a private Xvfb (keys typed with xdotool) and
// in the terminal inside a private tmux (keys with send-keys): the main menu, a list, a group,
// Esc, and leaving, each step seen on the screen or heard in the speech log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_paths.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/x_session.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::Said;
using testing_support::TvDrive;
using x_session::Eventually;
using x_session::Output;

// The environment of telvi in `drive` with a real display instead of the headless one.
std::vector<std::string> DisplayEnvironment(const TvDrive& drive,
                                            const std::vector<std::string>& extra) {
  // Dropping ORAVEN_KEYS leaves the keys to tmux send-keys or xdotool instead of a scripted list.
  std::vector<std::string> env = drive.Environment("", extra);
  std::erase_if(env, [](const std::string& e) { return e.starts_with("ORAVEN_KEYS="); });
  return env;
}

// A drive with the test list in its catalogue.
void AddList(const TvDrive& drive) {
  drive.Write("canais.m3u",
              testing_support::ReadFile(testing_support::TestData("telvi/canais.m3u")));
  drive.Write("telvi/lista.tlv", "Canais=c:\\canais.m3u\r\n");
}

// Each word is wrapped in single quotes and followed by a space. A word must therefore contain no
// single quote, or the shell line splits differently.
std::string ShellQuoted(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += "'" + word + "' ";
  return line;
}

// A private tmux server whose socket name includes the pid, so parallel test processes do not
// share sessions. The destructor kills it along with the pane.
class Tmux {
 public:
  Tmux() : socket_("oraven-telvi-" + std::to_string(getpid())) {}
  ~Tmux() { Run("kill-server"); }
  std::string Run(const std::string& arguments) const {
    // Stderr is dropped, so a failed tmux command gives empty output.
    return Output("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  std::string Screen() const { return Run("capture-pane -p -t 0"); }
  bool Shows(const std::string& text) const {
    // Polls the captured pane for up to 60 s until the text shows.
    return Eventually([&] { return Screen().find(text) != std::string::npos; }, 60s);
  }
  void Keys(const std::string& keys) const {
    Run("send-keys -t 0 " + keys);
    std::this_thread::sleep_for(300ms);  // an Esc followed at once by a key would be Alt
  }

 private:
  std::string socket_;
};

TEST(TelviScreens, TerminalSessionInsideTmux) {
  TvDrive drive;
  AddList(drive);
  Tmux tmux;
  const std::vector<std::string> env =
      DisplayEnvironment(drive, {"ORAVEN_DISPLAY=terminal", "TERM=xterm-256color"});
  // Opens a 100x30 pane that runs telvi and then prints TELVI= and its exit status. The \$ keeps
  // the outer shell from expanding $? early, and sleep 60 keeps the pane open so TELVI=0 can still
  // be captured.
  tmux.Run("new-session -d -x 100 -y 30 \"cd " + drive.root().string() + " && env " +
           ShellQuoted(env) + ORAVEN_TELVI + "; echo TELVI=\\$?; sleep 60\"");
  ASSERT_TRUE(tmux.Shows("Listas de canais")) << tmux.Screen();
  EXPECT_EQ(tmux.Run("display -p -t 0 '#{pane_title}'"), "telvi\n");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.Shows("Adicionar nova lista")) << tmux.Screen();
  tmux.Keys("Down");
  tmux.Keys("Down");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.Shows("Not\u00edcias Brasil")) << tmux.Screen();
  tmux.Keys("Down");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.Shows("Retr\u00f4 TV")) << tmux.Screen();
  // Four Escapes climb from the group back to the leave prompt.
  for (int i = 0; i < 4; ++i) tmux.Keys("Escape");
  ASSERT_TRUE(tmux.Shows("Deseja sair?")) << tmux.Screen();
  tmux.Keys("s");
  ASSERT_TRUE(tmux.Shows("TELVI=0")) << tmux.Screen();
  EXPECT_TRUE(Said(drive.Speech(), "At\u00e9 logo."));
}

TEST(TelviScreens, SdlWindowUnderXvfb) {
  x_session::Xvfb x;
  ASSERT_TRUE(x.Running());
  TvDrive drive;
  AddList(drive);
  const std::string screen = (drive.root() / "screen.txt").string();
  std::vector<std::string> env =
      DisplayEnvironment(drive, {"ORAVEN_DISPLAY=sdl", "DISPLAY=" + x.Name(),
                                 "SDL_RENDER_DRIVER=software", "ORAVEN_SCREEN_DUMP=" + screen});
  // env -C starts telvi in the drive root, and -i clears the inherited environment so only the
  // listed variables reach telvi.
  std::vector<std::string> argv = {"env", "-C", drive.root().string(), "-i"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(ORAVEN_TELVI);
  const pid_t child = x_session::Spawn(argv, {});
  const std::string xdotool = "DISPLAY=" + x.Name() + " xdotool ";
  std::string window;
  // Polls until xdotool finds a window titled exactly "telvi", taking the first match.
  ASSERT_TRUE(Eventually(
      [&] { return !(window = Output(xdotool + "search --name '^telvi$' | head -1")).empty(); },
      60s));
  // Drops the newline that ends xdotool's output before the id is used in commands.
  window.pop_back();
  // With --sync, the focus call waits until the window has focus, so the first key is not lost.
  Output(xdotool + "windowfocus --sync " + window);
  auto said = [&](const std::string& text) {
    return Eventually([&] { return Said(drive.Speech(), text); }, 60s);
  };
  auto key = [&](const std::string& name) {
    Output(xdotool + "key --window " + window + " " + name);
    std::this_thread::sleep_for(300ms);
  };
  ASSERT_TRUE(said("Listas de canais"));
  key("Return");
  ASSERT_TRUE(said("Adicionar nova lista"));
  key("Down");
  key("Down");
  key("Return");
  ASSERT_TRUE(said("Not\u00edcias Brasil"));
  key("Return");
  ASSERT_TRUE(said("SBT NEWS"));
  for (int i = 0; i < 4; ++i) key("Escape");
  ASSERT_TRUE(said("Deseja sair?"));
  key("s");
  // Answering "s" must end telvi with status 0 within 30 s.
  EXPECT_EQ(x_session::WaitFor(child, 30s), 0);
  EXPECT_TRUE(said("At\u00e9 logo."));
  // The screen dump named by ORAVEN_SCREEN_DUMP must also show the goodbye, not only the speech
  // log.
  EXPECT_NE(testing_support::ReadFile(screen).find("At\u00e9 logo."), std::string::npos);
}

}  // namespace
