// rotalino asked to end by SIGTERM, SIGHUP or SIGINT: the programs it started with an id end
// with it, text waiting in its open file channels reaches the files, and it dies of the
// signal, as its parent expects.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.hpp"
#include "tests/support/net_servers.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <typename Test>
bool Eventually(Test test, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (test()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return test();
}

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// rotalino on a script, in a home of its own, not waited for.
pid_t StartRotalino(const fs::path& home, const std::string& script) {
  std::vector<std::string> env = {
      "HOME=" + home.string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(),
      "XDG_DATA_HOME=" + (home / "data").string(),
      "ORAVEN_C=" + (home / "c").string(),
      "ORAVEN_DISPLAY=headless",
      "ORAVEN_AUDIO=null",
      "PATH=/usr/bin:/bin",
  };
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  }
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv = {const_cast<char*>(ORAVEN_ROTALINO),
                               const_cast<char*>(script.c_str()), nullptr};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (chdir(home.c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "r", stdin)) _exit(126);
    if (!freopen((home / "stderr.txt").c_str(), "w", stderr)) _exit(126);
    // The signals under test reach the child with their default handling, as from a shell.
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    execve(ORAVEN_ROTALINO, argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

TEST(EndSignalTest, StartedProgramsEndAndChannelTextIsWrittenOut) {
  // After the setup the script either waits for its program or computes without waiting.
  const struct {
    int signal;
    const char* then;
  } cases[] = {
      {SIGTERM, "PROCESSO ESPERA $p 600000 $r"},
      {SIGHUP, "PROCESSO ESPERA $p 600000 $r"},
      {SIGINT, "PROCESSO ESPERA $p 600000 $r"},
      {SIGTERM, "@laco\nSOMA $n 1\nDESVIA @laco"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + " " + c.then);
    testing_support::TempDir home;
    testing_support::InstallVoiceData(home.path() / "c");
    home.Write("c/grupo.sh",
               "#!/bin/sh\nsleep 300 &\necho $! > \"$(dirname \"$0\")/neto.pid\"\nwait\n");
    fs::permissions(home.path() / "c/grupo.sh", fs::perms::owner_all, fs::perm_options::add);
    const std::string script =
        home.Write("sinal.rot", std::string("SEJA $n 0\n"
                                            "ABRE #1 \"c:\\saida.txt\" &\n"
                                            "ESCREVE #1 \"guardado antes do sinal\"\n"
                                            "EXECUTA \"c:\\grupo.sh\" $p &\n"
                                            "ABRE #2 \"c:\\pronto.txt\" &\n"
                                            "ESCREVE #2 $p\n"
                                            "FECHA #2\n") +
                                    c.then + "\n");
    const pid_t rotalino = StartRotalino(home.path(), script);
    const fs::path neto = home.path() / "c/neto.pid";
    ASSERT_TRUE(Eventually([&] {
      return fs::exists(home.path() / "c/pronto.txt") && fs::exists(neto) &&
             fs::file_size(neto) > 0;
    }));
    const pid_t grandchild = std::stoi(testing_support::ReadFile(neto));
    ASSERT_TRUE(Alive(grandchild));
    EXPECT_EQ(testing_support::ReadFile(home.path() / "c/saida.txt"), "");  // still buffered
    kill(rotalino, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(rotalino, &status, 0), rotalino);
    ASSERT_TRUE(WIFSIGNALED(status)) << testing_support::ReadFile(home.path() / "stderr.txt");
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(testing_support::ReadFile(home.path() / "c/saida.txt"),
              "guardado antes do sinal\r\n");
    EXPECT_TRUE(Eventually([&] { return !Alive(grandchild); }));
    if (Alive(grandchild)) kill(grandchild, SIGKILL);
  }
}

// A download under way when the signal comes keeps what arrived in its partial file, for the
// next download to resume, and leaves the file it would have replaced as it was.
TEST(EndSignalTest, ADownloadKeepsItsPartialFileForResuming) {
  // What arrives of the download before the server stops sending.
  const std::string arrived(4096, 'b');
  test_support::HttpTestServer server;
  server.On("/filme.mp4", [&](test_support::TestClient& client, const test_support::SeenRequest&) {
    client.Send(test_support::HttpTestServer::Answer(
        "200 OK", test_support::HttpTestServer::Length(50000), arrived));
    client.WaitForClose();  // the rest never comes
  });
  testing_support::TempDir home;
  testing_support::InstallVoiceData(home.path() / "c");
  home.Write("c/filme.mp4", "o filme de antes");
  const std::string script =
      home.Write("baixa.rot", "TRAZDAREDE \"" + server.Url("/filme.mp4") +
                                  "\" \"c:\\filme.mp4\" \"0\" \"oraven\" \"\" r\n");
  const pid_t rotalino = StartRotalino(home.path(), script);
  const fs::path part = home.path() / "c/filme.mp4.part";
  // Everything that came is in the partial file (it may come in more than one read).
  ASSERT_TRUE(Eventually([&] { return testing_support::ReadFile(part).size() == arrived.size(); }));
  kill(rotalino, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(rotalino, &status, 0), rotalino);
  ASSERT_TRUE(WIFSIGNALED(status)) << testing_support::ReadFile(home.path() / "stderr.txt");
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::string kept = testing_support::ReadFile(part);
  EXPECT_EQ(kept.size(), arrived.size());
  EXPECT_TRUE(kept == arrived);
  EXPECT_EQ(testing_support::ReadFile(home.path() / "c/filme.mp4"), "o filme de antes");
}

}  // namespace
