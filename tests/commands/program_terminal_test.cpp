// EXECUTA without "&" in the terminal console, inside a private tmux server: the program gets
// the terminal in its normal modes while it runs, and the console draws itself again after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "build_paths.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/x_desktop_server.hpp"

namespace {

using x_session::Output;
using x_session::Eventually;

class PrivateTmux {
 public:
  PrivateTmux() : socket_("oraven-programs-" + std::to_string(getpid())) {}
  ~PrivateTmux() { Run("kill-server"); }
  std::string Run(const std::string& arguments) {
    return Output("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  std::string Screen() { return Run("capture-pane -p -t 0"); }

 private:
  std::string socket_;
};

TEST(ProgramInTerminalTest, TheProgramGetsTheTerminalAndTheConsoleComesBack) {
  testing_support::TempDir home;
  const std::string h = home.path().string();
  home.Write("oraven/Oraven.ini", "[ORAVEN]\r\nTEMPOESPERAPROGVOLTAR=0\r\n");
  home.Write("filho.sh", "echo FILHO NO TERMINAL; read linha; echo \"$linha\" > " + h + "/lido.txt\n");
  const std::string script = home.Write(
      "pai.rot", "ESCREVE \"antes do programa\"\nEXECUTA \"sh c:\\filho.sh\"\n"
                 "ESCREVE \"depois do programa\"\nLE $a\n");
  testing_support::InstallVoiceData(home.path());
  PrivateTmux tmux;
  tmux.Run("new-session -d -x 100 -y 30 'env HOME=" + h + " XDG_CONFIG_HOME=" + h +
           " XDG_DATA_HOME=" + h + " ORAVEN_C=" + h + " ORAVEN_DISPLAY=terminal ORAVEN_AUDIO=null " +
           ORAVEN_ROTALINO + " " + script + "; echo FIM=$?; sleep 60'");
  ASSERT_TRUE(Eventually([&] { return tmux.Screen().find("FILHO NO TERMINAL") != std::string::npos; }))
      << tmux.Screen();
  // The terminal is in its normal modes: the typed line is echoed and read as a line.
  tmux.Run("send-keys -t 0 o l a");
  EXPECT_TRUE(Eventually([&] { return tmux.Screen().find("ola") != std::string::npos; }));
  tmux.Run("send-keys -t 0 Enter");
  EXPECT_TRUE(Eventually([&] { return testing_support::ReadFile(h + "/lido.txt") == "ola\n"; }));
  // The console drew itself again: its own rows, and nothing of the program's screen.
  std::string screen;
  EXPECT_TRUE(Eventually([&] {
    screen = tmux.Screen();
    return screen.find("antes do programa") == 0 &&
           screen.find("depois do programa") != std::string::npos &&
           screen.find("FILHO NO TERMINAL") == std::string::npos;
  })) << screen;
  tmux.Run("send-keys -t 0 Enter");
  EXPECT_TRUE(Eventually([&] { return tmux.Screen().find("FIM=0") != std::string::npos; }));
}

}  // namespace
