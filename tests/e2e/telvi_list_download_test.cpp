// Lists by URL from servers that fail: every failure is told as what it is (not found, server
// error with its code, no connection, a body cut short), the previous good copy of the list
// stays and is still there to load, and no temporary download is left behind. A list given as
// a path or a file:// address that does not exist says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.hpp"
#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/net_servers.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::HttpTestServer;
using test_support::OpenSslServer;
using test_support::SeenRequest;
using test_support::TestClient;
using testing_support::ExpectSaidInOrder;
using testing_support::Keys;
using testing_support::kLeaveGroups;
using testing_support::kOpenList;
using testing_support::LocalHttpServer;
using testing_support::Said;
using testing_support::TvDrive;
using testing_support::W;

const char kGoodCopy[] =
    "#EXTM3U\r\n#EXTINF:-1 group-title=\"Antigo\",Canal Antigo\r\nhttp://canais.exemplo/a\r\n";

// A chunked answer's head and the list in chunks of `size` bytes: `ending` is what follows the
// chunks (the last chunk "0\r\n\r\n" for a whole answer).
std::string Chunked(const std::string& body, size_t size, const std::string& ending) {
  std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  char length[32];
  for (size_t at = 0; at < body.size(); at += size) {
    const std::string chunk = body.substr(at, size);
    std::snprintf(length, sizeof length, "%zx\r\n", chunk.size());
    answer += length + chunk + "\r\n";
  }
  return answer + ending;
}

std::string FiveGroups() {
  std::string m3u = "#EXTM3U\n";
  for (int i = 1; i <= 5; ++i) {
    m3u += "#EXTINF:-1 group-title=\"Grupo " + std::to_string(i) + "\",Canal " + std::to_string(i) +
           "\nhttp://canais.exemplo/" + std::to_string(i) + "\n";
  }
  return m3u;
}

// Runs of one drive share the speech log: a case of a table starts it afresh.
void ForgetSpeech(const TvDrive& drive) {
  std::ofstream(drive.speech_log(), std::ios::trunc);
}

std::string Settings(const std::string& upauto) {
  return W(
      "LSTURL=Lista aberta ao iniciar@\r\nPLAYER=Player externo (* para o player "
      "interno)@*\r\nUPAUTO=Baixar de novo a lista a cada carga|Sim|Não@" +
      upauto +
      "\r\nPORGRUPO=Mostrar os canais por grupo|Sim|Não@1\r\nRIPDIR=Pasta dos downloads "
      "de grupos@c:\\telvi\\downloads\r\n");
}

