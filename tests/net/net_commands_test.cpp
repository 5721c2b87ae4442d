// The network commands against real servers on 127.0.0.1: line conversations over TCP and
// TLS on channels, SERVE, OBSERVA, IP and the check status of every outcome.
#include "commands/net/net_commands.hpp"

#include <sys/socket.h>

#include <thread>

#include "commands/net/connection.hpp"
#include "console/keyboard.hpp"
#include "platform/net/tls.hpp"
#include "tests/commands/command_test.hpp"
#include "tests/support/net_servers.hpp"

namespace {

using test_support::TestClient;
using test_support::TestServer;

// Each test starts its own TestServer on a loopback port, so no peer or channel is shared between
// tests; the helpers only build handlers and port operands.
class NetCommandTest : public command_test::CommandTest {
 protected:
  // A line server that sends `bytes` and closes.
  static TestServer::Handler Sends(std::string bytes) {
    // The bytes are captured by value, so the handler keeps its copy after Sends returns and runs
    // whenever the server gets its client.
    return [bytes](TestClient& client) { client.Send(bytes); };
  }
  std::string Port(const TestServer& server) { return std::to_string(server.port()); }
};

TEST_F(NetCommandTest, ReadsLinesEndedByCrLfOrLfAndThenReportsTheEnd) {
  // Each case gives the bytes the peer sends, then the lines LE must return one by one; one more
  // LE after them finds the peer closed.
  const struct {
    std::string bytes;
    std::vector<std::string> lines;  // then "" with status 1
  } cases[] = {
      {"abc\r\ndef", {"abc", "def"}},
      {"x\ny\rz\n", {"x", "y\rz"}},  // LF alone ends a line; a CR inside stays
      {"\r\n\n", {"", ""}},
  };
  // A new server per case, so each connection carries only that case's bytes: for example abc CR
  // LF def gives abc, then def (the last line ends at the close), then the end.
  for (const auto& c : cases) {
    TestServer server(Sends(c.bytes));
    ASSERT_FALSE(Run({"CONECTA #1 \"127.0.0.1\" " + Port(server)}).failed);
    for (const std::string& expected : c.lines) {
      ASSERT_FALSE(Run({"LE #1 a", "CHECA s"}).failed);
      EXPECT_EQ(Var("A"), expected) << testing::PrintToString(c.bytes);
      EXPECT_EQ(Var("S"), "0");
    }
    // The closed peer gives an empty line and status 1; joining them as A/S checks both in one
    // comparison, and FECHA frees #1 for the next case.
    ASSERT_FALSE(Run({"LE #1 a", "CHECA s", "FECHA #1"}).failed);
    EXPECT_EQ(Var("A") + "/" + Var("S"), "/1") << testing::PrintToString(c.bytes);
  }
}

// A peer that streams without ever ending a line ends the read at the limit a file has:
// status 90 (EMSGSIZE), the line empty, and the connection still usable.
TEST_F(NetCommandTest, AStreamWithoutLineEndsEndsTheReadAtTheLineLimit) {
  // The handler sends 64 KiB blocks until Send reports failure, so the stream never holds a line
  // end.
  TestServer server([](TestClient& client) {
    const std::string block(64 * 1024, 'x');
    while (client.Send(block)) {
    }
  });
  ASSERT_FALSE(Run({"CONECTA #1 \"127.0.0.1\" " + Port(server), "LE #1 a", "CHECA s"}).failed);
  EXPECT_EQ(Var("S"), "90");
  EXPECT_EQ(Var("A"), "");
  // The second LE again ends with 90 instead of failing the script, which shows the channel
  // survives an oversize line.
  ASSERT_FALSE(Run({"LE #1 a", "CHECA s", "FECHA #1"}).failed);
  EXPECT_EQ(Var("S"), "90");
}

TEST_F(NetCommandTest, WritesLinesWithCrLfAndWithoutItAfterAmpersand) {
  std::string received;
  {
    TestServer server([&](TestClient& client) { received = client.ReadAll(); });
    // The trailing & leaves GET and 1 without a line end, the next ESCREVE appends fim and CR LF,
    // and a bare ESCREVE sends only CR LF, giving GET 1fim CR LF CR LF.
    ASSERT_FALSE(Run({"CONECTA #3 \"localhost\" " + Port(server), "ESCREVE #3 \"GET \" 1 &",
                      "CHECA a", "ESCREVE #3 \"fim\"", "CHECA b", "ESCREVE #3", "FECHA #3"})
                     .failed);
  }
  EXPECT_EQ(received, "GET 1fim\r\n\r\n");
  EXPECT_EQ(Var("A") + Var("B"), "00");
}

TEST_F(NetCommandTest, WritingToAClosedPeerGivesStatusOneAndDoesNotKillTheProgram) {
  TestServer server([](TestClient&) {});  // closes at once
  ASSERT_FALSE(Run({"CONECTA #1 \"127.0.0.1\" " + Port(server), "LE #1 a"}).failed);
  // The first write may still be taken by the host; later ones fail (without SIGPIPE).
  ASSERT_FALSE(Run({"ESCREVE #1 \"a\"", "ESCREVE #1 \"b\"", "ESCREVE #1 \"c\"", "CHECA s"}).failed);
  EXPECT_EQ(Var("S"), "1");
}

TEST_F(NetCommandTest, ConnectFailuresFollowTheAmpersandAndThePortRules) {
  TestServer server(Sends("ok\r\n"));
  // With & a connection error becomes a status and the script goes on; without it the line fails
  // and prints its message. Port text abc gives status 2, an unknown host or a missing port gives
  // 1.
  const struct {
    std::string line;
    bool fails;
    std::string status;   // after the line, when it does not fail
    std::string message;  // on the screen
  } cases[] = {
      {"CONECTA #1 \"localhost\" \"abc\" &", false, "2", ""},
      {"CONECTA #1 \"localhost\" \"abc\"", true, "9", "Erro na porta TCP/IP"},
      {"CONECTA #1 \"nao-existe.invalid\" 80 &", false, "1", ""},
      {"CONECTA #1 \"nao-existe.invalid\" 80", true, "9", "Erro de conexao"},
      {"CONECTA #1 \"localhost\" &", false, "1", ""},  // port missing
      {"CONECTA #1 \"127.0.0.1\" " + Port(server) + " &", false, "0", ""},
  };
  for (const auto& c : cases) {
    console::ClearScreen();
    // Preset to 9 so a line that leaves the status alone would show it; failing lines are not
    // checked for status.
    state_->check_status = 9;
    EXPECT_EQ(Fails(c.line), c.fails) << c.line;
    if (!c.fails) {
      EXPECT_EQ(state_->check_status, std::stoi(c.status)) << c.line;
    }
    EXPECT_EQ(Screen(), c.message) << c.line;
  }
  // The last case left #1 connected to the server, which still holds its ok line.
  EXPECT_FALSE(Run({"LE #1 a", "FECHA #1"}).failed);
  EXPECT_EQ(Var("A"), "ok");
}

TEST_F(NetCommandTest, TheNetworkTimeoutComesFromTheSettingsAtEachConnection) {
  TestServer server(Sends(""));
  const std::string connect = "CONECTA #1 \"127.0.0.1\" " + Port(server);
  home_->Write("config/oraven/Oraven.ini", "[ORAVEN]\r\nTIMEOUT_REDE=100000\r\n");
  ASSERT_FALSE(Run({connect, "FECHA #1"}).failed);
  EXPECT_EQ(commands::net::NetworkTimeout(), 100000);
  // An unreadable value falls back to 20000 rather than keeping the 100000 read at the previous
  // connection.
  home_->Write("config/oraven/Oraven.ini", "[ORAVEN]\r\nTIMEOUT_REDE=muito\r\n");
  ASSERT_FALSE(Run({connect, "FECHA #1"}).failed);
  EXPECT_EQ(commands::net::NetworkTimeout(), 20000);
}

TEST_F(NetCommandTest, ObservaTellsWhetherAChannelOrTheKeyboardHasSomethingWaiting) {
  WriteC("texto.txt", "linha\r\n");
  std::atomic<bool> send{false};
  TestServer server([&](TestClient& client) {
    // Waits in 10 ms steps until told to send; the loop also stops if Sleep returns false.
    while (!send && client.Sleep(10)) {
    }
    client.Send("chegou\r\n");
    client.WaitForClose();
  });
  ASSERT_FALSE(Run({"ABRE #2 \"texto.txt\"", "OBSERVA #2 f", "CONECTA #1 \"127.0.0.1\" " +
                    Port(server), "OBSERVA #1 a", "OBSERVA #5 c", "OBSERVA teclado t"})
                   .failed);
  send = true;
  // The line arrives after send is set on the server's thread, so OBSERVA is retried up to 100
  // times until B turns 1.
  for (int i = 0; i < 100 && Var("B") != "1"; ++i) ASSERT_FALSE(Run({"OBSERVA #1 b"}).failed);
  console::PushKey('x');
  ASSERT_FALSE(Run({"OBSERVA TECLADO k", "LE #1 l", "FECHA #1", "FECHA #2"}).failed);
  // In order: the file #2, the connection before data, the connection after data, the unopened #5,
  // the empty keyboard and the keyboard holding x.
  EXPECT_EQ(Var("F") + Var("A") + Var("B") + Var("C") + Var("T") + Var("K"), "001001");
  EXPECT_EQ(console::QueuedKeyCount(), 1);  // the key stays queued
  EXPECT_EQ(Var("L"), "chegou");
  EXPECT_TRUE(Fails("OBSERVA #1 a b"));
  EXPECT_TRUE(Fails("OBSERVA"));
}

TEST_F(NetCommandTest, IpTellsBothEndsOfAConnectionAndFailsOnAFile) {
  // Holds the connection open until the script closes it, so both addresses can still be read.
  TestServer server([](TestClient& client) { client.WaitForClose(); });
  WriteC("texto.txt", "x\r\n");
  ASSERT_FALSE(Run({"CONECTA #1 \"127.0.0.1\" " + Port(server), "IP LOCAL #1 a",
                    "IP remoto #1 b"})
                   .failed);
  EXPECT_EQ(Var("A"), "127.0.0.1");
  EXPECT_EQ(Var("B"), "127.0.0.1");
  ASSERT_FALSE(Run({"ABRE #2 \"texto.txt\""}).failed);
  // IP works only on a connection: a file channel, an unopened channel and an unknown keyword all
  // fail the line.
  EXPECT_TRUE(Fails("IP LOCAL #2 a"));
  EXPECT_TRUE(Fails("IP REMOTO #4 a"));
  EXPECT_TRUE(Fails("IP LOCALX #1 a"));
  ASSERT_FALSE(Run({"FECHA #1", "FECHA #2"}).failed);
}

TEST_F(NetCommandTest, ServeWaitsForOneClientAndTalksToIt) {
  const uint16_t port = test_support::OpenSslServer::FreePort();
  std::string answer;
  std::thread client([&] {
    // Up to 500 tries 20 ms apart, about ten seconds, since SERVE only starts listening when the
    // script below reaches it.
    for (int attempt = 0; attempt < 500; ++attempt) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port);
      if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(s, "ola\r\n", 5, 0);
        std::atomic<bool> never{false};
        TestClient peer(s, never);
        answer = peer.ReadUntil("\n");
        ::close(s);
        return;
      }
      ::close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // SERVE #4 waits for the client above and puts it on channel #4; ESCREVE writes eco and then the
  // line read, so the client gets eco ola CR LF.
  const bool failed = Run({"INTERNET INICIA", "SERVE #4 " + std::to_string(port), "LE #4 a",
                           "IP REMOTO #4 r", "ESCREVE #4 \"eco \" a", "FECHA #4",
                           "INTERNET termina"})
                          .failed;
  client.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(Var("A"), "ola");
  EXPECT_EQ(Var("R"), "127.0.0.1");
  EXPECT_EQ(answer, "eco ola\r\n");
}

TEST_F(NetCommandTest, ServeAndInternetRefuseBadOperands) {
  EXPECT_TRUE(Fails("SERVE #1 \"abc\""));
  EXPECT_EQ(Screen(), "Erro na porta TCP/IP");
  EXPECT_TRUE(Fails("SERVE #1"));
  EXPECT_TRUE(Fails("INTERNET COMECA"));
  EXPECT_TRUE(Fails("INTERNET"));
  // A port that something else already listens on.
  TestServer busy([](TestClient&) {});
  console::ClearScreen();
  EXPECT_TRUE(Fails("SERVE #1 " + std::to_string(busy.port())));
  EXPECT_EQ(Screen(), "Erro de conexao");
}

class TlsCommandTest : public NetCommandTest {
 protected:
  // Each TLS test gets an openssl server in the home directory that answers for localhost; with
  // -rev it sends each line back reversed, so abc returns as cba.
  void SetUp() override {
    NetCommandTest::SetUp();
    tls_ = std::make_unique<test_support::OpenSslServer>(home_->Path(""), "localhost",
                                                         std::vector<std::string>{"-rev"});
    ASSERT_TRUE(tls_->ok()) << tls_->Log();
  }
  void TearDown() override {
    tls_.reset();
    // One test points the names at missing files, so the real names are set back here for the
    // tests after it.
    platform::net::SetTlsLibraryNames("libcrypto.so.3", "libssl.so.3");
    NetCommandTest::TearDown();
  }
  std::string TlsPort() { return std::to_string(tls_->port()); }

