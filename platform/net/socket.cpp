// IPv4 TCP sockets over POSIX, all non-blocking.
#include "platform/net/socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::net {
namespace {

// Callers pass the address and port in host order; htonl and htons turn them into the network
// order the socket calls expect.
sockaddr_in SocketAddress(Ipv4 address, uint16_t port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(address);
  where.sin_port = htons(port);
  return where;
}

Result<int> NewSocket() {
  // Non-blocking and close-on-exec are set at creation, so connect answers EINPROGRESS instead of
  // blocking, and no child started by exec inherits the descriptor.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) return Error::FromErrno("socket");
  return s;
}

// Closes the socket on every early return unless released.
class SocketGuard {
 public:
  explicit SocketGuard(int socket) : socket_(socket) {}
  ~SocketGuard() {
    if (socket_ >= 0) ::close(socket_);
  }
  // Hands the socket to the caller and leaves -1, so the destructor closes nothing.
  int Release() { return std::exchange(socket_, -1); }

 private:
  int socket_;
};

// Retries on EINTR with the full timeout each time. Answers the returned events, or 0 both on a
// timeout and on any other poll error.
int Poll(int socket, short events, int milliseconds) {
  pollfd entry{socket, events, 0};
  int result;
  do {
    result = ::poll(&entry, 1, milliseconds);
  } while (result < 0 && errno == EINTR);
  return result > 0 ? entry.revents : 0;
}

class GaiLookup final : public NameLookup {
 public:
  // request_ points into host_ and hints_ of this very object, so it must stay where it is while
  // the lookup runs; StartNameLookup keeps it on the heap.
  explicit GaiLookup(const std::string& host) : host_(host) {
    hints_.ai_family = AF_INET;
    hints_.ai_socktype = SOCK_STREAM;
    request_.ar_name = host_.c_str();
    request_.ar_request = &hints_;
  }
  ~GaiLookup() override {
    // A lookup that cannot be cancelled still writes into this object: wait for it, it ends
    // within the resolver's own time limits.
    if (!finished_ && gai_cancel(&request_) == EAI_NOTCANCELED) {
      const gaicb* list[] = {&request_};
      while (gai_error(&request_) == EAI_INPROGRESS) gai_suspend(list, 1, nullptr);
    }
    if (request_.ar_result != nullptr) freeaddrinfo(request_.ar_result);
  }

  Status Start() {
    gaicb* list[] = {&request_};
    // GAI_NOWAIT returns at once; the outcome is read later through gai_error in Wait.
    const int result = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (result != 0) return Error::WithCode(0, std::string("getaddrinfo_a: ") + gai_strerror(result));
    return Success();
  }

