// Real servers on 127.0.0.1 for the network tests and benchmarks: a TCP server whose handler
// answers each client as the test wants (an HTTP server is one such handler), and an
// `openssl s_server` with a self-signed certificate made for the run.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test_support {

// One accepted client, as the handler sees it.
class TestClient {
 public:
  TestClient(int socket, const std::atomic<bool>& stopping) : socket_(socket), stopping_(stopping) {}

  // Sends all of `bytes`; false when the peer went away or the server stops.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      if (stopping_) return false;
      pollfd entry{socket_, POLLOUT, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }
  // Waits `ms`, or less when the server stops; false when it stops.
  bool Sleep(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stopping_;
  }
  // Reads up to and including `end` (an HTTP head's empty line, a line's LF); what was read,
  // shorter when the peer closed or the server stops.
  std::string ReadUntil(std::string_view end) {
    std::string text;
    char c;
    while (!std::string_view(text).ends_with(end)) {
      pollfd entry{socket_, POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) {
        if (stopping_) break;  // what had arrived is read even when the server stops
        continue;
      }
      if (::recv(socket_, &c, 1, 0) != 1) break;
      text.push_back(c);
    }
    return text;
  }
  // Reads until the peer closes.
  std::string ReadAll() {
    std::string text;
    char buffer[4096];
    for (;;) {
      pollfd entry{socket_, POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) {
        if (stopping_) break;
        continue;
      }
      const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  // Waits until the peer closes its end (or the server stops).
  void WaitForClose() { ReadAll(); }
  bool stopping() const { return stopping_; }
  int socket() const { return socket_; }

 private:
  int socket_;
  const std::atomic<bool>& stopping_;
};

// A TCP server on 127.0.0.1 (a free port) that hands each client, one after the other, to
// its handler on the server's own thread, and closes the client after it.
class TestServer {
 public:
  using Handler = std::function<void(TestClient&)>;

  explicit TestServer(Handler handler, int backlog = 16) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, backlog);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TestServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  uint16_t port() const { return port_; }
  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int clients() const { return clients_; }

 private:
  // Once told to stop, a client already waiting to be accepted is still served: a program
  // may have connected, written and closed before the server's thread got to it.
  void Run() {
    for (;;) {
      pollfd entry{listener_, POLLIN, 0};
      if (::poll(&entry, 1, stopping_ ? 0 : 50) <= 0) {
        if (stopping_) break;
        continue;
      }
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++clients_;
      TestClient connection(client, stopping_);
      handler_(connection);
      ::close(client);
    }
  }

  Handler handler_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> clients_{0};
  std::thread thread_;
};

// A request as the HTTP test server saw it.
struct SeenRequest {
  std::string head;  // request line and headers, CR LF each, with the empty line
  std::string path;
  std::string Header(std::string_view name) const {
    const std::string key = "\r\n" + std::string(name) + ": ";
    const size_t at = head.find(key);
    if (at == std::string::npos) return "<none>";
    const size_t from = at + key.size();
    return head.substr(from, head.find("\r\n", from) - from);
  }
};

// An HTTP/1.0 server: reads each request head, records it, and lets the route of its path
// (or the "*" route) answer with raw bytes.
class HttpTestServer {
 public:
  using Route = std::function<void(TestClient&, const SeenRequest&)>;

  HttpTestServer() : server_([this](TestClient& client) { Serve(client); }) {}

  void On(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
  }
  std::vector<SeenRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::string Url(std::string_view path) const { return server_.Url(path); }
  uint16_t port() const { return server_.port(); }

  // A whole answer: status line, the headers given (CR LF each), the empty line, the body.
  static std::string Answer(std::string_view status, std::string_view headers,
                            std::string_view body) {
    std::string text = "HTTP/1.0 " + std::string(status) + "\r\n";
    text += headers;
    text += "\r\n";
    text += body;
    return text;
  }
  static std::string Length(size_t size) {
    return "Content-Length: " + std::to_string(size) + "\r\n";
  }

 private:
  void Serve(TestClient& client) {
    SeenRequest request;
    request.head = client.ReadUntil("\r\n\r\n");
    const size_t blank = request.head.find(' ');
    request.path = request.head.substr(blank + 1, request.head.find(' ', blank + 1) - blank - 1);
    Route route;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      auto found = routes_.find(request.path);
      if (found == routes_.end()) found = routes_.find("*");
      if (found != routes_.end()) route = found->second;
    }
    if (route) {
      route(client, request);
    } else {
      client.Send(Answer("404 Not Found", "", ""));
    }
  }

  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<SeenRequest> requests_;
  TestServer server_;  // last: its thread stops before the routes go
};

// `openssl s_server` on a free port with a self-signed certificate for `name`, made in
// `folder`; its output goes to `folder`/s_server-PORT.log. Extra arguments pick its mode (-rev,
// -HTTP...). Stopped at destruction.
class OpenSslServer {
 public:
  OpenSslServer(const std::filesystem::path& folder, const std::string& name,
                std::vector<std::string> mode) : folder_(folder) {
    port_ = FreePort();
    const std::string tag = std::to_string(port_);  // several servers may share the folder
    const std::string key = (folder / ("key-" + tag + ".pem")).string();
    const std::string cert = (folder / ("cert-" + tag + ".pem")).string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=" + name +
                             " -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    std::vector<std::string> args = {"openssl", "s_server", "-accept", std::to_string(port_),
                                     "-cert", cert, "-key", key, "-cert2", cert, "-key2", key,
                                     "-servername", name,
                                     "-servername_fatal"};
    args.insert(args.end(), mode.begin(), mode.end());
    log_ = (folder / ("s_server-" + tag + ".log")).string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::chdir(folder.c_str());
      const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      const int in = ::open("/dev/null", O_RDONLY);
      ::dup2(in, 0);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("openssl", argv.data());
      ::_exit(127);
    }
    // Ready when it listens.
    for (int i = 0; i < 200 && !Listening(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~OpenSslServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  OpenSslServer(const OpenSslServer&) = delete;
  OpenSslServer& operator=(const OpenSslServer&) = delete;

  bool ok() const { return pid_ > 0 && Listening(); }
  uint16_t port() const { return port_; }
  std::string Log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static uint16_t FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
  }

 private:
  bool Listening() const {
    return Log().find("ACCEPT") != std::string::npos;
  }

  std::filesystem::path folder_;
  std::string log_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace test_support