  std::unique_ptr<test_support::OpenSslServer> tls_;
};

TEST_F(TlsCommandTest, ConectaSslTalksToASelfSignedServerAndFechaEndsTheTlsChoice) {
  TestServer plain(Sends("texto puro\r\n"));
  ASSERT_FALSE(Run({"CONECTA SSL #1 \"localhost\" " + TlsPort(), "ESCREVE #1 \"abc\"", "LE #1 r",
                    "CHECA s"})
                   .failed)
      << tls_->Log();
  EXPECT_EQ(Var("R"), "cba");
  EXPECT_EQ(Var("S"), "0");
  EXPECT_TRUE(commands::TlsChoice());
  // Closing #1 clears the TLS choice that CONECTA SSL left on, so the next CONECTA on #1 talks
  // plain TCP.
  ASSERT_FALSE(Run({"FECHA #1", "CONECTA #1 \"127.0.0.1\" " + Port(plain), "LE #1 p", "FECHA #1"})
                   .failed);
  EXPECT_FALSE(commands::TlsChoice());
  EXPECT_EQ(Var("P"), "texto puro");
}

TEST_F(TlsCommandTest, WritingToATlsPeerThatWentAwayFailsWithoutEndingTheProgram) {
  ASSERT_FALSE(Run({"CONECTA SSL #1 \"localhost\" " + TlsPort(), "ESCREVE #1 \"abc\"", "LE #1 r"})
                   .failed);
  tls_.reset();  // the server process ends: its socket closes, later writes meet a reset
  ASSERT_FALSE(Run({"ESCREVE #1 \"a\"", "ESCREVE #1 \"b\"", "ESCREVE #1 \"c\"", "CHECA s",
                    "LE #1 x", "CHECA t", "FECHA #1"})
                   .failed);
  // The writes and the read after the server ended each give status 1, and the read leaves X
  // empty.
  EXPECT_EQ(Var("S") + Var("T"), "11");
  EXPECT_EQ(Var("X"), "");
}

TEST_F(TlsCommandTest, TheHostNameGoesToTheServerAsSni) {
  // The server refuses any other name than its own.
  ASSERT_FALSE(Run({"CONECTA SSL #1 \"127.0.0.1\" " + TlsPort() + " &", "CHECA s"}).failed);
  EXPECT_EQ(Var("S"), "1");
  ASSERT_FALSE(Run({"CONECTA SSL #1 \"localhost\" " + TlsPort() + " &", "CHECA s", "FECHA #1"})
                   .failed);
  EXPECT_EQ(Var("S"), "0");
}

TEST_F(TlsCommandTest, AtivaSslPutsATlsConnectionToTheLastDestinationOnTheChannel) {
  // A plain CONECTA to the TLS port, then ATIVASSL starts TLS on #2, after which roma comes back
  // as amor.
  ASSERT_FALSE(Run({"CONECTA #2 \"localhost\" " + TlsPort(), "ATIVASSL #2", "ESCREVE #2 \"roma\"",
                    "LE #2 r", "FECHA #2"})
                   .failed);
  EXPECT_EQ(Var("R"), "amor");
  EXPECT_FALSE(Fails("ATIVASSL #7"));  // a closed channel stays closed
  EXPECT_TRUE(Fails("LE #7 x"));
}

TEST_F(TlsCommandTest, WithoutTheLibrariesTlsFailsAndPlainTcpWorks) {
  platform::net::SetTlsLibraryNames("libcrypto-nao-existe.so", "libssl-nao-existe.so");
  TestServer plain([](TestClient& client) {
    client.Send("ainda\r\n");
    client.WaitForClose();
  });
  // The plain connection on #2 is made first and must keep working after CONECTA SSL on #1 fails
  // with status 1.
  ASSERT_FALSE(Run({"CONECTA #2 \"127.0.0.1\" " + Port(plain),
                    "CONECTA SSL #1 \"localhost\" " + TlsPort() + " &", "CHECA s"})
                   .failed);
  EXPECT_EQ(Var("S"), "1");
  // The choice that the failed CONECTA SSL made lasts until a connection channel is closed.
  EXPECT_TRUE(commands::TlsChoice());
  ASSERT_FALSE(Run({"LE #2 p", "FECHA #2"}).failed);
  EXPECT_EQ(Var("P"), "ainda");
  EXPECT_FALSE(commands::TlsChoice());
}

TEST_F(TlsCommandTest, AServerThatNeverSpeaksTlsFailsTheConnectionAfterTwentySeconds) {
  TestServer mute([](TestClient& client) { client.WaitForClose(); });
  ASSERT_FALSE(Run({"CONECTA SSL #1 \"localhost\" " + Port(mute) + " &", "CHECA s"}).failed);
  EXPECT_EQ(Var("S"), "1");
}

TEST_F(NetCommandTest, AConnectionThatIsNeverAcceptedFailsAfterTwentySeconds) {
  // A listener that never accepts, its queue filled by one client, drops further connection
  // requests unanswered.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The key pushed before the waiting CONECTA is still queued after it, as T equal to 1 shows.
  console::PushKey('k');
  ASSERT_FALSE(Run({"CONECTA #1 \"127.0.0.1\" " + std::to_string(ntohs(address.sin_port)) +
                        " &",
                    "CHECA s", "OBSERVA TECLADO t"})
                   .failed);
  ::close(filler);
  ::close(listener);
  EXPECT_EQ(Var("S"), "1");
  EXPECT_EQ(Var("T"), "1");
}

}  // namespace