  Answer Wait(int milliseconds, Ipv4& address) override {
    if (!finished_) {
      const gaicb* list[] = {&request_};
      // For example, 1500 ms gives a timespec of 1 s and 500 000 000 ns.
      const timespec timeout{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
      gai_suspend(list, 1, &timeout);
      if (gai_error(&request_) == EAI_INPROGRESS) return Answer::kRunning;
      // Once finished, later calls skip the wait and read the same outcome again.
      finished_ = true;
    }
    if (gai_error(&request_) != 0 || request_.ar_result == nullptr) return Answer::kFailed;
    // Only the first address of the list is answered, converted to host order.
    address = ntohl(reinterpret_cast<const sockaddr_in*>(request_.ar_result->ai_addr)->sin_addr.s_addr);
    return Answer::kFound;
  }

 private:
  std::string host_;
  addrinfo hints_{};
  gaicb request_{};
  bool finished_ = false;
};

}  // namespace

std::optional<Ipv4> ParseDottedAddress(std::string_view text) {
  // inet_aton needs a NUL-terminated string, which a string_view need not be. It also accepts
  // shortened forms such as "10.1".
  const std::string copy(text);
  in_addr address{};
  if (::inet_aton(copy.c_str(), &address) == 0) return std::nullopt;
  return ntohl(address.s_addr);
}

std::string DottedText(Ipv4 address) {
  char text[INET_ADDRSTRLEN] = {};
  const in_addr in{htonl(address)};
  ::inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

Result<std::unique_ptr<NameLookup>> StartNameLookup(const std::string& host) {
  auto lookup = std::make_unique<GaiLookup>(host);
  if (auto started = lookup->Start(); !started) return started.error();
  return std::unique_ptr<NameLookup>(std::move(lookup));
}

Result<int> StartConnect(Ipv4 address, uint16_t port) {
  auto made = NewSocket();
  if (!made) return made.error();
  // The guard closes the socket if bind or connect fails.
  SocketGuard guard(*made);
  // Port 0 on any address lets the kernel choose the local port.
  const sockaddr_in any = SocketAddress(INADDR_ANY, 0);
  if (::bind(*made, reinterpret_cast<const sockaddr*>(&any), sizeof any) < 0) {
    return Error::FromErrno("bind");
  }
  const sockaddr_in to = SocketAddress(address, port);
  // On a non-blocking socket, EINPROGRESS means the connection has started; FinishConnect
  // completes it.
  if (::connect(*made, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0 &&
      errno != EINPROGRESS) {
    return Error::FromErrno("connect " + DottedText(address));
  }
  return guard.Release();
}

Result<bool> FinishConnect(int socket, int milliseconds) {
  // False means the socket is still connecting, so call again. Once it is writable, SO_ERROR tells
  // whether the connection succeeded.
  if (Poll(socket, POLLOUT, milliseconds) == 0) return false;
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) < 0) {
    return Error::FromErrno("getsockopt SO_ERROR");
  }
  if (error != 0) return Error::WithCode(error, "connect");
  return true;
}

Result<int> Listen(uint16_t port, int backlog) {
  auto made = NewSocket();
  if (!made) return made.error();
  SocketGuard guard(*made);
  // A port whose last connection still lingers in TIME_WAIT can be listened on again at once,
  // as on the system the scripts were written for.
  const int on = 1;
  ::setsockopt(*made, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in any = SocketAddress(INADDR_ANY, port);
  if (::bind(*made, reinterpret_cast<const sockaddr*>(&any), sizeof any) < 0) {
    return Error::FromErrno("bind port " + std::to_string(port));
  }
  if (::listen(*made, backlog) < 0) return Error::FromErrno("listen");
  return guard.Release();
}

Result<std::optional<int>> Accept(int listener, int milliseconds) {
  // An empty optional means no client arrived within the wait.
  if (Poll(listener, POLLIN, milliseconds) == 0) return std::optional<int>();
  // The accepted socket is made non-blocking and close-on-exec, like those made by NewSocket.
  const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (client >= 0) return std::optional<int>(client);
  // The client may have gone again between poll and accept: keep waiting.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR) {
    return std::optional<int>();
  }
  return Error::FromErrno("accept");
}

void CloseSocket(int socket) {
  if (socket >= 0) ::close(socket);
}

bool WaitReady(int socket, Ready what, int64_t microseconds) {
  // Microseconds are rounded up to whole milliseconds and capped at 2^30 so the int cannot
  // overflow. For example, 1500 µs gives 2 ms. A negative wait such as -5000 gives -4, which max
  // turns into 0, so the socket is only checked.
  const int milliseconds = static_cast<int>(std::min<int64_t>((microseconds + 999) / 1000, 1 << 30));
  const short events = what == Ready::kRead ? POLLIN : POLLOUT;
  return Poll(socket, events, std::max(0, milliseconds)) != 0;
}

Result<size_t> Receive(int socket, std::span<char> buffer) {
  ssize_t count;
  do {
    count = ::recv(socket, buffer.data(), buffer.size(), 0);
  } while (count < 0 && errno == EINTR);
  // A count of 0 means the peer closed the connection. EAGAIN comes back as an error that
  // IsWouldBlock recognises.
  if (count < 0) return Error::FromErrno("recv");
  return static_cast<size_t>(count);
}

Result<size_t> Send(int socket, std::string_view bytes) {
  ssize_t count;
  do {
    // MSG_NOSIGNAL makes a closed peer give an EPIPE error instead of raising SIGPIPE.
    count = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    // A full send buffer answers 0 bytes rather than an error. Callers must also expect fewer
    // bytes than they passed.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return size_t{0};
    return Error::FromErrno("send");
  }
  return static_cast<size_t>(count);
}

Result<Ipv4> LocalAddress(int socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) < 0) {
    return Error::FromErrno("getsockname");
  }
  // Converted to host order, as ParseDottedAddress answers.
  return Ipv4{ntohl(address.sin_addr.s_addr)};
}

Result<Ipv4> PeerAddress(int socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) < 0) {
    return Error::FromErrno("getpeername");
  }
  return Ipv4{ntohl(address.sin_addr.s_addr)};
}

bool IsWouldBlock(const Error& error) {
  // Both codes are checked because POSIX lets them differ, though they may be equal.
  return error.code == EAGAIN || error.code == EWOULDBLOCK;
}

}  // namespace platform::net
