// The socket and TLS layer of the network commands: client and server connections over TCP,
// optionally TLS, each with its own 4,096-byte line reader. Every wait pauses in steps of at
// most 100 ms and pumps the console's messages between them, so speech, keys and the window
// stay alive while the network is slow; connecting gives up after 20 seconds, a read after
// 60 seconds in which nothing arrived (NetworkLimits). A wait can also be given a check that
// ends it early (the user's Esc), asked between steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/net/socket.hpp"
#include "platform/net/tls.hpp"

namespace commands::net {

using std::chrono::milliseconds;

constexpr size_t kReaderSize = 4096;
constexpr milliseconds kWaitStep{100};

// How long the network is waited for. ORAVEN_NET_LIMITS="CONNECT,HEAD,SILENCE" in
// milliseconds, read once, replaces the defaults (tests use it to take milliseconds).
struct NetworkLimits {
  milliseconds connect{20000};  // name lookup, connection and TLS handshake together
  milliseconds head{20000};     // a download's whole answer head
  milliseconds silence{60000};  // a read in which nothing arrives
};
const NetworkLimits& Limits();
// Replaces the limits for the rest of the process (tests inside one process).
void SetLimits(const NetworkLimits& limits);

// Asked between the steps of a wait: true ends the wait (the user gave up).
using StopCheck = std::function<bool()>;
constexpr int64_t kDefaultNetworkTimeout = 20000;  // microseconds
// A line longer than this is cut: the rest of it is read and dropped, so that no peer can
// make a line fill the memory.
constexpr size_t kLineLimit = 64 * 1024 * 1024;

enum class Security { kPlain, kTls };

// What a wait for bytes found.
enum class Arrival { kData, kClosed, kQuiet };

class Connection {
 public:
  Connection(int socket, std::unique_ptr<platform::net::TlsSession> tls);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int socket() const { return socket_; }

  // Decrypted bytes pending, or the socket readable within the network timeout.
  bool Readable();
  // Bytes in the reader, or Readable().
  bool HasData();
  // The next byte; nullopt when the connection ended, failed, or stayed silent too long.
  std::optional<uint8_t> ReadByte();
  // The next line without its LF and one final CR, read by `rules`. False on giving up, and
  // when the connection ended before any byte of the line.
  struct LineRules {
    int limit = 0;  // 0 waits without end; else gives up after more than 10 x limit empty polls
    std::optional<milliseconds> silence;  // gives up when no byte came for that long
    size_t longest = kLineLimit;          // bytes kept of a line; the rest is read and dropped
    bool longer_fails = false;            // a longer line gives up instead
    std::optional<std::chrono::steady_clock::time_point> deadline;  // gives up after it
    StopCheck stop;            // asked while waiting: true gives up
    bool* too_long = nullptr;  // set when a longer_fails line gave up
  };
  bool ReadLine(std::string& line, const LineRules& rules);

  // Moves up to `size` bytes out of the reader; 0 when it is empty.
  size_t TakeBuffered(char* out, size_t size);
  // Receives into the empty reader, waiting (pumping) at most `patience` for bytes.
  Arrival Fill(milliseconds patience);
  // Bulk reading past the reader: what the reader still holds, else what the connection has
  // (one receive, or TLS records until none is waiting) straight into `out`, waiting
  // (pumping) at most `patience` for the first byte. `got` is the count; kData when above 0.
  Arrival Receive(std::span<char> out, milliseconds patience, size_t& got);

  // Sends all of `text` (waiting while the peer is slow to take it, at most 60 s without
  // progress); true when more than 0 bytes were sent.
  bool Send(std::string_view text);
  bool SendLine(std::string_view text);

  std::optional<platform::net::Ipv4> LocalAddress() const;
  std::optional<platform::net::Ipv4> PeerAddress() const;

 private:
  Arrival ReceivePlain(std::span<char> out, milliseconds patience, size_t& got);
  Arrival ReceiveTls(std::span<char> out, milliseconds patience, size_t& got);
  // What a TLS read that gave no bytes means for the connection.
  Arrival TlsEnd(const platform::net::TlsIo& io);
  size_t SendSome(std::string_view text, bool& failed);

  int socket_;
  std::unique_ptr<platform::net::TlsSession> tls_;
  char buffer_[kReaderSize];
  size_t count_ = 0;
  size_t position_ = 0;
  std::optional<platform::net::TlsIo> held_end_;  // met after the bytes of the last call
};

// Connects to host:port, with a TLS handshake sending the host as its server name when asked.
// A host that starts with a digit is taken first as a dotted address. nullptr on failure,
// after the connect limit without an answer, and when `stop` answers true.
std::unique_ptr<Connection> Connect(const std::string& host, uint16_t port, Security security,
                                    const StopCheck& stop = {});

// Listens on port (backlog 3), waits without a time limit for one client and stops listening.
std::unique_ptr<Connection> ServeOne(uint16_t port);

// The readiness wait in microseconds: TIMEOUT_REDE of section ORAVEN, read at each client
// connection, else 20,000.
int64_t NetworkTimeout();

// The local address of the last connection made or accepted, and the peer of the last one
// accepted or the last address looked up.
struct LastAddresses {
  platform::net::Ipv4 local = 0;
  platform::net::Ipv4 remote = 0;
};
const LastAddresses& LastAddressesSeen();

// One pause of the network waits: up to `step` until the socket is ready, then the console's
// messages are pumped.
void WaitStep(int socket, platform::net::Ready what, milliseconds step = kWaitStep);

}  // namespace commands::net
