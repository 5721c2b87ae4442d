// A private X desktop for tests: an Xvfb server on a free display number, optionally with the
// openbox window manager, and X clients started on it (xterm, xev, xmessage). Everything it
// started is stopped when it goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

template <typename Test>
bool WaitUntil(Test test, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!test()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return true;
}

// Standard output of a shell command.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class XDesktopServer {
 public:
  enum class Manager { kNone, kOpenbox };

  explicit XDesktopServer(Manager manager) {
    for (int n = 100 + getpid() % 80; n < 260; ++n) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      name_ = ":" + std::to_string(n);
      server_ = Start({"Xvfb", name_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (WaitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(5)) &&
          WaitUntil([&] { return Run("xprop -root >/dev/null 2>&1") == 0; })) {
        break;
      }
      Stop(server_);
      server_ = -1;
    }
    if (server_ > 0 && manager == Manager::kOpenbox) {
      clients_.push_back(Start({"openbox"}));
      running_ = WaitUntil(
          [&] { return Xprop("-root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; });
    } else {
      running_ = server_ > 0;
    }
  }
  ~XDesktopServer() {
    for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) Stop(*it);
    if (server_ > 0) Stop(server_);
  }
  XDesktopServer(const XDesktopServer&) = delete;
  XDesktopServer& operator=(const XDesktopServer&) = delete;

  bool Running() const { return running_; }
  const std::string& Name() const { return name_; }

  // Starts an X client on this server; it is stopped with the server at the latest.
  pid_t Start(const std::vector<std::string>& argv) {
    const pid_t child = fork();
    if (child == 0) {
      setenv("DISPLAY", name_.c_str(), 1);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stderr)) _exit(126);
      execvp(args[0], args.data());
      _exit(127);
    }
    if (!argv.empty() && argv[0] != "Xvfb") clients_.push_back(child);
    return child;
  }
  // Ends a client (or the server) and waits for it.
  static void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::seconds(5))) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  // Runs a shell command with DISPLAY set to this server; its exit status.
  int Run(const std::string& command) const {
    const int status = std::system(("DISPLAY=" + name_ + " " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Xprop(const std::string& arguments) const {
    return CommandOutput("DISPLAY=" + name_ + " xprop " + arguments + " 2>/dev/null");
  }
  // The id (as xprop prints it, "0x...") of the first window whose name is `title`; empty
  // when there is none.
  std::string WindowNamed(const std::string& title) const {
    std::string out = CommandOutput("DISPLAY=" + name_ + " xwininfo -root -tree 2>/dev/null | grep '\"" +
                                    title + "\"' | head -1 | awk '{print $1}'");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  // The title of the active window as the window manager reports it.
  std::string ActiveTitle() const {
    const std::string active = Xprop("-root _NET_ACTIVE_WINDOW");
    const size_t hash = active.find("# ");
    if (hash == std::string::npos) return {};
    std::string id = active.substr(hash + 2);
    id = id.substr(0, id.find_first_of(",\n"));
    const std::string name = Xprop("-id " + id + " _NET_WM_NAME WM_NAME");
    const size_t quote = name.find('"');
    if (quote == std::string::npos) return {};
    return name.substr(quote + 1, name.find('"', quote + 1) - quote - 1);
  }

 private:
  std::string name_;
  pid_t server_ = -1;
  std::vector<pid_t> clients_;
  bool running_ = false;
};

}  // namespace test_support
