// telvi's default external player, the mpv launcher that the setup installs: what reaches
// mpv (a fake mpv records its arguments), what the user hears of when mpv is missing, and a
// real mpv that ends on Esc.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempHome;

struct Finished {
  int exit_code = -1;
  std::string error_text;
};

// The launcher as the setup lays it out: c/telvi/mplayer/mplayer.exe with teclas.conf beside.
std::string InstallLauncher(const TempHome& home) {
  const std::string source = std::string(ORAVEN_SOURCE_DIR) + "/tools/player/";
  const std::string folder = home.Path("c/telvi/mplayer");
  fs::create_directories(folder);
  fs::copy_file(source + "telvi-player.sh", folder + "/mplayer.exe");
  fs::copy_file(source + "teclas.conf", folder + "/teclas.conf");
  fs::permissions(folder + "/mplayer.exe", fs::perms::owner_all, fs::perm_options::add);
  return folder + "/mplayer.exe";
}

// A fake mpv in `folder` that writes each argument it gets on a line of `record` and ends
// with `exit_code`.
void InstallFakeMpv(const std::string& folder, const std::string& record, int exit_code) {
  fs::create_directories(folder);
  std::ofstream(folder + "/mpv") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                 << record << "'\nexit " << exit_code << "\n";
  fs::permissions(folder + "/mpv", fs::perms::owner_all, fs::perm_options::add);
}

