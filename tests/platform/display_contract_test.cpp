// What every display backend owes the console, checked on each real backend: headless in this
// process, sdl in a window of a private Xvfb, terminal on a pseudo-terminal of its own (a
// child process, since the terminal backend takes over its process's standard streams).
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/display/display.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "platform/display/sdl/sdl_display.hpp"
#include "platform/display/terminal/terminal_display.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/x_session.hpp"

namespace platform {
namespace {

// Empty when the backend keeps the contract, else what it broke.
std::string ContractBroken(Display& display, const std::string& name) {
  if (display.Name() != name) return "named " + std::string(display.Name());
  const uint8_t row[80] = {'a', 'b', 0xE7};  // "abç" and zeros: every byte must be drawable
  Rgb colours[16] = {};
  colours[15] = {255, 255, 255};
  for (int r = 0; r < 25; ++r) display.DrawRun(r, 0, row, 80, 0x1F, colours);
  display.DrawRun(24, 79, row, 1, 0x70, colours);  // the last cell alone
  display.SetCursor(79, 24);
  display.SetTitle("t\xEDtulo");
  display.ShowCaret(true);
  display.ShowCaret(false);
  display.Present();
  if (display.Input() == nullptr) return "no input source";
  display.SetWaitingForKey(true);
  display.SetWaitingForKey(false);
  (void)display.HasFocus();
  display.Release();
  return {};
}

TEST(DisplayContract, Headless) {
  HeadlessDisplay display(std::nullopt);
  EXPECT_EQ(ContractBroken(display, "headless"), "");
}

TEST(DisplayContract, SdlWindow) {
  x_session::Xvfb x;
  ASSERT_TRUE(x.Running()) << "Xvfb did not start (tools/install-packages.sh installs it)";
  test_support::TempHome home;
  home.Set("DISPLAY", x.Name());
  home.Set("SDL_RENDER_DRIVER", "software");
  home.Set("XDG_CACHE_HOME", home.Path("cache"));
  auto opened = sdl::CreateSdlDisplay({});
  ASSERT_TRUE(opened) << opened.error().Describe();
  auto display = std::move(opened).value();
  EXPECT_NE(display->NativeHandle(), 0u);  // the media player shows video inside it
  EXPECT_EQ(ContractBroken(*display, "sdl"), "");
  display.reset();  // the window goes before its server
}

TEST(DisplayContract, Terminal) {
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    auto opened = terminal::CreateTerminalDisplay();
    if (!opened) {
      std::fprintf(stderr, "no terminal display: %s\n", opened.error().Describe().c_str());
      _exit(2);
    }
    auto display = std::move(opened).value();
    const std::string broken = ContractBroken(*display, "terminal");
    display.reset();
    if (!broken.empty()) std::fprintf(stderr, "%s\n", broken.c_str());
    _exit(broken.empty() ? 0 : 1);
  }
  // The pseudo-terminal is read to its end, so the child never waits on a full one.
  std::string screen;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) screen.append(buffer, n);
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
  EXPECT_NE(screen.find("ab"), std::string::npos) << "the cells never reached the terminal";
}

}  // namespace
}  // namespace platform
