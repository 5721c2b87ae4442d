// The network commands and the connection channels they open.
#include "commands/net/net_commands.hpp"

#include <cerrno>

#include <memory>

#include "commands/net/connection.hpp"
#include "commands/net/download.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;
using net::Connection;

constexpr int kStatusDone = 0;
constexpr int kStatusNoConnection = 1;
constexpr int kStatusBadPort = 2;
constexpr int kReadLimit = 30;  // LE gives up after 300 empty polls

struct NetworkState {
  bool tls_choice = false;
  std::string last_host;  // the last CONECTA's destination, for ATIVASSL
  uint16_t last_port = 0;
};

NetworkState& Network() {
  static NetworkState network;
  return network;
}

// A channel that holds a connection (none after an ATIVASSL that could not connect).
class ConnectionChannel final : public interpreter::Channel {
 public:
  explicit ConnectionChannel(std::unique_ptr<Connection> connection)
      : connection_(std::move(connection)) {}

  int Write(std::string_view text, bool line_end) override {
    if (!connection_) return kStatusNoConnection;
    const bool sent = line_end ? connection_->SendLine(text) : connection_->Send(text);
    return sent ? kStatusDone : kStatusNoConnection;
  }

  // A peer that streams without a line end ends the read at the limit files have too, with
  // EMSGSIZE and the line empty; the bytes after stay for the next read.
  int ReadLine(std::string& line) override {
    net::Connection::LineRules rules;
    rules.limit = kReadLimit;
    rules.longest = interpreter::kMaxLineBytes;
    rules.longer_fails = true;
    bool too_long = false;
    rules.too_long = &too_long;
    if (connection_ && connection_->ReadLine(line, rules)) return kStatusDone;
    line.clear();
    line.shrink_to_fit();
    return too_long ? EMSGSIZE : kStatusNoConnection;
  }

  int Close() override {
    connection_.reset();
    Network().tls_choice = false;
    return 0;
  }

  Connection* connection() { return connection_.get(); }
  void Replace(std::unique_ptr<Connection> next) { connection_ = std::move(next); }

 private:
  std::unique_ptr<Connection> connection_;
};

ConnectionChannel* AsConnection(State& state, int channel) {
  return dynamic_cast<ConnectionChannel*>(state.channels[channel].get());
}

// Gives the channel a new connection. Whatever the channel held is closed first; closing an
// earlier connection there does not undo the TLS choice this command made.
void GiveChannel(State& state, int channel, std::unique_ptr<Connection> connection) {
  const bool tls_choice = Network().tls_choice;
  if (auto& old = state.channels[channel]) old->Close();
  state.channels[channel] = std::make_unique<ConnectionChannel>(std::move(connection));
  Network().tls_choice = tls_choice;
}

bool TakePort(std::string_view text, uint16_t& port) {
  int32_t value;
  if (!interpreter::ParseIntegerText(text, value)) return false;
  port = static_cast<uint16_t>(value);  // the port is a 16-bit number
  return true;
}

net::Security ChosenSecurity() {
  return Network().tls_choice ? net::Security::kTls : net::Security::kPlain;
}

bool FailConnection(State& state, bool no_fail) {
  if (no_fail) {
    state.check_status = kStatusNoConnection;
    return true;
  }
  console::WriteLineAndSpeak("Erro de conexao");
  return false;
}

}  // namespace

bool TlsChoice() { return Network().tls_choice; }

// INTERNET INICIA / TERMINA: the host's network needs no start; the words are still checked.
bool Internet(State& state, std::string_view args) {
  const std::string word = interpreter::UpperText(args);
  return word == "INICIA" || word == "TERMINA";
}

bool Conecta(State& state, std::string_view args) {
  if (interpreter::StartsWithFolded(args, "SSL ")) {
    args = interpreter::Trim(args.substr(4));
    Network().tls_choice = true;
  }
  const bool no_fail = interpreter::TakeTrailingAmpersand(args);
  int channel;
  Text host, port_text;
  if (!interpreter::TakeChannel(args, channel) ||
      !interpreter::TakeOperand(state, args, host) ||
      !interpreter::TakeOperand(state, args, port_text)) {
    return FailConnection(state, no_fail);
  }
  uint16_t port;
  if (!TakePort(port_text.view(), port)) {
    if (no_fail) {
      state.check_status = kStatusBadPort;
      return true;
    }
    console::WriteLineAndSpeak("Erro na porta TCP/IP");
    return false;
  }
  Network().last_host = host.str();
  Network().last_port = port;
  auto connection = net::Connect(host.str(), port, ChosenSecurity());
  if (!connection) return FailConnection(state, no_fail);
  GiveChannel(state, channel, std::move(connection));
  if (no_fail) state.check_status = kStatusDone;
  return true;
}