pid_t Start(const std::string& program, const std::vector<std::string>& args,
            std::vector<std::string> env, const std::string& error_file) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
        !freopen(error_file.c_str(), "w", stderr)) {
      _exit(126);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

// The exit status once `child` ended, or -1 (and it is killed) after a generous limit.
int WaitForEnd(pid_t child, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Finished RunLauncher(const TempHome& home, const std::string& launcher,
                     const std::vector<std::string>& args, std::vector<std::string> env) {
  const std::string error_file = home.Path("stderr.txt");
  Finished finished;
  finished.exit_code = WaitForEnd(Start(launcher, args, std::move(env), error_file));
  finished.error_text = testing_support::ReadFile(error_file);
  return finished;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

struct Handover {
  const char* name;
  std::vector<std::string> args;
  const char* display;  // "" when no graphical session
  int mpv_exit;
};

void PrintTo(const Handover& handover, std::ostream* out) {
  *out << handover.name;
}

class PlayerLauncher : public testing::TestWithParam<Handover> {};

// mpv gets its quiet and key options, then "--", then each address as one argument however it
// looks; mpv's exit status is the launcher's.
TEST_P(PlayerLauncher, HandsEachAddressToMpvAfterTheEndOfOptions) {
  const Handover& c = GetParam();
  TempHome home;
  const std::string launcher = InstallLauncher(home);
  const std::string record = home.Path("mpv-args.txt");
  InstallFakeMpv(home.Path("bin"), record, c.mpv_exit);
  std::vector<std::string> env = {"PATH=" + home.Path("bin") + ":/usr/bin:/bin",
                                  "HOME=" + home.root()};
  if (*c.display) env.push_back(std::string("DISPLAY=") + c.display);
  const Finished finished = RunLauncher(home, launcher, c.args, env);
  EXPECT_EQ(finished.exit_code, c.mpv_exit) << finished.error_text;
  std::vector<std::string> expected = {
      "--really-quiet", std::string("--force-window=") + (*c.display ? "yes" : "no"),
      "--input-conf=" + home.Path("c/telvi/mplayer/teclas.conf"), "--"};
  expected.insert(expected.end(), c.args.begin(), c.args.end());
  EXPECT_EQ(Lines(testing_support::ReadFile(record)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PlayerLauncher,
    testing::Values(Handover{"plain", {"http://127.0.0.1:8080/canal.ts"}, "", 0},
                    Handover{"graphical_session", {"http://127.0.0.1:8080/canal.ts"}, ":93", 0},
                    Handover{
                        "blanks_and_an_option", {"http://h/x --log-file=/home/ana/doc.txt"}, "", 0},
                    Handover{"starts_with_dashes", {"--log-file=/home/ana/doc.txt"}, "", 0},
                    Handover{"quotes_and_dollar", {"http://h/a\"b'c$HOME`x`"}, "", 0},
                    Handover{"mpv_fails", {"http://127.0.0.1:1/nada"}, "", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Without mpv, or without an address, the launcher says what is missing in Portuguese and
// ends with an error that telvi can report.
TEST(PlayerLauncherTest, SaysWhatIsMissing) {
  TempHome home;
  const std::string launcher = InstallLauncher(home);
  fs::create_directories(home.Path("vazio"));
  const Finished no_mpv = RunLauncher(home, launcher, {"http://h/x"},
                                      {"PATH=" + home.Path("vazio"), "HOME=" + home.root()});
  EXPECT_EQ(no_mpv.exit_code, 127);
  EXPECT_NE(no_mpv.error_text.find("o player mpv n\u00e3o est\u00e1 instalado"), std::string::npos)
      << no_mpv.error_text;

  InstallFakeMpv(home.Path("bin"), home.Path("mpv-args.txt"), 0);
  const Finished no_address =
      RunLauncher(home, launcher, {}, {"PATH=" + home.Path("bin") + ":/usr/bin:/bin"});
  EXPECT_EQ(no_address.exit_code, 2);
  EXPECT_NE(no_address.error_text.find("nenhum endere\u00e7o"), std::string::npos);
  EXPECT_FALSE(fs::exists(home.Path("mpv-args.txt")));
}

// The real mpv, playing a local sound in a loop with no audio or video output: Esc (sent as a
// key press through mpv's control socket, which the test's own mpv.conf opens) ends it at once
// with success.
TEST(PlayerLauncherTest, RealMpvEndsOnEsc) {
  if (!fs::exists("/usr/bin/mpv")) GTEST_SKIP() << "mpv is not installed";
  TempHome home;
  const std::string launcher = InstallLauncher(home);
  const std::string socket_path = home.Path("mpv.sock");
  home.Write("mpv-home/mpv.conf",
             "input-ipc-server=" + socket_path + "\nao=null\nvo=null\nloop-file=inf\n");
  const std::string sound = home.Path("tom.wav");
  {
    // Half a second of silence, 8 kHz mono 16-bit.
    std::string wav = "RIFF----WAVEfmt ";
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) wav.push_back(char(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
      for (int i = 0; i < 2; ++i) wav.push_back(char(v >> (8 * i)));
    };
    put32(16), put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
    wav += "data";
    put32(8000);
    wav.append(8000, '\0');
    const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; ++i) wav[4 + i] = char(riff >> (8 * i));
    std::ofstream(sound, std::ios::binary) << wav;
  }
  const pid_t player =
      Start(launcher, {sound},
            {"PATH=/usr/bin:/bin", "HOME=" + home.root(), "MPV_HOME=" + home.Path("mpv-home")},
            home.Path("stderr.txt"));
  // The socket appears once mpv runs; then Esc.
  int control = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (control < 0 && std::chrono::steady_clock::now() < deadline) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      control = s;
    } else {
      close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_GE(control, 0) << testing_support::ReadFile(home.Path("stderr.txt"));
  const std::string esc = "{\"command\": [\"keypress\", \"ESC\"]}\n";
  ASSERT_EQ(write(control, esc.data(), esc.size()), static_cast<ssize_t>(esc.size()));
  EXPECT_EQ(WaitForEnd(player), 0) << testing_support::ReadFile(home.Path("stderr.txt"));
  close(control);
  // Quiet: mpv wrote nothing of its own.
  EXPECT_EQ(testing_support::ReadFile(home.Path("stderr.txt")), "");
}

}  // namespace
