// Lists by URL from servers that fail: every failure is told as what it is (not found, server
// error with its code, no connection, a body cut short), the previous good copy of the list
// stays and is still there to load, and no temporary download is left behind. A list given as
// a path or a file:// address that does not exist says so.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ExpectSaidInOrder;
using testing_support::Keys;
using testing_support::kLeaveGroups;
using testing_support::kOpenList;
using testing_support::LocalHttpServer;
using testing_support::Said;
using testing_support::TvDrive;
using testing_support::W;

// A server on 127.0.0.1 whose every connection is answered by `answer` (given the socket once
// the request head has come), each on its own thread; `stopping()` tells a handler that holds
// its connection open to let go.
class ScriptedServer {
 public:
  using Answer = std::function<void(int client, const ScriptedServer& server)>;
  explicit ScriptedServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("ScriptedServer: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~ScriptedServer() {
    stopping_ = true;
    acceptor_.join();
    for (std::thread& worker : workers_) worker.join();
    ::close(listener_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  bool stopping() const { return stopping_; }
  int connections() const { return connections_; }

  static void Send(int client, const std::string& bytes) {
    ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections_;
      workers_.emplace_back([this, client] {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos && !stopping_) {
          pollfd q{client, POLLIN, 0};
          if (::poll(&q, 1, 100) <= 0) continue;
          const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
          if (got <= 0) break;
          head.append(buffer, static_cast<size_t>(got));
        }
        if (!stopping_) answer_(client, *this);
        ::close(client);
      });
    }
  }

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

const char kGoodCopy[] =
    "#EXTM3U\r\n#EXTINF:-1 group-title=\"Antigo\",Canal Antigo\r\nhttp://canais.exemplo/a\r\n";

std::string FiveGroups() {
  std::string m3u = "#EXTM3U\n";
  for (int i = 1; i <= 5; ++i) {
    m3u += "#EXTINF:-1 group-title=\"Grupo " + std::to_string(i) + "\",Canal " +
           std::to_string(i) + "\nhttp://canais.exemplo/" + std::to_string(i) + "\n";
  }
  return m3u;
}

// Runs of one drive share the speech log: a case of a table starts it afresh.
void ForgetSpeech(const TvDrive& drive) {
  std::ofstream(drive.speech_log(), std::ios::trunc);
}

std::string Settings(const std::string& upauto) {
  return W("LSTURL=Lista aberta ao iniciar@\r\nPLAYER=Player externo (* para o player "
           "interno)@*\r\nUPAUTO=Baixar de novo a lista a cada carga|Sim|Não@" +
           upauto +
           "\r\nPORGRUPO=Mostrar os canais por grupo|Sim|Não@1\r\nRIPDIR=Pasta dos downloads "
           "de grupos@c:\\telvi\\downloads\r\n");
}

int TemporaryFiles(const TvDrive& drive) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(drive.C("telvi/listas"))) {
    count += entry.path().extension() == ".tmp" || entry.path().extension() == ".novo";
  }
  return count;
}

class TelviListDownload : public testing::Test {
 protected:
  // Loads the list "Remota" from `source` with a good copy already there, then (UPAUTO 0)
  // loads that copy again.
  std::vector<std::string> LoadOver(const std::string& source) {
    ForgetSpeech(drive_);
    drive_.Write("telvi/lista.tlv", "Remota=" + source + "\r\n");
    drive_.Write("telvi/listas/Remota.tv", kGoodCopy);
    drive_.Write("telvi/telvi.cfg", Settings("1"));
    const auto run = drive_.RunTelvi(Keys({kOpenList, {"Esc", "Esc", "s"}}));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(drive_.Read("telvi/listas/Remota.tv"), kGoodCopy);
    EXPECT_EQ(TemporaryFiles(drive_), 0);
    drive_.Write("telvi/telvi.cfg", Settings("0"));
    const std::vector<std::string> said = drive_.Speech();
    ForgetSpeech(drive_);
    const auto again = drive_.RunTelvi(Keys({kOpenList, kLeaveGroups}));
    EXPECT_TRUE(Said(again.speech, "Canal Antigo") || Said(again.speech, "Antigo"))
        << "the good copy no longer loads";
    return said;
  }
  TvDrive drive_;
};

