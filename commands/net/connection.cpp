// Connections of the network commands: connecting, serving, the line reader, sending, TLS.
#include "commands/net/connection.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/console.hpp"
#include "console/settings.hpp"
#include "interpreter/text.hpp"

namespace commands::net {
namespace {

using Clock = std::chrono::steady_clock;
using platform::net::Ready;
using platform::net::TlsIo;

// Holds the readiness wait in microseconds for the whole process; ReadNetworkTimeout replaces it
// at each Connect, and Readable passes it to the socket wait.
int64_t& CurrentTimeout() {
  static int64_t timeout = kDefaultNetworkTimeout;
  return timeout;
}

// One record shared by Connect and ServeOne: each overwrites the fields it learns, so it always
// reflects the most recent success of either.
LastAddresses& Last() {
  static LastAddresses last;
  return last;
}

// An empty setting or text that does not parse as an integer falls back to 20,000; because this
// runs at every Connect, a changed setting takes effect at the next connection.
void ReadNetworkTimeout() {
  int32_t value;
  const std::string text = console::ReadSetting("ORAVEN", "TIMEOUT_REDE");
  CurrentTimeout() =
      !text.empty() && interpreter::ParseIntegerText(text, value) ? value : kDefaultNetworkTimeout;
}

// "CONNECT,HEAD,SILENCE" in milliseconds; a missing or bad field keeps its default.
NetworkLimits ReadLimits() {
  // Fields are taken in order, split at commas: "5000,-1,300" sets connect to 5000 ms, keeps head
  // at 20000 because -1 is not above 0, and sets silence to 300.
  NetworkLimits limits;
  const char* text = std::getenv("ORAVEN_NET_LIMITS");
  if (text == nullptr) return limits;
  milliseconds* fields[] = {&limits.connect, &limits.head, &limits.silence};
  std::string_view rest = text;
  for (milliseconds* field : fields) {
    const size_t comma = rest.find(',');
    int32_t value = 0;
    if (interpreter::ParseIntegerText(rest.substr(0, comma), value) && value > 0) {
      *field = milliseconds(value);
    }
    // Without a comma, substr(0, npos) already took the whole rest, so the loop ends and any later
    // fields keep their defaults ("5000" sets only connect).
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return limits;
}

// An empty StopCheck never stops a wait.
bool Stopped(const StopCheck& stop) { return stop && stop(); }

// Negative once the deadline has passed.
milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

// The step to wait before the deadline; zero when it has passed.
milliseconds StepBefore(Clock::time_point deadline) {
  // For example, 250 ms left gives 100, 40 ms left gives 40, and -5 ms gives 0.
  return std::clamp(Left(deadline), milliseconds(0), kWaitStep);
}

void ShowTlsError(int code) {
  console::WriteText("Erro SSL: " + std::to_string(code));
  console::WriteLineEnd();
}

// The address of host, looked up while the console's messages keep being pumped.
std::optional<platform::net::Ipv4> Resolve(const std::string& host, Clock::time_point deadline,
                                           const StopCheck& stop) {
  // A digit-first host that is not a valid dotted address still falls through to a name lookup.
  if (!host.empty() && host[0] >= '0' && host[0] <= '9') {
    if (auto dotted = platform::net::ParseDottedAddress(host)) return dotted;
  }
  auto lookup = platform::net::StartNameLookup(host);
  if (!lookup) return std::nullopt;
  for (;;) {
    const milliseconds step = StepBefore(deadline);
    if (step.count() <= 0) return std::nullopt;
    platform::net::Ipv4 address = 0;
    // Each wait lasts one step at most, so the messages are pumped and `stop` is asked between
    // steps until an answer comes or the deadline passes.
    switch ((*lookup)->Wait(static_cast<int>(step.count()), address)) {
      case platform::net::NameLookup::Answer::kFound:
        return address;
      case platform::net::NameLookup::Answer::kFailed:
        return std::nullopt;
      case platform::net::NameLookup::Answer::kRunning:
        console::PumpAllMessages();
        if (Stopped(stop)) return std::nullopt;
        break;
    }
  }
}

// FinishConnect returning nullopt is an error, false is still connecting; on false the caller
// closes the socket.
bool FinishConnecting(int socket, Clock::time_point deadline, const StopCheck& stop) {
  for (;;) {
    const milliseconds step = StepBefore(deadline);
    if (step.count() <= 0) return false;
    auto done = platform::net::FinishConnect(socket, static_cast<int>(step.count()));
    if (!done) return false;
    if (*done) return true;
    console::PumpAllMessages();
    if (Stopped(stop)) return false;
  }
}

bool Handshake(platform::net::TlsSession& tls, int socket, Clock::time_point deadline,
               const StopCheck& stop) {
  for (;;) {
    const TlsIo io = tls.Handshake();
    if (io.result > 0) return true;
    // Only the want-read and want-write codes are retried; any other code ends the handshake.
    if (io.code != platform::net::kTlsWantRead && io.code != platform::net::kTlsWantWrite) {
      return false;
    }
    const milliseconds step = StepBefore(deadline);
    if (step.count() <= 0) return false;
    // Waits in the direction the TLS layer asked for, so a handshake that needs to send does not
    // sit waiting for input.
    WaitStep(socket, io.code == platform::net::kTlsWantRead ? Ready::kRead : Ready::kWrite, step);
    if (Stopped(stop)) return false;
  }
}

}  // namespace

void WaitStep(int socket, Ready what, milliseconds step) {
  // WaitReady takes microseconds, hence the factor of 1000; the pump runs whether or not the
  // socket became ready.
  platform::net::WaitReady(socket, what, step.count() * 1000);
  console::PumpAllMessages();
}

int64_t NetworkTimeout() { return CurrentTimeout(); }

namespace {
NetworkLimits& CurrentLimits() {
  // The environment is read on first use only; after that only SetLimits changes the limits.
  static NetworkLimits limits = ReadLimits();
  return limits;
}
}  // namespace

const NetworkLimits& Limits() { return CurrentLimits(); }

void SetLimits(const NetworkLimits& limits) { CurrentLimits() = limits; }

const LastAddresses& LastAddressesSeen() { return Last(); }

Connection::Connection(int socket, std::unique_ptr<platform::net::TlsSession> tls)
    : socket_(socket), tls_(std::move(tls)) {}

Connection::~Connection() {
  // The TLS session has to go first: it still needs the open socket to send its close notice.
  tls_.reset();  // the close notice goes out before the socket closes
  platform::net::CloseSocket(socket_);
}

bool Connection::Readable() {
  // Decrypted bytes already held by the TLS session do not make the socket readable, so they are
  // checked before the socket wait.
  if (tls_ && tls_->Pending() > 0) return true;
  return platform::net::WaitReady(socket_, Ready::kRead, CurrentTimeout());
}

bool Connection::HasData() { return position_ < count_ || Readable(); }

size_t Connection::TakeBuffered(char* out, size_t size) {
  const size_t n = std::min(size, count_ - position_);
  std::memcpy(out, buffer_ + position_, n);
  position_ += n;
  return n;
}

Arrival Connection::Fill(milliseconds patience) {
  // Discards whatever the reader held, so callers use it only once position_ has reached count_;
  // on a failed receive count_ stays 0 and the reader reads as empty.
  count_ = position_ = 0;
  return tls_ ? ReceiveTls(buffer_, patience, count_) : ReceivePlain(buffer_, patience, count_);
}

Arrival Connection::Receive(std::span<char> out, milliseconds patience, size_t& got) {
  got = 0;
  if (out.empty()) return Arrival::kData;
  // Bytes already pulled into the reader by ReadLine or ReadByte come out before any new ones, and
  // taking them never waits.
  if (position_ < count_) {
    got = TakeBuffered(out.data(), out.size());
    return Arrival::kData;
  }
  return tls_ ? ReceiveTls(out, patience, got) : ReceivePlain(out, patience, got);
}

Arrival Connection::ReceivePlain(std::span<char> out, milliseconds patience, size_t& got) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    auto received = platform::net::Receive(socket_, out);
    if (received) {
      got = *received;
      return got > 0 ? Arrival::kData : Arrival::kClosed;
    }
    // A would-block error means no data yet; any other error, like a zero-byte receive, counts as
    // the connection closed.
    if (!platform::net::IsWouldBlock(received.error())) return Arrival::kClosed;
    const milliseconds step = StepBefore(deadline);
    if (step.count() <= 0) return Arrival::kQuiet;
    WaitStep(socket_, Ready::kRead, step);
  }
}

