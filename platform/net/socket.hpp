// IPv4 TCP sockets for the network commands: thin wrappers over the POSIX calls. Every socket
// is non-blocking, so the callers above wait in short steps of their own and keep the console
// alive; nothing here ever blocks longer than the time it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform::net {

using Ipv4 = uint32_t;  // host byte order

// A dotted address ("127.0.0.1", also the short forms "127.1"); nullopt when it is none.
std::optional<Ipv4> ParseDottedAddress(std::string_view text);
std::string DottedText(Ipv4 address);

// A host name lookup (IPv4) run by the C library's own resolver thread, so that the caller
// can keep pumping its messages while it waits.
class NameLookup {
 public:
  enum class Answer { kRunning, kFound, kFailed };
  virtual ~NameLookup() = default;
  // Waits up to `milliseconds` for the answer: still running, found (the first address in
  // `address`), or failed (the name does not exist, no network).
  virtual Answer Wait(int milliseconds, Ipv4& address) = 0;
};
Result<std::unique_ptr<NameLookup>> StartNameLookup(const std::string& host);

// A socket bound to 0.0.0.0 port 0 whose connection to `address`:`port` is under way.
Result<int> StartConnect(Ipv4 address, uint16_t port);
// Waits up to `milliseconds` for that connection: true when made, false while it is still
// under way, an error when it was refused or failed.
Result<bool> FinishConnect(int socket, int milliseconds);

// A socket listening on every interface at `port`.
Result<int> Listen(uint16_t port, int backlog);
// Waits up to `milliseconds` for a client: its socket, or nullopt when none came yet.
Result<std::optional<int>> Accept(int listener, int milliseconds);

void CloseSocket(int socket);

enum class Ready { kRead, kWrite };
// Waits up to `microseconds` (0: only looks) until the socket can be read or written; a
// socket whose peer closed or failed counts as readable, the read then tells.
bool WaitReady(int socket, Ready what, int64_t microseconds);

// Receives up to buffer.size() bytes: the count, 0 when the peer closed the connection, or
// an error (kWouldBlock when nothing is there yet).
Result<size_t> Receive(int socket, std::span<char> buffer);
// Sends what the socket takes now: the count (0 when it takes nothing yet) or an error.
// Never raises SIGPIPE.
Result<size_t> Send(int socket, std::string_view bytes);

Result<Ipv4> LocalAddress(int socket);
Result<Ipv4> PeerAddress(int socket);

// The error code of a receive that found nothing to read on a non-blocking socket.
bool IsWouldBlock(const Error& error);

}  // namespace platform::net