TEST_F(TelviListDownload, EachFailureIsToldAndTheGoodCopyStays) {
  LocalHttpServer server;
  server.Serve("/nao-existe.m3u", "", "text/plain", 404);
  server.Serve("/falha.m3u", "erro interno", "text/plain", 500);
  server.Serve("/vazia.m3u", "", "audio/x-mpegurl");
  const std::string whole = FiveGroups();
  ScriptedServer cut([&](int client, const ScriptedServer&) {
    ScriptedServer::Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " +
                                     std::to_string(whole.size()) + "\r\n\r\n" +
                                     whole.substr(0, whole.size() / 2));
  });
  struct Case {
    std::string source, said;
  } cases[] = {
      {server.Url("/nao-existe.m3u"), "Erro: a lista não foi encontrada no servidor (erro 404)."},
      {server.Url("/falha.m3u"), "Erro: o servidor da lista falhou (erro 500)."},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/lista.m3u",
       "Erro: não foi possível conectar ao servidor da lista."},
      {cut.Url("/lista.m3u"), "Erro: a lista chegou incompleta."},
      {server.Url("/vazia.m3u"), "Erro: a lista veio vazia."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto said = LoadOver(c.source);
    ExpectSaidInOrder(said, {"Baixando lista", c.said, "A cópia anterior da lista foi mantida.",
                             "Menu listas de canais."});
    EXPECT_FALSE(Said(said, "Carregando lista"));
  }
}

// A path or file:// address that names no file says which file is missing; an existing
// file:// list loads like a path.
TEST_F(TelviListDownload, MissingLocalFilesAreNamed) {
  const std::string host_path = drive_.C("existe.m3u").string();
  drive_.Write("existe.m3u", FiveGroups());
  struct Case {
    std::string source;
    std::vector<std::string> said;
  } cases[] = {
      {"c:\\nao\\existe.m3u",
       {"Erro: o arquivo da lista não foi encontrado: c:\\nao\\existe.m3u",
        "A cópia anterior da lista foi mantida."}},
      {"file:///nao/existe.m3u",
       {"Erro: o arquivo da lista não foi encontrado: /nao/existe.m3u"}},
      {"file://" + host_path, {"Carregando lista", "5", "grupos."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ForgetSpeech(drive_);
    drive_.Write("telvi/lista.tlv", "Remota=" + c.source + "\r\n");
    drive_.Write("telvi/listas/Remota.tv", kGoodCopy);
    drive_.Write("telvi/telvi.cfg", Settings("1"));
    const auto run = drive_.RunTelvi(Keys({kOpenList, {"Esc", "Esc", "Esc", "s"}}));
    EXPECT_FALSE(run.timed_out);
    ExpectSaidInOrder(run.speech, c.said);
    EXPECT_FALSE(Said(run.speech, "Erro: não foi possível baixar esta lista."));
  }
}

// An address that wget would read as an option, or as two arguments, is not handed to it.
TEST_F(TelviListDownload, RefusesAddressesThatWouldBeOptions) {
  LocalHttpServer server;
  server.Serve("/lista.m3u", FiveGroups(), "audio/x-mpegurl");
  drive_.Write("telvi/lista.tlv",
               "Remota=" + server.Url("/lista.m3u") + " --output-document=/tmp/x\r\n");
  drive_.Write("telvi/telvi.cfg", Settings("1"));
  const auto run = drive_.RunTelvi(Keys({kOpenList, {"Esc", "Esc", "s"}}));
  ExpectSaidInOrder(run.speech, {"Erro: o endereço da lista foi recusado: ele tem espaços.",
                                 "Menu listas de canais."});
  EXPECT_TRUE(server.Requests().empty());
}

// Half-written downloads from an earlier run are cleared when telvi starts.
TEST_F(TelviListDownload, StaleDownloadsAreRemovedAtStart) {
  drive_.Write("telvi/listas/01_01_2026-10_00_00.tmp", "#EXTM3U\n#EXTINF:-1,meio");
  drive_.Write("telvi/listas/01_01_2026-10_00_00-registro.tmp", "Connecting");
  drive_.Write("telvi/listas/Guardada.tv", kGoodCopy);
  const auto run = drive_.RunTelvi({"Esc", "s"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(TemporaryFiles(drive_), 0);
  EXPECT_EQ(drive_.Read("telvi/listas/Guardada.tv"), kGoodCopy);
}

}  // namespace