// A TLS read gives one record (16 KiB at most): the records already here are taken too, so
// that a large buffer fills in one call. An end met after some bytes is kept for the next call.
Arrival Connection::ReceiveTls(std::span<char> out, milliseconds patience, size_t& got) {
  const auto deadline = Clock::now() + patience;
  got = 0;
  // An end met after bytes in the previous call is reported now, before any new read.
  if (held_end_) return TlsEnd(*std::exchange(held_end_, std::nullopt));
  for (;;) {
    const TlsIo io = tls_->Read(out.subspan(got));
    if (io.result > 0) {
      got += static_cast<size_t>(io.result);
      if (got == out.size()) return Arrival::kData;
      continue;
    }
    if (io.code == platform::net::kTlsWantRead) {
      // Once some bytes are in, the call returns rather than waiting for more records.
      if (got > 0) return Arrival::kData;
      const milliseconds step = StepBefore(deadline);
      if (step.count() <= 0) return Arrival::kQuiet;
      WaitStep(socket_, Ready::kRead, step);
      continue;
    }
    if (got == 0) return TlsEnd(io);
    // The bytes go out as kData and the end waits in held_end_ for the next call.
    held_end_ = io;
    return Arrival::kData;
  }
}

Arrival Connection::TlsEnd(const TlsIo& io) {
  // Every case reports kClosed; only codes other than want-write, syscall and zero-return show an
  // error number.
  switch (io.code) {
    case platform::net::kTlsWantWrite:
      WaitStep(socket_, Ready::kWrite);
      return Arrival::kClosed;
    case platform::net::kTlsSyscall:
    case platform::net::kTlsZeroReturn:
      return Arrival::kClosed;
    default:
      ShowTlsError(io.code);
      return Arrival::kClosed;
  }
}

