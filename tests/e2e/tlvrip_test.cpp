// tlvrip on its own: started as telvi starts it, with missing parameters, against lists whose
// names try to leave the series folder, and against servers that fail in every way a user
// meets; what it says of each file and what it leaves on disk. Downloads come from local HTTP
// servers.
#include <gtest/gtest.h>

#include <filesystem>

#include "build_paths.hpp"
#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/net_servers.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::ExpectSaidInOrder;
using testing_support::LocalHttpServer;
using testing_support::TvDrive;
namespace fs = std::filesystem;

struct SilentStart {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const SilentStart& start, std::ostream* out) {
  *out << start.name;
}

class TlvripSilentStart : public testing::TestWithParam<SilentStart> {};

// Without a folder, a list or a list path the program ends at once without a word: not even
// the closing "Fim do script".
TEST_P(TlvripSilentStart, EndsWithoutSpeaking) {
  TvDrive drive;
  const auto run = drive.RunTlvrip(GetParam().args);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(testing_support::SpokenTexts(run.speech).empty()) << run.speech.front();
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, TlvripSilentStart,
    testing::Values(SilentStart{"none", {}}, SilentStart{"no_list", {"-", "-d=c:\\telvi"}},
                    SilentStart{"no_folder", {"-", "-l=c:\\telvi\\x.txt"}},
                    SilentStart{"empty_list_path", {"-", "-d=c:\\telvi", "-l="}}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes no text tool would keep: every byte value, CR LF pairs and Ctrl-Z among them.
std::string Binary(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 256) & 0xFF);
  return bytes;
}

// Every regular file under `folder`, as paths relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files.push_back(fs::relative(entry.path(), folder).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class TlvripDownloads : public testing::Test {
 protected:
  void SetUp() override {
    server_.Serve("/um.mp4", Binary(70000, 1), "video/mp4");
    server_.Serve("/dois.mp4", Binary(5000, 2), "video/mp4");
  }
  LocalHttpServer server_;
  TvDrive drive_;
};

// As telvi starts it: a folder named after the list inside the destination, every pair of
// lines downloaded into it byte for byte, each announced; an odd last line is ignored; a
// download that fails is not reported and the next one follows.
TEST_F(TlvripDownloads, SavesEachEntryInAFolderNamedAfterTheList) {
  drive_.Write("downloads/Filmes.txt", "FILME UM.mp4\r\n" + server_.Url("/um.mp4") +
                                           "\r\nFALTA.mp4\r\n" + server_.Url("/falta.mp4") +
                                           "\r\nFILME DOIS.mp4\r\n" + server_.Url("/dois.mp4") +
                                           "\r\nSOBRA.mp4\r\n");
  const auto run = drive_.RunTlvrip({"-", "-d=c:\\downloads", "-l=c:\\downloads\\Filmes.txt"});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  ExpectSaidInOrder(run.speech, {"Baixando FILME UM.mp4", "Baixando FALTA.mp4",
                                 "Baixando FILME DOIS.mp4", "Pronto!"});
  EXPECT_FALSE(testing_support::Said(run.speech, "Baixando SOBRA.mp4"));
  EXPECT_FALSE(testing_support::Said(run.speech, "Fim do script"));
  EXPECT_EQ(drive_.Read("downloads/Filmes/FILME UM.mp4"), Binary(70000, 1));
  EXPECT_EQ(drive_.Read("downloads/Filmes/FILME DOIS.mp4"), Binary(5000, 2));
  EXPECT_FALSE(drive_.Exists("downloads/Filmes/SOBRA.mp4"));
}