// ATIVASSL #n: a TLS connection to the last CONECTA's destination takes the channel's place,
// also when it could not be made (the channel then has no working connection). The channel's
// earlier connection is closed first: a server that takes one client at a time would
// otherwise never answer the new one.
bool AtivaSsl(State& state, std::string_view args) {
  int channel;
  if (!interpreter::TakeChannel(args, channel)) return false;
  ConnectionChannel* open = AsConnection(state, channel);
  if (open == nullptr) return true;  // a file or a closed channel stays as it is
  open->Replace(nullptr);
  open->Replace(net::Connect(Network().last_host, Network().last_port, net::Security::kTls));
  return true;
}

bool Serve(State& state, std::string_view args) {
  int channel;
  Text port_text;
  if (!interpreter::TakeChannel(args, channel) || args.empty() ||
      !interpreter::TakeOperand(state, args, port_text)) {
    return false;
  }
  uint16_t port;
  if (!TakePort(port_text.view(), port)) {
    console::WriteLineAndSpeak("Erro na porta TCP/IP");
    return false;
  }
  auto connection = net::ServeOne(port);
  if (!connection) {
    console::WriteLineAndSpeak("Erro de conexao");
    return false;
  }
  GiveChannel(state, channel, std::move(connection));
  return true;
}

bool Observa(State& state, std::string_view args) {
  const bool keyboard = interpreter::StartsWithFolded(args, "TECLADO ");
  int channel = -1;
  if (keyboard) {
    args.remove_prefix(8);
  } else if (!interpreter::TakeChannel(args, channel)) {
    return false;
  }
  int slot;
  if (!interpreter::TakeTarget(state, args, slot) || !args.empty()) return false;
  bool ready;
  if (keyboard) {
    ready = console::KeyWaiting();
  } else {
    ConnectionChannel* open = AsConnection(state, channel);
    ready = open != nullptr && open->connection() != nullptr && open->connection()->HasData();
  }
  state.Variable(slot) = Text(ready ? "1" : "0");
  return true;
}

// IP LOCAL #n var / IP REMOTO #n var: the dotted address of either end of the connection.
bool Ip(State& state, std::string_view args) {
  bool local;
  if (interpreter::StartsWithFolded(args, "LOCAL ")) {
    local = true;
    args.remove_prefix(6);
  } else if (interpreter::StartsWithFolded(args, "REMOTO ")) {
    local = false;
    args.remove_prefix(7);
  } else {
    return false;
  }
  int channel, slot;
  if (!interpreter::TakeChannel(args, channel) || !interpreter::TakeTarget(state, args, slot)) {
    return false;
  }
  ConnectionChannel* open = AsConnection(state, channel);
  if (open == nullptr || open->connection() == nullptr) return false;
  const auto address = local ? open->connection()->LocalAddress() : open->connection()->PeerAddress();
  if (!address) return false;
  state.Variable(slot) = Text(platform::net::DottedText(*address));
  return true;
}

// The reason a download ended as it did, for TRAZDAREDE's optional second variable: the
// status code of the last answer, or a negative code when there was none to give.
std::string DownloadReason(const net::DownloadFacts& facts) {
  if (facts.stopped_by_user) return "-3";
  if (facts.not_written) return "-4";
  if (facts.status > 0) return std::to_string(facts.status);
  return facts.reached_server ? "-2" : "-1";
}

bool TrazDaRede(State& state, std::string_view args) {
  Text url, file, ticks, user_agent, cookie;
  int slot;
  if (!interpreter::TakeOperand(state, args, url) || !interpreter::TakeOperand(state, args, file) ||
      !interpreter::TakeOperand(state, args, ticks) ||
      !interpreter::TakeOperand(state, args, user_agent) ||
      !interpreter::TakeOperand(state, args, cookie) ||
      !interpreter::TakeTarget(state, args, slot)) {
    return false;
  }
  // Text after the variable was always ignored; a second variable there gets the reason.
  int reason_slot = -1;
  if (std::string_view rest = args; !interpreter::TakeTarget(state, rest, reason_slot)) {
    reason_slot = -1;
  }
  if (ticks.view() != "0" && ticks.view() != "1") return false;
  const net::DownloadOrder order{url.str(), file.str(), ticks.view() == "1", user_agent.str(),
                                 cookie.str()};
  net::DownloadFacts facts;
  state.Variable(slot) = Text(net::Download(order, facts) ? "0" : "1");
  if (reason_slot >= 0) state.Variable(reason_slot) = Text(DownloadReason(facts));
  return true;
}


// The keywords of this family.
constexpr interpreter::CommandEntry kNetworkCommands[] = {
    {"INTERNET", Internet}, {"CONECTA", Conecta}, {"ATIVASSL", AtivaSsl},
    {"SERVE", Serve},       {"OBSERVA", Observa}, {"IP", Ip},
    {"TRAZDAREDE", TrazDaRede},
};

interpreter::CommandFamily NetworkCommands() { return kNetworkCommands; }

}  // namespace commands