std::optional<uint8_t> Connection::ReadByte() {
  // An empty reader is refilled, waiting up to the silence limit.
  if (position_ >= count_ && Fill(Limits().silence) != Arrival::kData) return std::nullopt;
  return static_cast<uint8_t>(buffer_[position_++]);
}

bool Connection::ReadLine(std::string& line, const LineRules& rules) {
  line.clear();
  int empty_polls = 0;
  bool cut = false;
  auto last_byte = Clock::now();
  for (;;) {
    // Checked on every pass, so a long line arriving in many pieces still stops at the deadline.
    if (rules.deadline && Clock::now() >= *rules.deadline) return false;
    if (position_ < count_) {
      // What the reader holds, up to the line end, in one piece.
      const char* start = buffer_ + position_;
      const size_t available = count_ - position_;
      const void* end = std::memchr(start, '\n', available);
      const size_t piece = end != nullptr ? static_cast<const char*>(end) - start : available;
      // Bytes the line may still take: with longest 10 and 8 bytes kept, room is 2.
      const size_t room = rules.longest - std::min(rules.longest, line.size());
      line.append(start, std::min(piece, room));
      position_ += piece;
      last_byte = Clock::now();
      if (piece > room) {
        if (rules.longer_fails) {
          // With room 10 and a 15-byte piece, position_ moves back 4: eleven bytes are used, the
          // ten kept and the first excess one.
          position_ -= piece - room - 1;  // the bytes after the first one too many stay
          if (rules.too_long != nullptr) *rules.too_long = true;
          return false;
        }
        // The rest of a cut line keeps being read and dropped until its LF; `cut` lets a
        // connection end still return the truncated line.
        cut = true;
      }
      if (end != nullptr) {
        ++position_;
        break;
      }
      continue;
    }
    if (!HasData()) {
      if (rules.silence && Clock::now() - last_byte >= *rules.silence) return false;
      WaitStep(socket_, Ready::kRead,
               rules.deadline ? std::max(StepBefore(*rules.deadline), milliseconds(1)) : kWaitStep);
      if (Stopped(rules.stop)) return false;
      // With limit 3, the 31st pass that finds nothing readable gives up.
      if (rules.limit != 0 && ++empty_polls > 10 * rules.limit) return false;
      continue;
    }
    if (Fill(Limits().silence) != Arrival::kData) {
      // A connection end or silence fails only an empty, uncut line; otherwise the bytes so far
      // are returned as the last line.
      if (line.empty() && !cut) return false;
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

size_t Connection::SendSome(std::string_view text, bool& failed) {
  if (!tls_) {
    auto sent = platform::net::Send(socket_, text);
    failed = !sent;
    return sent ? *sent : 0;
  }
  const TlsIo io = tls_->Write(text);
  if (io.result > 0) return static_cast<size_t>(io.result);
  // Zero with `failed` still false tells Send to wait for writability and try again.
  if (io.code == platform::net::kTlsWantWrite) return 0;
  // A TLS write that needs to read first waits one step for input and then counts as a failure.
  if (io.code == platform::net::kTlsWantRead) WaitStep(socket_, Ready::kRead);
  failed = true;
  return 0;
}

bool Connection::Send(std::string_view text) {
  size_t total = 0;
  auto progress = Clock::now();
  while (!text.empty()) {
    bool failed = false;
    const size_t sent = SendSome(text, failed);
    if (failed) break;
    if (sent > 0) {
      text.remove_prefix(sent);
      total += sent;
      // The silence limit counts from the last progress, so a slow peer that keeps taking bytes is
      // never cut off.
      progress = Clock::now();
      continue;
    }
    if (Clock::now() - progress >= Limits().silence) break;
    WaitStep(socket_, Ready::kWrite);
  }
  return total > 0;
}

bool Connection::SendLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return Send(line);
}

std::optional<platform::net::Ipv4> Connection::LocalAddress() const {
  auto address = platform::net::LocalAddress(socket_);
  if (!address) return std::nullopt;
  return *address;
}

std::optional<platform::net::Ipv4> Connection::PeerAddress() const {
  auto address = platform::net::PeerAddress(socket_);
  if (!address) return std::nullopt;
  return *address;
}

std::unique_ptr<Connection> Connect(const std::string& host, uint16_t port, Security security,
                                    const StopCheck& stop) {
  ReadNetworkTimeout();
  // One deadline covers the name lookup, the connection and the TLS handshake together.
  const auto deadline = Clock::now() + Limits().connect;
  const auto address = Resolve(host, deadline, stop);
  if (!address) return nullptr;
  // Recorded as soon as the address is known, even if the connection then fails.
  Last().remote = *address;
  auto started = platform::net::StartConnect(*address, port);
  if (!started) return nullptr;
  const int socket = *started;
  if (!FinishConnecting(socket, deadline, stop)) {
    platform::net::CloseSocket(socket);
    return nullptr;
  }
  if (auto local = platform::net::LocalAddress(socket)) Last().local = *local;
  std::unique_ptr<platform::net::TlsSession> tls;
  if (security == Security::kTls) {
    tls = platform::net::NewTlsSession(socket, host);
    if (!tls || !Handshake(*tls, socket, deadline, stop)) {
      // The session is destroyed before the socket closes, the same order as in the destructor.
      tls.reset();
      platform::net::CloseSocket(socket);
      return nullptr;
    }
  }
  return std::make_unique<Connection>(socket, std::move(tls));
}

std::unique_ptr<Connection> ServeOne(uint16_t port) {
  auto listening = platform::net::Listen(port, 3);
  if (!listening) return nullptr;
  const int listener = *listening;
  std::optional<int> client;
  while (!client) {
    // Accept waits one step at a time; nullopt is an error, and an empty inner value means no
    // client yet, so the loop pumps and tries again with no time limit and no stop check.
    auto accepted = platform::net::Accept(listener, static_cast<int>(kWaitStep.count()));
    if (!accepted) break;
    client = *accepted;
    if (!client) console::PumpAllMessages();
  }
  // The listener closes on every path once listening began, so only one client is ever served.
  platform::net::CloseSocket(listener);
  if (!client) return nullptr;
  if (auto local = platform::net::LocalAddress(*client)) Last().local = *local;
  if (auto peer = platform::net::PeerAddress(*client)) Last().remote = *peer;
  // An accepted client is always plain, without TLS.
  return std::make_unique<Connection>(*client, nullptr);
}

}  // namespace commands::net