// A list whose names (and own name) try to reach other folders: everything lands inside the
// series folder, under names made safe.
TEST_F(TlvripDownloads, NeverWritesOutsideTheSeriesFolder) {
  const std::string url = server_.Url("/dois.mp4");
  std::string list;
  for (const char* name : {"..\\..\\fora1.mp4", "../fora2.mp4", "c:\\fora3.mp4", "/tmp/fora4.mp4",
                           "..", "sub\\pasta\\fora5.mp4",
                           "a\x01\x1b"
                           "b.mp4"}) {
    list += std::string(name) + "\r\n" + url + "\r\n";
  }
  drive_.Write("downloads/lista/x.txt", list);
  drive_.Write("downloads/..txt", list);
  const auto before = FilesUnder(drive_.root());
  for (const char* list_path : {"-l=c:\\downloads\\lista\\x.txt", "-l=c:\\downloads\\..txt"}) {
    const auto run = drive_.RunTlvrip({"-", "-d=c:\\downloads", list_path});
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(testing_support::Said(run.speech, "Pronto!")) << list_path;
  }
  int downloaded = 0;
  for (const std::string& file : FilesUnder(drive_.root())) {
    if (std::find(before.begin(), before.end(), file) != before.end()) continue;
    if (file == "speech.txt" || file == "keys.txt" || file == "stderr.txt" ||
        file == "screen.txt") {
      continue;
    }
    ++downloaded;
    const fs::path path(file);
    // c/downloads/SERIES/NAME: one folder level below the destination, never deeper.
    EXPECT_EQ(std::distance(path.begin(), path.end()), 4) << file;
    EXPECT_EQ(file.rfind("c/downloads/", 0), 0u) << file;
    EXPECT_NE(path.parent_path().filename().string().front(), '.') << file;
    EXPECT_EQ(drive_.Read(file.substr(2)), Binary(5000, 2)) << file;
  }
  EXPECT_EQ(downloaded, 14);
}

// --- what tlvrip says of each file --------------------------------------------------------

using test_support::HttpTestServer;
using test_support::SeenRequest;
using test_support::TestClient;

// A port on 127.0.0.1 where nothing listens.
std::string RefusingUrl() {
  return "http://127.0.0.1:" + std::to_string(test_support::OpenSslServer::FreePort()) + "/x.mp4";
}

struct FileOutcome {
  const char* name;
  // How the server answers /video.mp4 (nullptr: the address below is used as it is).
  void (*answer)(TestClient&, const SeenRequest&);
  const char* address;  // when `answer` is nullptr; "" for a port where nothing listens
  const char* said;     // what tlvrip says of the file after "Baixando VIDEO.mp4" (or instead)
  bool whole;
};

void PrintTo(const FileOutcome& outcome, std::ostream* out) {
  *out << outcome.name;
}

const std::string kVideo = Binary(9000, 7);

class TlvripFileOutcome : public testing::TestWithParam<FileOutcome> {};

