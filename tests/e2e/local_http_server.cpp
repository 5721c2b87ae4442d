// The end-to-end tests' HTTP server: HTTP/1.0 answers with Content-Length, ranges when asked.
#include "tests/e2e/local_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {

// Loops because send may write only part of the bytes; MSG_NOSIGNAL makes a write to a client that
// already closed fail here instead of raising SIGPIPE, and any error or zero-byte send returns
// false.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// The request head, up to the empty line; empty when the client went away first.
std::string ReadHead(int fd) {
  std::string head;
  char buffer[1024];
  // Stops at the first blank line, whether written with CRLF or bare LF; any request body is never
  // read.
  while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // Each wait for more bytes is capped at 10 seconds, so a silent client ends the read with an
    // empty head rather than holding the worker forever.
    if (::poll(&p, 1, 10000) <= 0) return {};
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return {};
    head.append(buffer, static_cast<size_t>(got));
  }
  return head;
}

// The first byte of a "Range: bytes=N-" header, or -1.
long long RangeStart(const std::string& head) {
  // Only lines after a newline are checked, so the request line never matches; the 13-character
  // prefix is compared ignoring case, and atoll reads the digits after "bytes=", e.g. "Range:
  // bytes=500-" gives 500.
  for (size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', at + 1)) {
    if (strncasecmp(head.c_str() + at + 1, "range: bytes=", 13) == 0) {
      return std::atoll(head.c_str() + at + 14);
    }
  }
  return -1;
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // The port stays zero, so bind takes any free loopback port; getsockname then writes the chosen
  // port back into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The acceptor starts last, once port_ is set and the socket is listening.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  // AcceptLoop sees the flag within one 100 ms poll; the acceptor is joined before the workers so
  // workers_ stops growing before it is walked.
  stopping_ = true;
  acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  ::close(listener_);
}

void LocalHttpServer::Serve(const std::string& path, std::string body,
                            const std::string& content_type, int status) {
  std::lock_guard lock(mutex_);
  // A second Serve on the same path replaces the first; the lock is needed because worker threads
  // read resources_ concurrently.
  resources_[path] = Resource{std::move(body), content_type, status};
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LocalHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LocalHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // workers_ is touched only by this thread until the destructor joins it, so it needs no lock.
    workers_.emplace_back([this, client] {
      Answer(client);
      ::close(client);
    });
  }
}

void LocalHttpServer::Answer(int client) {
  const std::string head = ReadHead(client);
  if (head.empty()) return;
  // The path is the text between the first and second spaces of the request line: "GET /lista.m3u
  // HTTP/1.1" gives "/lista.m3u".
  const std::string request_line = head.substr(0, head.find_first_of("\r\n"));
  const size_t path_start = request_line.find(' ') + 1;
  const std::string path =
      request_line.substr(path_start, request_line.find(' ', path_start) - path_start);
  Resource resource{"", "text/plain", 404};
  {
    std::lock_guard lock(mutex_);
    // Every request line is recorded, unknown paths included, before the lookup.
    requests_.push_back(request_line);
    if (auto found = resources_.find(path); found != resources_.end()) resource = found->second;
  }
  const long long start = RangeStart(head);
  // Only a 200 resource with a start inside the body is ranged; a start of 0 or no Range header
  // sends the whole body. A 10-byte body with "bytes=4-" yields 206, Content-Range bytes 4-9/10
  // and Content-Length 6.
  const bool ranged =
      resource.status == 200 && start > 0 && start < static_cast<long long>(resource.body.size());
  std::string_view body = resource.body;
  if (ranged) body.remove_prefix(static_cast<size_t>(start));
  // The reason phrase is "Not Found" only for 404; every other status says OK.
  std::string answer = "HTTP/1.0 " + std::to_string(ranged ? 206 : resource.status) +
                       (resource.status == 404 ? " Not Found" : " OK") + "\r\n";
  if (ranged) {
    answer += "Content-Range: bytes " + std::to_string(start) + "-" +
              std::to_string(resource.body.size() - 1) + "/" +
              std::to_string(resource.body.size()) + "\r\n";
  }
  answer += "Accept-Ranges: bytes\r\nContent-Type: " + resource.content_type +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  // HEAD gets the same headers, Content-Length included, but no body.
  if (SendAll(client, answer) && request_line.rfind("HEAD ", 0) != 0) SendAll(client, body);
}

}  // namespace testing_support