int TemporaryFiles(const TvDrive& drive) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(drive.C("telvi/listas"))) {
    const std::string name = entry.path().filename().string();
    count += name.ends_with(".tmp") || name.ends_with(".novo") || name.ends_with(".tmp.part");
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
  HttpTestServer cut;
  cut.On("*", [&](TestClient& client, const SeenRequest&) {
    client.Send(HttpTestServer::Answer("200 OK", HttpTestServer::Length(whole.size()),
                                       whole.substr(0, whole.size() / 2)));
  });
  // Chunked answers cut short: inside a chunk (wget takes it for whole), or after a chunk
  // without the last one.
  const std::string in_chunk = Chunked(whole, whole.size(), "");
  HttpTestServer cut_in_chunk;
  cut_in_chunk.On("*", [&](TestClient& client, const SeenRequest&) {
    client.Send(in_chunk.substr(0, in_chunk.size() - whole.size() / 2));
  });
  // A whole chunked answer is fetched again to be checked: that second answer fails.
  HttpTestServer check_fails;
  check_fails.On("*", [&](TestClient& client, const SeenRequest&) {
    client.Send(check_fails.requests().size() % 2 == 1
                    ? Chunked(whole, 40, "0\r\n\r\n")
                    : HttpTestServer::Answer("503 Service Unavailable", "", ""));
  });
  HttpTestServer cut_between_chunks;
  cut_between_chunks.On("*", [&](TestClient& client, const SeenRequest&) {
    client.Send(Chunked(whole.substr(0, whole.size() / 2), 40, ""));
  });
  struct Case {
    std::string source, said;
  } cases[] = {
      {server.Url("/nao-existe.m3u"), "Erro: a lista não foi encontrada no servidor (erro 404)."},
      {server.Url("/falha.m3u"), "Erro: o servidor da lista falhou (erro 500)."},
      // A port that was free a moment ago: nothing listens there.
      {"http://127.0.0.1:" + std::to_string(OpenSslServer::FreePort()) + "/lista.m3u",
       "Erro: não foi possível conectar ao servidor da lista."},
      {cut.Url("/lista.m3u"), "Erro: a lista chegou incompleta."},
      {cut_in_chunk.Url("/lista.m3u"), "Erro: a lista chegou incompleta."},
      {cut_between_chunks.Url("/lista.m3u"), "Erro: a lista chegou incompleta."},
      {check_fails.Url("/lista.m3u"), "Erro: o servidor da lista falhou (erro 503)."},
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
      {"file:///nao/existe.m3u", {"Erro: o arquivo da lista não foi encontrado: /nao/existe.m3u"}},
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

// A server that answers nothing holds the download until Esc: a key typed meanwhile is
// answered "Aguarde." and dropped, Esc stops this download and keeps the previous copy.
TEST_F(TelviListDownload, EscCancelsADownloadThatHangs) {
  HttpTestServer silent;
  silent.On("*", [](TestClient& client, const SeenRequest&) {
    while (client.Sleep(20)) {
    }
  });
  drive_.Write("telvi/lista.tlv", "Remota=" + silent.Url("/lista.m3u") + "\r\n");
  drive_.Write("telvi/listas/Remota.tv", kGoodCopy);
  drive_.Write("telvi/telvi.cfg", Settings("1"));
  const auto run =
      drive_.RunTelvi(Keys({kOpenList,
                            {"wait for: T Baixando lista", "x", "wait for: T Aguarde.", "Esc"},
                            {"Esc", "Esc", "s"}}));
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(run.speech, {"Baixando lista", "Aguarde.", "Download cancelado.",
                                 "A cópia anterior da lista foi mantida.", "Menu listas de canais.",
                                 "Até logo."});
  EXPECT_FALSE(Said(run.speech, "Carregando lista"));
  EXPECT_EQ(drive_.Read("telvi/listas/Remota.tv"), kGoodCopy);
  EXPECT_EQ(TemporaryFiles(drive_), 0);
}

// A chunked answer is fetched again to be checked (wget cannot tell one cut inside a chunk);
// Esc and "s" during that second fetch cancel the download like Esc during the first.
TEST_F(TelviListDownload, EscCancelsTheCheckOfAChunkedList) {
  const std::string whole = FiveGroups();
  HttpTestServer server;
  server.On("*", [&](TestClient& client, const SeenRequest&) {
    if (server.requests().size() == 1) {
      client.Send(Chunked(whole, 40, "0\r\n\r\n"));
      return;
    }
    client.Send(Chunked(whole.substr(0, 40), 40, ""));
    while (client.Sleep(20)) {
    }
  });
  drive_.Write("telvi/lista.tlv", "Remota=" + server.Url("/lista.m3u") + "\r\n");
  drive_.Write("telvi/listas/Remota.tv", kGoodCopy);
  drive_.Write("telvi/telvi.cfg", Settings("1"));
  const auto run = drive_.RunTelvi(
      Keys({kOpenList, {"wait for: T Conferindo a lista.", "Esc", "s"}, {"Esc", "Esc", "s"}}));
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(
      run.speech,
      {"Baixando lista", "Conferindo a lista.", "Deseja parar o download?", "Download cancelado.",
       "A cópia anterior da lista foi mantida.", "Menu listas de canais."});
  EXPECT_FALSE(Said(run.speech, "Carregando lista"));
  EXPECT_EQ(drive_.Read("telvi/listas/Remota.tv"), kGoodCopy);
  EXPECT_EQ(TemporaryFiles(drive_), 0);
}

// A whole chunked answer (any chunk size, the last chunk at the end) replaces the copy.
TEST_F(TelviListDownload, AWholeChunkedListReplacesTheCopy) {
  const std::string whole = FiveGroups();
  for (const size_t size : {size_t{7}, whole.size()}) {
    SCOPED_TRACE(size);
    HttpTestServer chunked;
    chunked.On("*", [&](TestClient& client, const SeenRequest&) {
      client.Send(Chunked(whole, size, "0\r\n\r\n"));
    });
    ForgetSpeech(drive_);
    drive_.Write("telvi/lista.tlv", "Remota=" + chunked.Url("/lista.m3u") + "\r\n");
    drive_.Write("telvi/listas/Remota.tv", kGoodCopy);
    drive_.Write("telvi/telvi.cfg", Settings("1"));
    const auto run = drive_.RunTelvi(Keys({kOpenList, kLeaveGroups}));
    EXPECT_FALSE(run.timed_out);
    ExpectSaidInOrder(run.speech, {"Baixando lista", "Carregando lista", "5", "grupos."});
    const std::string copy = drive_.Read("telvi/listas/Remota.tv");
    EXPECT_NE(copy.find("Canal 5"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("Canal Antigo"), std::string::npos) << copy;
    EXPECT_EQ(TemporaryFiles(drive_), 0);
  }
}

// A download that takes a while says how far it got, at least every 5 seconds.
TEST_F(TelviListDownload, ASlowDownloadSpeaksItsProgress) {
  const std::string whole = FiveGroups();
  HttpTestServer slow;
  slow.On("*", [&](TestClient& client, const SeenRequest&) {
    client.Send(HttpTestServer::Answer("200 OK", HttpTestServer::Length(whole.size()), ""));
    const size_t piece = whole.size() / 10 + 1;
    for (size_t at = 0; at < whole.size(); at += piece) {
      if (!client.Send(whole.substr(at, piece)) || !client.Sleep(800)) return;
    }
  });
  drive_.Write("telvi/lista.tlv", "Remota=" + slow.Url("/lista.m3u") + "\r\n");
  drive_.Write("telvi/telvi.cfg", Settings("1"));
  const auto run = drive_.RunTelvi(Keys({kOpenList, kLeaveGroups}));
  EXPECT_FALSE(run.timed_out);
  bool progress = false;
  for (const std::string& said : testing_support::SpokenTexts(run.speech)) {
    progress |= said.starts_with("Ainda baixando a lista, ") && said.ends_with("%");
  }
  EXPECT_TRUE(progress);
  ExpectSaidInOrder(run.speech, {"Baixando lista", "Carregando lista", "5", "grupos."});
}

// telvi waits for its own wget only: another program called wget.exe, running all along,
// does not hold the list.
TEST_F(TelviListDownload, WaitsForItsOwnDownloadOnly) {
  const fs::path other = drive_.root() / "outro" / "wget.exe";
  fs::create_directories(other.parent_path());
  fs::copy_file("/bin/sleep", other);
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    execl(other.c_str(), "wget.exe", "600", static_cast<char*>(nullptr));
    _exit(127);
  }
  LocalHttpServer server;
  server.Serve("/lista.m3u", FiveGroups(), "audio/x-mpegurl");
  drive_.Write("telvi/lista.tlv", "Remota=" + server.Url("/lista.m3u") + "\r\n");
  drive_.Write("telvi/telvi.cfg", Settings("1"));
  const auto run = drive_.RunTelvi(Keys({kOpenList, kLeaveGroups}));
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(run.speech,
                    {"Baixando lista", "Carregando lista", "5", "grupos.", "Até logo."});
  EXPECT_FALSE(Said(run.speech, "Ainda baixando a lista"));
}

// Without the setup's programs, each message names the one that is missing.
TEST_F(TelviListDownload, MissingProgramsAreNamed) {
  LocalHttpServer server;
  server.Serve("/lista.m3u", FiveGroups(), "audio/x-mpegurl");
  fs::remove(drive_.C("telvi/wget.exe"));
  fs::remove(drive_.C("telvi/tlvrip"));
  fs::remove(drive_.C("telvi/mplayer/mplayer.exe"));
  drive_.Write("lista.m3u", FiveGroups());
  drive_.Write("telvi/lista.tlv",
               "Remota=" + server.Url("/lista.m3u") + "\r\nLocal=c:\\lista.m3u\r\n");
  drive_.Write("telvi/telvi.cfg",
               W("PLAYER=Player externo (* para o player interno)@c:\\telvi\\mplayer\\mplayer."
                 "exe\r\nUPAUTO=Baixar de novo a lista a cada carga|Sim|Não@1\r\n"));
  const auto run = drive_.RunTelvi(Keys(
      {kOpenList, {"Down", "Enter", "d", "Enter", "Enter"}, {"Esc", "Esc", "Esc", "Esc", "s"}}));
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(
      run.speech,
      {"Erro: falta o programa c:\\telvi\\wget.exe, que baixa as listas. Instale o telvi de novo.",
       "Carregando lista",
       "Erro: falta o programa c:\\telvi\\tlvrip, que baixa os grupos. Instale "
       "o telvi de novo.",
       "Erro: não foi possível iniciar o player c:\\telvi\\mplayer\\mplayer.exe",
       "Confira o player nas configurações, ou use * para o player interno."});
}

// Ending telvi with SIGTERM during a list download ends its wget too (the server sees the
// connection close); the half-written download is cleared at the next start.
TEST_F(TelviListDownload, EndingTelviEndsItsDownload) {
  std::atomic<bool> closed{false};
  HttpTestServer silent;
  // The answer never comes; ReadAll returns when wget closes the connection (or at the end).
  silent.On("*", [&](TestClient& client, const SeenRequest&) {
    client.ReadAll();
    closed = true;
  });
  drive_.Write("telvi/lista.tlv", "Remota=" + silent.Url("/lista.m3u") + "\r\n");
  drive_.Write("telvi/telvi.cfg", Settings("1"));
  const std::string keys_file = (drive_.root() / "sinal.keys").string();
  {
    std::ofstream keys(keys_file);
    for (const std::string& key : kOpenList) keys << key << "\n";
    keys << "wait: 600000\nEsc\n";
  }
  std::vector<std::string> env = drive_.Environment(keys_file);
  const pid_t telvi = fork();
  if (telvi == 0) {
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (chdir(drive_.root().c_str()) != 0) _exit(126);
    execle(ORAVEN_TELVI, ORAVEN_TELVI, static_cast<char*>(nullptr), envp.data());
    _exit(127);
  }
  ASSERT_TRUE(drive_.WaitForSpeech("Baixando lista", std::chrono::seconds(60)));
  while (silent.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(telvi, SIGTERM);
  int status = 0;
  waitpid(telvi, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(closed) << "wget outlived telvi";
  drive_.RunTelvi({"Esc", "s"});
  EXPECT_EQ(TemporaryFiles(drive_), 0);
}

// Half-written downloads from an earlier run are cleared when telvi starts.
TEST_F(TelviListDownload, StaleDownloadsAreRemovedAtStart) {
  drive_.Write("telvi/listas/01_01_2026-10_00_00.tmp", "#EXTM3U\n#EXTINF:-1,meio");
  drive_.Write("telvi/listas/01_01_2026-10_00_00-registro.tmp", "Connecting");
  drive_.Write("telvi/listas/01_01_2026-11_00_00.tmp.part", "#EXTM3U\n#EXTINF:-1,meio");
  drive_.Write("telvi/listas/Guardada.tv", kGoodCopy);
  drive_.Write("telvi/listas/Guardada.tv.part", "nada a ver com a lista");
  const auto run = drive_.RunTelvi({"Esc", "s"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(TemporaryFiles(drive_), 0);
  EXPECT_EQ(drive_.Read("telvi/listas/Guardada.tv"), kGoodCopy);
  EXPECT_TRUE(drive_.Exists("telvi/listas/Guardada.tv.part"));
}

}  // namespace