// One entry per run: the file's own message, and the count of whole files at the end.
TEST_P(TlvripFileOutcome, SaysWhatBecameOfTheFile) {
  const FileOutcome& c = GetParam();
  HttpTestServer server;
  if (c.answer) server.On("/video.mp4", c.answer);
  const std::string url = c.answer     ? server.Url("/video.mp4")
                          : *c.address ? std::string(c.address)
                                       : RefusingUrl();
  TvDrive drive;
  drive.Write("downloads/Serie.txt", "VIDEO.mp4\r\n" + url + "\r\n");
  const auto run = drive.RunTlvrip({"-", "-d=c:\\downloads", "-l=c:\\downloads\\Serie.txt"});
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(
      run.speech,
      {c.said, "Pronto!", std::string("Arquivos completos: ") + (c.whole ? "1" : "0") + " de 1."});
  EXPECT_FALSE(testing_support::Said(run.speech, "Fim do script"));
  EXPECT_EQ(run.stderr_text.find("Erro de execu"), std::string::npos) << run.stderr_text;
  if (c.whole) {
    EXPECT_EQ(drive.Read("downloads/Serie/VIDEO.mp4"), kVideo);
  } else {
    EXPECT_FALSE(drive.Exists("downloads/Serie/VIDEO.mp4"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TlvripFileOutcome,
    testing::Values(
        FileOutcome{"whole",
                    [](TestClient& client, const SeenRequest&) {
                      client.Send(HttpTestServer::Answer(
                          "200 OK", HttpTestServer::Length(kVideo.size()), kVideo));
                    },
                    nullptr, "Baixando VIDEO.mp4", true},
        FileOutcome{"not_found",
                    [](TestClient& client, const SeenRequest&) {
                      client.Send(HttpTestServer::Answer("404 Not Found", "", ""));
                    },
                    nullptr,
                    "VIDEO.mp4 n\u00e3o foi baixado: o arquivo n\u00e3o existe no servidor "
                    "(erro 404).",
                    false},
        FileOutcome{"server_error",
                    [](TestClient& client, const SeenRequest&) {
                      client.Send(HttpTestServer::Answer("500 Internal Server Error",
                                                         HttpTestServer::Length(5), "falha"));
                    },
                    nullptr, "VIDEO.mp4 n\u00e3o foi baixado: erro do servidor (500).", false},
        FileOutcome{"bad_gateway",
                    [](TestClient& client, const SeenRequest&) {
                      client.Send(HttpTestServer::Answer("502 Bad Gateway", "", ""));
                    },
                    nullptr, "VIDEO.mp4 n\u00e3o foi baixado: erro do servidor (502).", false},
        FileOutcome{"forbidden",
                    [](TestClient& client, const SeenRequest&) {
                      client.Send(HttpTestServer::Answer("403 Forbidden", "", ""));
                    },
                    nullptr,
                    "VIDEO.mp4 n\u00e3o foi baixado: o servidor respondeu com o c\u00f3digo 403.",
                    false},
        FileOutcome{"no_answer", [](TestClient& client, const SeenRequest&) { (void)client; },
                    nullptr, "VIDEO.mp4 n\u00e3o foi baixado: o servidor n\u00e3o respondeu.",
                    false},
        FileOutcome{"cut_short",
                    [](TestClient& client, const SeenRequest&) {
                      client.Send(HttpTestServer::Answer(
                          "200 OK", HttpTestServer::Length(kVideo.size()), kVideo.substr(0, 4000)));
                    },
                    nullptr,
                    "VIDEO.mp4 ficou incompleto; o pr\u00f3ximo download continua de onde parou.",
                    false},
        FileOutcome{"refused", nullptr, "",
                    "VIDEO.mp4 n\u00e3o foi baixado: n\u00e3o foi poss\u00edvel conectar ao "
                    "servidor.",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// Addresses that could smuggle options or headers, or that are no web address, are refused
// before anything is asked of any server; the next entry still comes.
TEST(TlvripAddresses, RefusesWhatIsNoPlainWebAddress) {
  LocalHttpServer server;
  server.Serve("/bom.mp4", Binary(3000, 3), "video/mp4");
  const std::string port = server.Url("");
  TvDrive drive;
  std::string list;
  const std::vector<std::string> refused = {"-" + server.Url("/x.mp4"),
                                            "--output=/tmp/x",
                                            server.Url("/a b.mp4"),
                                            server.Url("/a\tb.mp4"),
                                            server.Url("/a\x7f"
                                                       "b.mp4"),
                                            "ftp://127.0.0.1/x.mp4",
                                            "file:///etc/passwd",
                                            ""};
  for (size_t i = 0; i < refused.size(); ++i) {
    list += "RUIM" + std::to_string(i) + ".mp4\r\n" + refused[i] + "\r\n";
  }
  list += "BOM.mp4\r\n" + server.Url("/bom.mp4") + "\r\n";
  drive.Write("downloads/Serie.txt", list);
  const auto run = drive.RunTlvrip({"-", "-d=c:\\downloads", "-l=c:\\downloads\\Serie.txt"});
  EXPECT_FALSE(run.timed_out);
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_TRUE(testing_support::Said(
        run.speech,
        "Endere\u00e7o inv\u00e1lido: RUIM" + std::to_string(i) + ".mp4 n\u00e3o foi baixado."))
        << refused[i];
  }
  ExpectSaidInOrder(run.speech, {"Baixando BOM.mp4", "Pronto!", "Arquivos completos: 1 de 9."});
  EXPECT_EQ(server.Requests(), std::vector<std::string>{"GET /bom.mp4 HTTP/1.0"});
  EXPECT_EQ(drive.Read("downloads/Serie/BOM.mp4"), Binary(3000, 3));
}

// Entries with the same name (also in other capitals) each get a file of their own, numbered
// before the extension; a later entry named like a numbered one is numbered again.
TEST(TlvripNames, RepeatedNamesGetFilesOfTheirOwn) {
  LocalHttpServer server;
  const char* const names[] = {"EPISODIO.mp4",     "episodio.mp4", "EPISODIO.mp4",
                               "EPISODIO (2).mp4", "SEM EXTENSAO", "SEM EXTENSAO"};
  const char* const files[] = {"EPISODIO.mp4",         "episodio (2).mp4", "EPISODIO (3).mp4",
                               "EPISODIO (2) (2).mp4", "SEM EXTENSAO",     "SEM EXTENSAO (2)"};
  std::string list;
  for (unsigned i = 0; i < std::size(names); ++i) {
    const std::string path = "/v" + std::to_string(i);
    server.Serve(path, Binary(2000 + i, i), "video/mp4");
    list += std::string(names[i]) + "\r\n" + server.Url(path) + "\r\n";
  }
  TvDrive drive;
  drive.Write("downloads/Serie.txt", list);
  const auto run = drive.RunTlvrip({"-", "-d=c:\\downloads", "-l=c:\\downloads\\Serie.txt"});
  EXPECT_FALSE(run.timed_out);
  std::vector<std::string> said;
  for (const char* file : files) said.push_back(std::string("Baixando ") + file);
  said.push_back("Arquivos completos: 6 de 6.");
  ExpectSaidInOrder(run.speech, said);
  for (unsigned i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(drive.Read(std::string("downloads/Serie/") + files[i]), Binary(2000 + i, i))
        << files[i];
  }
  EXPECT_EQ(FilesUnder(drive.C("downloads/Serie")).size(), std::size(files));
}

// A file that is already whole: the server answers the resume request with 416 and the file's
// size; that counts as whole and the file stays as it was.
TEST(TlvripNames, AFileAlreadyWholeCountsAsWhole) {
  HttpTestServer server;
  server.On("/video.mp4", [](TestClient& client, const SeenRequest& request) {
    if (request.Header("Range") == "<none>") {
      client.Send(HttpTestServer::Answer("200 OK", HttpTestServer::Length(kVideo.size()), kVideo));
      return;
    }
    client.Send(HttpTestServer::Answer(
        "416 Range Not Satisfiable",
        "Content-Range: bytes */" + std::to_string(kVideo.size()) + "\r\n", ""));
  });
  TvDrive drive;
  drive.Write("downloads/Serie.txt", "VIDEO.mp4\r\n" + server.Url("/video.mp4") + "\r\n");
  drive.Write("downloads/Serie/VIDEO.mp4", kVideo);
  const auto run = drive.RunTlvrip({"-", "-d=c:\\downloads", "-l=c:\\downloads\\Serie.txt"});
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(run.speech, {"Baixando VIDEO.mp4", "Arquivos completos: 1 de 1."});
  EXPECT_EQ(drive.Read("downloads/Serie/VIDEO.mp4"), kVideo);
}

struct ListBytes {
  const char* name;
  std::string name_line;
};

void PrintTo(const ListBytes& list, std::ostream* out) {
  *out << list.name;
}

class TlvripListEncoding : public testing::TestWithParam<ListBytes> {};

// The list may come in UTF-8 (with or without a byte order mark) or in Windows-1252: the name
// is heard and saved as it was meant either way.
TEST_P(TlvripListEncoding, NamesAreReadAsTheyWereMeant) {
  LocalHttpServer server;
  server.Serve("/v.mp4", Binary(1500, 5), "video/mp4");
  TvDrive drive;
  drive.Write("downloads/S\u00e9rie.txt",
              GetParam().name_line + "\r\n" + server.Url("/v.mp4") + "\r\n");
  const auto run = drive.RunTlvrip({"-", "-d=c:\\downloads", "-l=c:\\downloads\\S\u00e9rie.txt"});
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(run.speech,
                    {"Baixando EPIS\u00d3DIO \u2013 1.mp4", "Arquivos completos: 1 de 1."});
  EXPECT_EQ(drive.Read("downloads/S\u00e9rie/EPIS\u00d3DIO \u2013 1.mp4"), Binary(1500, 5));
}

INSTANTIATE_TEST_SUITE_P(Encodings, TlvripListEncoding,
                         testing::Values(ListBytes{"utf8", "EPIS\u00d3DIO \u2013 1.mp4"},
                                         ListBytes{"utf8_with_mark",
                                                   "\xEF\xBB\xBF"
                                                   "EPIS\u00d3DIO \u2013 1.mp4"},
                                         ListBytes{"windows_1252",
                                                   "EPIS\xD3"
                                                   "DIO \x96 1.mp4"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The download folder: made with every folder above it that is missing; a file in its place,
// or a list that is not there, is said in Portuguese and nothing is downloaded.
TEST(TlvripFolders, MakesAMissingFolderAndSaysWhatCannotBeUsed) {
  LocalHttpServer server;
  server.Serve("/v.mp4", Binary(1200, 9), "video/mp4");
  TvDrive drive;
  drive.Write("listas/Filmes.txt", "UM.mp4\r\n" + server.Url("/v.mp4") + "\r\n");
  drive.Write("ocupado", "um arquivo");

  auto run = drive.RunTlvrip({"-", "-d=c:\\novos\\de hoje\\aqui\\", "-l=c:\\listas\\Filmes.txt"});
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(run.speech, {"Baixando UM.mp4", "Pronto!", "Arquivos completos: 1 de 1."});
  EXPECT_EQ(drive.Read("novos/de hoje/aqui/Filmes/UM.mp4"), Binary(1200, 9));

  const struct {
    std::vector<std::string> args;
    std::string said;
  } refusals[] = {
      {{"-", "-d=c:\\ocupado", "-l=c:\\listas\\Filmes.txt"},
       "N\u00e3o foi poss\u00edvel criar a pasta de downloads c:\\ocupado."},
      {{"-", "-d=c:\\ocupado\\dentro", "-l=c:\\listas\\Filmes.txt"},
       "N\u00e3o foi poss\u00edvel criar a pasta de downloads c:\\ocupado\\dentro."},
      {{"-", "-d=c:\\downloads", "-l=c:\\listas\\Nada.txt"},
       "A lista de downloads c:\\listas\\Nada.txt n\u00e3o foi encontrada."},
  };
  for (const auto& refusal : refusals) {
    std::filesystem::remove(drive.speech_log());
    run = drive.RunTlvrip(refusal.args);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(testing_support::SpokenTexts(run.speech), std::vector<std::string>{refusal.said});
    EXPECT_EQ(run.stderr_text.find("Erro de execu"), std::string::npos) << run.stderr_text;
  }
  EXPECT_EQ(drive.Read("ocupado"), "um arquivo");
  EXPECT_EQ(server.Requests().size(), 1u);
}

struct Stall {
  const char* name;
  void (*answer)(TestClient&, const SeenRequest&);
};

void PrintTo(const Stall& stall, std::ostream* out) {
  *out << stall.name;
}

class TlvripEscape : public testing::TestWithParam<Stall> {};

// A server that stops answering (before its head, or in the middle of the body) does not hold
// the group: Esc and "s" stop the download at once, the file is not left under its own name,
// and the entries after it are not asked for. Esc is pressed once the download is announced,
// as a user who hears it would.
TEST_P(TlvripEscape, StopsTheWholeGroup) {
  HttpTestServer server;
  server.On("/lento.mp4", GetParam().answer);
  server.On("/depois.mp4", [](TestClient& client, const SeenRequest&) {
    client.Send(HttpTestServer::Answer("200 OK", HttpTestServer::Length(kVideo.size()), kVideo));
  });
  TvDrive drive;
  drive.Write("downloads/Serie.txt", "LENTO.mp4\r\n" + server.Url("/lento.mp4") +
                                         "\r\nDEPOIS.mp4\r\n" + server.Url("/depois.mp4") + "\r\n");
  const auto run = drive.Run(ORAVEN_TLVRIP, {"wait for: T Baixando LENTO.mp4", "Esc", "s"},
                             {"-", "-d=c:\\downloads", "-l=c:\\downloads\\Serie.txt"});
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(run.speech, {"Baixando LENTO.mp4", "Deseja parar o download?",
                                 "O download foi interrompido.", "LENTO.mp4 ficou incompleto.",
                                 "Download do grupo cancelado.", "Arquivos completos: 0 de 2."});
  EXPECT_FALSE(testing_support::Said(run.speech, "Baixando DEPOIS.mp4"));
  EXPECT_FALSE(testing_support::Said(run.speech, "Pronto!"));
  EXPECT_FALSE(drive.Exists("downloads/Serie/LENTO.mp4"));
  EXPECT_FALSE(drive.Exists("downloads/Serie/DEPOIS.mp4"));
  for (const SeenRequest& request : server.requests()) EXPECT_EQ(request.path, "/lento.mp4");
}

INSTANTIATE_TEST_SUITE_P(Servers, TlvripEscape,
                         testing::Values(Stall{"head_never_comes",
                                               [](TestClient& client, const SeenRequest&) {
                                                 while (client.Sleep(50)) {
                                                 }
                                               }},
                                         Stall{"body_stalls",
                                               [](TestClient& client, const SeenRequest&) {
                                                 client.Send(HttpTestServer::Answer(
                                                     "200 OK",
                                                     HttpTestServer::Length(kVideo.size()),
                                                     kVideo.substr(0, 3000)));
                                                 while (client.Sleep(50)) {
                                                 }
                                               }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
