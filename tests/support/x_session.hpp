// Helpers of the tests that need a desktop: a private Xvfb server, programs started beside it,
// waiting for a condition with a deadline, and a window's pixels read back with xwd.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace x_session {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

template <typename Test>
inline bool Eventually(Test test, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!test()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Whether a started program joins the test's process group or leads one of its own (a
// server that starts helpers, all ended together with kill(-pid)).
enum class Group { kSame, kOwn };

inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                   Group group = Group::kSame) {
  const pid_t child = fork();
  if (child == 0) {
    if (group == Group::kOwn) setsid();
    for (const auto& e : extra_env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout)) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  return child;
}

// Exit status of `pid`, or -1 when it has not ended within the limit (it is then killed).
inline int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// tmux on a private socket (a terminal for the terminal backend), removed at the end.
class Tmux {
 public:
  explicit Tmux(const std::string& name = "oraven-test")
      : socket_(name + "-" + std::to_string(getpid())) {}
  ~Tmux() { Run("kill-server"); }
  std::string Run(const std::string& arguments) const {
    return Output("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  std::string Screen() const { return Run("capture-pane -p -t 0"); }

 private:
  std::string socket_;
};

// A private X server. Xvfb picks a free display number itself and writes it to a pipe once
// it accepts clients (-displayfd), so tests started side by side never race for a number.
class Xvfb {
 public:
  Xvfb() {
    int ready[2];
    if (pipe(ready) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
          !freopen("/dev/null", "w", stderr)) {
        _exit(126);
      }
      const std::string fd = std::to_string(ready[1]);
      // -noreset: SDL opens the display, closes it and opens it again; a server that resets
      // when its last client leaves can refuse the second open.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    pid_ = child;
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      Stop();
      return;
    }
    name_ = ":" + number;
  }
  ~Xvfb() { Stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  bool Running() const { return pid_ > 0; }
  const std::string& Name() const { return name_; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    WaitFor(pid_, 5s);
    pid_ = -1;
  }
  std::string name_;
  pid_t pid_ = -1;
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A window's pixels as xwd writes them (ZPixmap, 24 or 32 bits, either byte order).
class Screenshot {
 public:
  Screenshot(const std::string& display, uint64_t window) {
    data_ = Output("xwd -silent -display " + display + " -id " + std::to_string(window));
    if (data_.size() < 100) return;
    const auto field = [&](int i) {
      const auto* p = reinterpret_cast<const uint8_t*>(data_.data()) + i * 4;
      return static_cast<uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
    };
    width_ = static_cast<int>(field(4));
    height_ = static_cast<int>(field(5));
    lsb_first_ = field(7) == 0;
    bytes_per_pixel_ = static_cast<int>(field(11) / 8);
    stride_ = field(12);
    pixels_ = field(0) + field(19) * 12;
  }
  bool Valid() const { return width_ > 0 && pixels_ + stride_ * height_ <= data_.size(); }
  int Width() const { return width_; }
  Rgb At(int x, int y) const {
    const auto* p = reinterpret_cast<const uint8_t*>(data_.data()) + pixels_ + stride_ * y +
                    static_cast<size_t>(x) * bytes_per_pixel_;
    if (lsb_first_) return {p[2], p[1], p[0]};
    return bytes_per_pixel_ == 4 ? Rgb{p[1], p[2], p[3]} : Rgb{p[0], p[1], p[2]};
  }
  // How many pixels of a cell (10 x 20 here) have the colour, within `tolerance` on each
  // channel (glyph edges are blended with the background).
  int CountInCell(int column, int row, Rgb colour, int tolerance = 0) const {
    int count = 0;
    for (int y = row * 20; y < row * 20 + 20; ++y) {
      for (int x = column * 10; x < column * 10 + 10; ++x) {
        const Rgb p = At(x, y);
        count += std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
                 std::abs(p.b - colour.b) <= tolerance;
      }
    }
    return count;
  }

 private:
  std::string data_;
  int width_ = 0, height_ = 0, bytes_per_pixel_ = 4;
  size_t stride_ = 0, pixels_ = 0;
  bool lsb_first_ = true;
};

}  // namespace x_session
