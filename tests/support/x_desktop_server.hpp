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

#include "tests/support/x_session.hpp"

namespace test_support {

class XDesktopServer {
 public:
  enum class Manager { kNone, kOpenbox };

  explicit XDesktopServer(Manager manager) {
    if (!server_.Running()) return;
    name_ = server_.Name();
    if (manager == Manager::kOpenbox) {
      Start({"openbox"});
      running_ = x_session::Eventually(
          [&] { return Xprop("-root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; });
    } else {
      running_ = true;
    }
  }
  ~XDesktopServer() {
    for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) Stop(*it);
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
    clients_.push_back(child);
    return child;
  }
  // Ends a client (or the server) and waits for it.
  static void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    if (!x_session::Eventually([&] { return waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::seconds(5))) {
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
    return x_session::Output("DISPLAY=" + name_ + " xprop " + arguments + " 2>/dev/null");
  }
  // The id (as xprop prints it, "0x...") of the first window whose name is `title`; empty
  // when there is none.
  std::string WindowNamed(const std::string& title) const {
    std::string out = x_session::Output("DISPLAY=" + name_ + " xwininfo -root -tree 2>/dev/null | grep '\"" +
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
  x_session::Xvfb server_;
  std::string name_;
  std::vector<pid_t> clients_;
  bool running_ = false;
};

}  // namespace test_support
