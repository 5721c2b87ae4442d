// TRAZDAREDE against a real HTTP server on 127.0.0.1 that answers each case on demand: the
// request, resume, redirects, the answers that must leave the file alone, broken and slow
// servers, the text-page fetch, open-ended streams, the keys and the spoken progress.
#include "commands/net/net_commands.hpp"

#include <sys/stat.h>

#include "commands/net/connection.hpp"

#include <atomic>
#include <filesystem>
#include <random>

#include <gmock/gmock.h>

#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "tests/commands/command_test.hpp"
#include "tests/support/net_servers.hpp"
#include "tests/support/fresh_console.hpp"

namespace {

using test_support::HttpTestServer;
using test_support::SeenRequest;
using test_support::TestClient;

// The same seed always gives the same bytes, so a failure can be reproduced and different seeds
// give different bodies.
std::string RandomBytes(size_t size, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A route that sends the same fixed answer to every request, whatever was asked.
HttpTestServer::Route Replies(std::string answer) {
  return [answer](TestClient& client, const SeenRequest&) { client.Send(answer); };
}

// A 200 answer with the given type and a Content-Length matching the body.
HttpTestServer::Route Serves(std::string body, std::string type = "application/octet-stream") {
  return Replies(HttpTestServer::Answer(
      "200 OK", "Content-Type: " + type + "\r\n" + HttpTestServer::Length(body.size()), body));
}

class DownloadTest : public command_test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Each spoken item is stored as its kind letter, a space and the text, for example "S click"
    // or "T Arquivo: ...".
    console::ObserveSpeechLog([this](char kind, std::string_view text) {
      spoken_.push_back(std::string(1, kind) + " " + std::string(text));
    });
  }
  void TearDown() override {
    // Observers, queued keys and limits outlive the test, so each one is reset here before the
    // next test runs.
    console::ObserveSpeechLog(nullptr);
    console::DiscardQueuedKeys();
    commands::net::SetLimits(commands::net::NetworkLimits{});
    CommandTest::TearDown();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(C(name)); }

  // Runs TRAZDAREDE and answers its result variable.
  std::string Fetch(const std::string& url, const std::string& file, const std::string& ticks = "0",
                    const std::string& cookie = "") {
    // Operands: address, file, tick setting, user agent, cookie, and the result variable r. The
    // command itself must never fail; whether the download worked is only in r, "0" or "1".
    const std::string line = "TRAZDAREDE \"" + url + "\" \"" + file + "\" \"" + ticks +
                             "\" \"oraven\" \"" + cookie + "\" r";
    EXPECT_FALSE(Run({line}).failed) << line;
    return Var("R");
  }
  std::vector<std::string> Spoken(char kind) const {
    std::vector<std::string> said;
    for (const std::string& item : spoken_) {
      // Keeps the items of one kind and drops the two-character prefix.
      if (item[0] == kind) said.push_back(item.substr(2));
    }
    return said;
  }

  HttpTestServer server_;
  std::vector<std::string> spoken_;
};

TEST_F(DownloadTest, DownloadsAFileWithTheRequestLinesOfHttp10) {
  const std::string body = RandomBytes(300000);
  server_.On("/pasta/filme.bin", Serves(body));
  EXPECT_EQ(Fetch(server_.Url("/pasta/filme.bin"), "c:\\filme.bin"), "0");
  EXPECT_EQ(ReadC("filme.bin"), body);
  EXPECT_EQ(Fetch(server_.Url("/pasta/filme.bin"), "outro.bin", "0", "sessao=1"), "0");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The exact request: HTTP/1.0, headers in this order, and no Range, since no earlier part
  // exists.
  EXPECT_EQ(requests[0].head,
            "GET /pasta/filme.bin HTTP/1.0\r\nUser-Agent: oraven\r\nAccept: */*\r\n"
            "Accept-Encoding: identity\r\nHost: 127.0.0.1\r\nConnection: Close\r\n\r\n");
  EXPECT_EQ(requests[1].Header("Cookie"), "sessao=1");
  EXPECT_EQ(requests[1].Header("Range"), "<none>");
}

// The bytes of an earlier download are resumed from NAME.part, or from NAME itself (left so by
// an earlier version); NAME becomes the whole file and the partial file goes.
TEST_F(DownloadTest, AnEarlierPartIsResumedWith206OrRewrittenWith200) {
  const std::string whole = RandomBytes(10000);
  const std::string range = "Content-Range: bytes 4000-9999/10000\r\n";
  const struct {
    std::string kept_in;
    std::string status;
    std::string headers;
    std::string answer_body;
    std::string screen;
  } cases[] = {
      {"parte.bin.part", "206 Partial Content", range, whole.substr(4000), "Retomando download"},
      {"parte.bin", "206 Partial Content", range, whole.substr(4000), "Retomando download"},
      {"parte.bin.part", "200 OK", "", whole, ""},
      {"parte.bin", "200 OK", "", whole, ""},
  };
  // Each case starts with 4000 bytes in the kept file and no parte.bin. The request asks for
  // bytes=4000-; a 206 appends the rest and shows "Retomando download", while a 200 writes the
  // file again from the start.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept_in + " " + c.status);
    console::ClearScreen();
    std::filesystem::remove(C("parte.bin"));
    WriteC(c.kept_in, whole.substr(0, 4000));
    server_.On("/f", Replies(HttpTestServer::Answer(
                         c.status, c.headers + HttpTestServer::Length(c.answer_body.size()),
                         c.answer_body)));
    EXPECT_EQ(Fetch(server_.Url("/f"), "parte.bin"), "0");
    EXPECT_EQ(ReadC("parte.bin"), whole);
    EXPECT_FALSE(Exists("parte.bin.part"));
    EXPECT_EQ(server_.requests().back().Header("Range"), "bytes=4000-");
    EXPECT_EQ(Screen(), c.screen);
  }
}

TEST_F(DownloadTest, AnswersThatAreNotTheFileLeaveAnExistingFileByteForByte) {
  const std::string earlier = RandomBytes(5000, 3);
  const struct {
    std::string answer;
    std::string screen;
  } cases[] = {
      {HttpTestServer::Answer("416 Range Not Satisfiable", HttpTestServer::Length(9), "fora<br/>"),
       ""},
      {HttpTestServer::Answer("500 Internal Server Error", HttpTestServer::Length(4), "erro"), ""},
      {HttpTestServer::Answer("500 Internal Server Error", "", "erro sem tamanho"), ""},
      {HttpTestServer::Answer("302 Found", HttpTestServer::Length(4), "nada"), ""},
      {"HTTP/1.0 OK\r\nContent-Length: 4\r\n\r\nabcd", ""},
      {HttpTestServer::Answer("200 OK", "Content-Length: muito\r\n", "abcd"), ""},
      {HttpTestServer::Answer("206 Partial",
                              "Content-Range: bytes 5000-5003/5004\r\nContent-Length: -4\r\n",
                              "abcd"),
       "Retomando download"},
      {"", ""},  // the server closes without a word
      {HttpTestServer::Answer("200 OK", HttpTestServer::Length(4), ""), ""},  // then closes
      {HttpTestServer::Answer("404 Not Found", HttpTestServer::Length(4), "nada"),
       "Erro http404: P\xE1gina n\xE3o encontrada."},
      {HttpTestServer::Answer("400 Bad Request", HttpTestServer::Length(4), "nada"),
       "Erro http400:Requisi\xE7\xE3o http n\xE3o foi bem formulada."},
  };
  // Every answer here must give "1", leave the earlier file as it was and create no .part. Only
  // 404 and 400 print a message, and the 206 with a negative length still shows that it began to
  // resume.
  for (const auto& c : cases) {
    console::ClearScreen();
    WriteC("guardado.bin", earlier);
    server_.On("/x", Replies(c.answer));
    EXPECT_EQ(Fetch(server_.Url("/x"), "guardado.bin"), "1") << c.answer;
    EXPECT_EQ(ReadC("guardado.bin"), earlier) << c.answer;
    EXPECT_FALSE(Exists("guardado.bin.part")) << c.answer;  // nothing of the file arrived
    EXPECT_EQ(Screen(), c.screen) << c.answer;
  }
}

// The chain covers an absolute address, a relative "d?x=1" resolved against /b/c, "//host/e"
// without a scheme, and the root-relative "/final"; the lower-case "location" header is read too,
// and the bodies of redirects are not saved.
TEST_F(DownloadTest, FollowsRedirectsAbsoluteRelativeAndOnTheSameHost) {
  const std::string body = "conteudo final";
  const std::string origin = "127.0.0.1:" + std::to_string(server_.port());
  server_.On("/a", Replies(HttpTestServer::Answer("301 Moved", "Location: " + server_.Url("/b/c") +
                                                                  "\r\n" + HttpTestServer::Length(5),
                                                  "movi!")));
  server_.On("/b/c", Replies(HttpTestServer::Answer("302 Found", "location: d?x=1\r\n", "")));
  server_.On("/b/d?x=1", Replies(HttpTestServer::Answer("302 Found", "Location: //" + origin +
                                                                         "/e\r\n", "")));
  server_.On("/e", Replies(HttpTestServer::Answer("303 See Other", "Location: /final\r\n", "")));
  server_.On("/final", Serves(body));
  EXPECT_EQ(Fetch(server_.Url("/a"), "destino.txt"), "0");
  EXPECT_EQ(ReadC("destino.txt"), body);
  std::vector<std::string> paths;
  for (const auto& request : server_.requests()) paths.push_back(request.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/b/c", "/b/d?x=1", "/e", "/final"}));
}

TEST_F(DownloadTest, ARedirectLoopEndsAfterTwentyRedirects) {
  server_.On("/volta", Replies(HttpTestServer::Answer("302 Found", "Location: /volta\r\n", "")));
  WriteC("laco.bin", "antes");
  EXPECT_EQ(Fetch(server_.Url("/volta"), "laco.bin"), "1");
  // 21 requests: the first one plus 20 redirects followed. The last answer is a redirect as well,
  // but it is not followed, and the file keeps its old text.
  EXPECT_EQ(server_.requests().size(), 21u);
  EXPECT_EQ(ReadC("laco.bin"), "antes");
}

TEST_F(DownloadTest, ABodyCutShortKeepsWhatArrivedAndTheNextDownloadResumesIt) {
  const std::string whole = RandomBytes(20000, 11);
  // Without Range, 9000 of the 20000 promised bytes are sent and the connection is closed. With
  // Range, the answer starts at the offset after "bytes=" (6 characters).
  server_.On("/corte", [&](TestClient& client, const SeenRequest& request) {
    if (request.Header("Range") == "<none>") {
      client.Send(HttpTestServer::Answer("200 OK", HttpTestServer::Length(whole.size()),
                                         whole.substr(0, 9000)));
      return;  // closes mid-body
    }
    const size_t from = std::stoul(request.Header("Range").substr(6));
    client.Send(HttpTestServer::Answer(
        "206 Partial Content",
        "Content-Range: bytes " + std::to_string(from) + "-19999/20000\r\n" +
            HttpTestServer::Length(whole.size() - from),
        whole.substr(from)));
  });
  // The cut download fails and creates no NAME, but it keeps its 9000 bytes in NAME.part; the
  // second run resumes from there and ends with the whole file.
  EXPECT_EQ(Fetch(server_.Url("/corte"), "corte.bin"), "1");
  EXPECT_FALSE(Exists("corte.bin"));
  EXPECT_EQ(ReadC("corte.bin.part"), whole.substr(0, 9000));
  EXPECT_EQ(Fetch(server_.Url("/corte"), "corte.bin"), "0");
  EXPECT_EQ(ReadC("corte.bin"), whole);
  EXPECT_FALSE(Exists("corte.bin.part"));
}

TEST_F(DownloadTest, AHugeHeaderLineDoesNotStopTheDownload) {
  // A single 1 MiB header line comes before the real headers.
  server_.On("/h", Replies(HttpTestServer::Answer(
                       "200 OK", "X-Lixo: " + std::string(1 << 20, 'x') + "\r\n" +
                                     HttpTestServer::Length(3),
                       "fim")));
  EXPECT_EQ(Fetch(server_.Url("/h"), "h.txt"), "0");
  EXPECT_EQ(ReadC("h.txt"), "fim");
}

TEST_F(DownloadTest, AHeadThatNeverEndsFailsTheDownload) {
  server_.On("/cabecas", [](TestClient& client, const SeenRequest&) {
    client.Send("HTTP/1.0 200 OK\r\n");
    const std::string header = "X-Mais: " + std::string(1000, 'm') + "\r\n";
    // Sends header lines until Send fails, which happens once the download gives up and closes the
    // connection.
    while (client.Send(header)) {
    }
  });
  WriteC("cabecas.bin", "antes");
  EXPECT_EQ(Fetch(server_.Url("/cabecas"), "cabecas.bin"), "1");
  EXPECT_EQ(ReadC("cabecas.bin"), "antes");
}

TEST_F(DownloadTest, APageWithoutLengthIsFetchedAgainAsTextLines) {
  server_.On("/pagina", Replies(HttpTestServer::Answer("200 OK", "Content-Type: text/html\r\n",
                                                       "<p>um</p>\ndois\r\ntr\xEAs")));
  // With no length and a text type, the page is asked for a second time. Every line end becomes CR
  // LF, including one added after the last line, which had none.
  EXPECT_EQ(Fetch(server_.Url("/pagina"), "pagina.htm", "0", "biscoito"), "0");
  EXPECT_EQ(ReadC("pagina.htm"), "<p>um</p>\r\ndois\r\ntr\xEAs\r\n");
  server_.On("/linhas", Replies(HttpTestServer::Answer("200 OK", "Content-Type: text/plain\r\n",
                                                       "a\nb\n")));
  EXPECT_EQ(Fetch(server_.Url("/linhas"), "linhas.txt"), "0");
  // Four requests: each of the two pages is asked for twice.
  EXPECT_EQ(ReadC("linhas.txt"), "a\r\nb\r\n\r\n");  // and one more empty line
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 4u);
  // The page is asked for again with the user agent and cookie texts in each other's places.
  EXPECT_EQ(requests[1].head,
            "GET /pagina HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: biscoito\r\n"
            "Connection: close\r\nAccept-Language: pt-br\r\nUA-CPU: x86\r\nCookie: oraven\r\n\r\n");
}

// An audio stream without a length: chunks until the client goes away or the server stops.
void Stream(TestClient& client, const SeenRequest&) {
  // The head has no Content-Length; 8192-byte chunks follow every 5 ms until Send or Sleep reports
  // that the client has gone.
  client.Send(HttpTestServer::Answer("200 OK", "Content-Type: audio/mpeg\r\n", ""));
  const std::string chunk(8192, 'a');
  while (client.Send(chunk) && client.Sleep(5)) {
  }
}

TEST_F(DownloadTest, AnAudioStreamRunsUntilEscapeAndYesAndCountsAsDone) {
  server_.On("/radio", Stream);
  // Keys queued before the fetch: Esc brings up the question and 's' answers yes. A stream with no
  // length that is stopped this way counts as done, "0".
  console::PushKey(27);
  console::PushKey('s');
  EXPECT_EQ(Fetch(server_.Url("/radio"), "radio.mp3"), "0");
  EXPECT_GT(ReadC("radio.mp3").size(), 0u);
  EXPECT_EQ(ReadC("radio.mp3").find_first_not_of('a'), std::string::npos);
  EXPECT_EQ(Screen(), "Deseja parar o download?\ns\nO download foi interrompido.");
}

TEST_F(DownloadTest, EscapeAndNoGoesOnEscapeAndYesFailsAKnownLength) {
  const std::string body = RandomBytes(64 * 1024, 5);
  server_.On("/f", Serves(body));
  console::PushKey(27);
  // 'n' lets the download go on to the end. In the second fetch, an upper-case 'S' stops it; with
  // a known length that leaves it unfinished, "1".
  console::PushKey('n');
  EXPECT_EQ(Fetch(server_.Url("/f"), "f.bin"), "0");
  EXPECT_EQ(ReadC("f.bin"), body);
  console::ClearScreen();
  console::PushKey(27);
  console::PushKey('S');
  EXPECT_EQ(Fetch(server_.Url("/f"), "g.bin"), "1");
  EXPECT_FALSE(Exists("g.bin"));
  // The whole body came in one piece; what is kept is the one block handed over before the
  // keys were looked at, and the download is not whole.
  const std::string kept = ReadC("g.bin.part");
  EXPECT_EQ(kept.size(), 4096u);
  EXPECT_EQ(body.substr(0, kept.size()), kept);
}

TEST_F(DownloadTest, EnterSpeaksTheProgressReport) {
  // The first block, then the rest only once the report asked for after it has been spoken:
  // the report tells exactly one block however busy the machine.
  const std::string body = RandomBytes(2 * 1024 * 1024);
  // Atomic because the speech observer sets it while the server route reads it as it answers.
  std::atomic<bool> reported = false;
  server_.On("/grande", [&](TestClient& client, const SeenRequest&) {
    client.Send(HttpTestServer::Answer("200 OK", HttpTestServer::Length(body.size()), ""));
    client.Send(body.substr(0, 4096));
    // The rest of the body is held back until "Arquivo:" has been spoken, so the report covers
    // exactly one block: 4096 of 2,097,152 bytes is 0.195%, written with a comma.
    while (!reported && client.Sleep(5)) {
    }
    client.Send(body.substr(4096));
  });
  server_.On("/radio", Stream);
  console::ObserveSpeechLog([&](char kind, std::string_view text) {
    spoken_.push_back(std::string(1, kind) + " " + std::string(text));
    if (text.starts_with("Arquivo:")) reported = true;
  });
  // Enter once the first block has ticked.
  home_->Write("keys.txt", "wait for: S click\nEnter\n");
  // A new headless display reads its keys from the file while the fetch runs, instead of having
  // them queued before it starts.
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(home_->Path("keys.txt")));
  EXPECT_EQ(Fetch(server_.Url("/grande"), "grande.bin", "1"), "0");
  EXPECT_EQ(ReadC("grande.bin"), body);
  EXPECT_EQ(Spoken('T'), (std::vector<std::string>{"Recebidos: 0,195% de 2MB.",
                                                    "4 KBytes gravados.",
                                                    "Arquivo: grande.bin"}));
  // Keys typed while it runs (a key typed ahead would cut the report off at once): Esc once
  // the report's last line has begun.
  spoken_.clear();
  home_->Write("keys.txt", "wait: 100\nEnter\nwait for: T Arquivo:\nEsc\nS\n");
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(home_->Path("keys.txt")));
  // Enter asks for the report; Esc and S come once its last line has started, so the stream stops
  // only after the whole report.
  EXPECT_EQ(Fetch(server_.Url("/radio"), "c:\\radio.mp3"), "0");
  const auto said = Spoken('T');
  ASSERT_GE(said.size(), 3u) << testing::PrintToString(spoken_);
  // A stream has no length, so its report starts with the bytes written instead of a percentage.
  EXPECT_THAT(said[0], testing::EndsWith(" bytes escritos em disco."));
  EXPECT_THAT(said[1], testing::EndsWith(" gravados."));
  EXPECT_EQ(said[2], "Arquivo: c:\\radio.mp3");
}

TEST_F(DownloadTest, TheSpaceBarTurnsTheTickOnAndOff) {
  server_.On("/f", Serves(RandomBytes(40960)));
  console::PushKey(' ');
  EXPECT_EQ(Fetch(server_.Url("/f"), "f.bin", "1"), "0");
  // With ticks on ("1"), the first block ticks and the space bar queued before the fetch then
  // turns ticking off: one click.
  const auto clicks = std::count(spoken_.begin(), spoken_.end(), "S click");
  EXPECT_EQ(clicks, 1);  // the first block ticks, then the space bar turns the tick off
  spoken_.clear();
  console::PushKey(' ');
  EXPECT_EQ(Fetch(server_.Url("/f"), "g.bin", "0"), "0");
  // With ticks off ("0"), the space bar turns them on after the first block: 40960 / 4096 = 10
  // blocks, 9 of them ticked.
  EXPECT_EQ(std::count(spoken_.begin(), spoken_.end(), "S click"), 9);
}

TEST_F(DownloadTest, ADestinationThatCannotBeWrittenFailsAndStaysAsItWas) {
  server_.On("/f", Serves(RandomBytes(10000)));
  home_->MakeFolder("c/pasta");
  WriteC("somente.bin", "leitura");
  ASSERT_EQ(::chmod(C("somente.bin").c_str(), 0444), 0);
  // A folder, a read-only file, a device and a path through folders that do not exist each give
  // "1"; the folder and the read-only file are left as they were.
  EXPECT_EQ(Fetch(server_.Url("/f"), "pasta"), "1");
  EXPECT_TRUE(std::filesystem::is_directory(C("pasta")));
  EXPECT_EQ(Fetch(server_.Url("/f"), "somente.bin"), "1");
  EXPECT_EQ(ReadC("somente.bin"), "leitura");
  EXPECT_EQ(Fetch(server_.Url("/f"), "/dev/full"), "1");  // a device is no destination
  EXPECT_EQ(Fetch(server_.Url("/f"), "c:\\nao\\existe\\f.bin"), "1");
}

TEST_F(DownloadTest, AddressesWithPortsAndColonsInThePath) {
  server_.On("/a:b", Serves("dois pontos"));
  EXPECT_EQ(Fetch(server_.Url("/a:b"), "a.txt"), "0");
  EXPECT_EQ(ReadC("a.txt"), "dois pontos");
  // A port that is no number, a port above 65535, an empty address and an empty file name each
  // give "1", and b.txt is never created.
  EXPECT_EQ(Fetch("http://127.0.0.1:porta/a", "b.txt"), "1");
  EXPECT_EQ(Fetch("http://127.0.0.1:99999/a", "b.txt"), "1");
  EXPECT_EQ(Fetch("", "b.txt"), "1");
  EXPECT_EQ(Fetch(server_.Url("/a:b"), ""), "1");
  EXPECT_FALSE(std::filesystem::exists(C("b.txt")));
}

TEST_F(DownloadTest, BadOperandsFailTheCommand) {
  // A tick setting of "2", a missing result variable and missing operands fail the command itself,
  // not just the download.
  EXPECT_TRUE(Fails("TRAZDAREDE \"http://x\" \"f\" \"2\" \"ua\" \"\" r"));
  EXPECT_TRUE(Fails("TRAZDAREDE \"http://x\" \"f\" \"0\" \"ua\" \"\""));
  EXPECT_TRUE(Fails("TRAZDAREDE \"http://x\" \"f\" \"0\""));
}

TEST_F(DownloadTest, ASlowServerStillLetsEscapeStopTheDownload) {
  server_.On("/gota", [](TestClient& client, const SeenRequest&) {
    // 100 bytes are promised, then one byte is sent each second. Esc and S stop the download in
    // between, so the part file keeps from 1 to 99 bytes.
    client.Send(HttpTestServer::Answer("200 OK", HttpTestServer::Length(100), ""));
    while (client.Send("g") && client.Sleep(1000)) {
    }
  });
  console::PushKey(27);
  console::PushKey('S');
  EXPECT_EQ(Fetch(server_.Url("/gota"), "gota.bin"), "1");
  const std::string kept = ReadC("gota.bin.part");
  EXPECT_GE(kept.size(), 1u);
  EXPECT_LT(kept.size(), 100u);
}

TEST_F(DownloadTest, AServerThatNeverAnswersFailsAtTheHeadLimit) {
  // Shortened limits, so the silent server is given up on in well under a second instead of after
  // the default.
  commands::net::SetLimits({std::chrono::seconds(20), std::chrono::milliseconds(300),
                            std::chrono::seconds(60)});
  // Keeps the connection open without sending anything until the client closes it.
  server_.On("/mudo", [](TestClient& client, const SeenRequest&) { client.WaitForClose(); });
  WriteC("mudo.bin", "intacto");
  EXPECT_EQ(Fetch(server_.Url("/mudo"), "mudo.bin"), "1");
  EXPECT_EQ(ReadC("mudo.bin"), "intacto");
  EXPECT_FALSE(Exists("mudo.bin.part"));
}

TEST_F(DownloadTest, HttpsDownloadsFromASelfSignedServer) {
  const std::string body = RandomBytes(50000, 9);
  // In -HTTP mode the server sends each file as it stands, so the file holds the status line and
  // headers as well as the body.
  home_->Write("tls/resp.bin", HttpTestServer::Answer("200 ok", HttpTestServer::Length(body.size()),
                                                      body));
  home_->Write("tls/pagina.txt", "linha 1\nlinha 2\n");
  test_support::OpenSslServer answers(home_->Path("tls"), "localhost", {"-HTTP"});
  ASSERT_TRUE(answers.ok()) << answers.Log();
  const std::string origin = "https://localhost:" + std::to_string(answers.port());
  EXPECT_EQ(Fetch(origin + "/resp.bin", "seguro.bin"), "0") << answers.Log();
  EXPECT_EQ(ReadC("seguro.bin"), body);
  // A body of many TLS records.
  const std::string large = RandomBytes(1024 * 1024 + 5, 10);
  home_->Write("tls/grande.bin",
               HttpTestServer::Answer("200 ok", HttpTestServer::Length(large.size()), large));
  EXPECT_EQ(Fetch(origin + "/grande.bin", "grande.bin"), "0") << answers.Log();
  // Compared with == so that a failure prints only the size, not a megabyte of bytes.
  EXPECT_TRUE(ReadC("grande.bin") == large) << ReadC("grande.bin").size();
  // Its -WWW mode sends pages without a length: they are fetched again as text lines, and the
  // end of each connection without a close notice is no error.
  test_support::OpenSslServer pages(home_->Path("tls"), "localhost", {"-WWW"});
  ASSERT_TRUE(pages.ok()) << pages.Log();
  EXPECT_EQ(Fetch("https://localhost:" + std::to_string(pages.port()) + "/pagina.txt", "p.txt"),
            "0")
      << pages.Log();
  // As over plain HTTP, lines come back with CR LF and one extra empty line at the end.
  EXPECT_EQ(ReadC("p.txt"), "linha 1\r\nlinha 2\r\n\r\n");
  EXPECT_EQ(Screen(), "");  // no "Erro SSL"
}

// Large bodies are received in large pieces but handed over in blocks of 4,096 bytes, however
// the pieces and the chunks fall: every byte arrives in order and the tick sounds once a block.
TEST_F(DownloadTest, LargeBodiesArriveWholeWithOneTickPerBlock) {
  const std::string plain = RandomBytes(1024 * 1024 + 3, 11);
  // The chunk sizes fall just below, at and across the 4096-byte block edges, plus large chunks;
  // 378194 bytes in all.
  const std::string chunked = RandomBytes(1 + 4095 + 4097 + 300001 + 70000, 12);
  std::string chunks;
  size_t at = 0;
  for (const size_t size : {1, 4095, 4097, 300001, 70000}) {
    char line[32];
    // HTTP chunked framing writes each chunk's size in hexadecimal on its own line.
    std::snprintf(line, sizeof line, "%zx\r\n", size);
    chunks += line + chunked.substr(at, size) + "\r\n";
    at += size;
  }
  chunks += "0\r\n\r\n";
  const struct {
    std::string name;
    std::string answer;
    std::string body;
  } cases[] = {
      {"with a length",
       HttpTestServer::Answer("200 OK", HttpTestServer::Length(plain.size()), plain), plain},
      {"chunked, chunks across the blocks",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks, chunked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spoken_.clear();
    server_.On("/grande", Replies(c.answer));
    EXPECT_EQ(Fetch(server_.Url("/grande"), "grande.bin", "1"), "0");
    EXPECT_TRUE(ReadC("grande.bin") == c.body) << ReadC("grande.bin").size();
    // One tick per block, counting a final short block: 1048579 bytes make 257 blocks and 378194
    // bytes make 93.
    EXPECT_EQ(std::count(spoken_.begin(), spoken_.end(), "S click"),
              static_cast<long>((c.body.size() + 4095) / 4096));
  }
}

// A page without a length in many pieces: every line end becomes CR LF, wherever the pieces
// cut the lines.
TEST_F(DownloadTest, ALargeTextPageKeepsEveryLine) {
  std::string page, expected;
  for (int i = 0; i < 60000; ++i) {
    const std::string line = "linha " + std::to_string(i);
    // Every third line ends with CR LF and the others with LF; all of them must come out as CR LF,
    // with the extra CR LF at the end.
    page += line + (i % 3 == 0 ? "\r\n" : "\n");
    expected += line + "\r\n";
  }
  server_.On("/pagina", Replies(HttpTestServer::Answer("200 OK", "Content-Type: text/plain\r\n",
                                                       page)));
  EXPECT_EQ(Fetch(server_.Url("/pagina"), "pagina.txt"), "0");
  EXPECT_TRUE(ReadC("pagina.txt") == expected + "\r\n") << ReadC("pagina.txt").size();
}

// Hostile servers, one misbehaviour per path, against a destination that holds a good file.
// Whatever they do, the good file stays byte for byte until a whole new one replaces it.
class HostileDownloadTest : public DownloadTest {
 protected:
  // The destination holds good_ before each case, so every request asks for bytes=4600- and the
  // server ignores or answers it as the case needs.
  const std::string good_ = RandomBytes(4600, 21);
  const std::string fresh_ = RandomBytes(4600, 22);  // what the server has now

  // Sends the head, then `body` in pieces of `piece` bytes `pause_ms` apart, then closes.
  static HttpTestServer::Route Drips(std::string head, std::string body, size_t piece,
                                     int pause_ms) {
    return [=](TestClient& client, const SeenRequest&) {
      // Returns as soon as Send or Sleep fails, which means the client has gone.
      if (!client.Send(head)) return;
      for (size_t at = 0; at < body.size(); at += piece) {
        if (!client.Send(body.substr(at, piece)) || !client.Sleep(pause_ms)) return;
      }
    };
  }
  static std::string Chunked(const std::vector<std::string>& pieces, bool last = true) {
    std::string body;
    char size[32];
    for (const std::string& piece : pieces) {
      std::snprintf(size, sizeof size, "%zx", piece.size());
      // Pieces of odd size get a ";ext=1" chunk extension, which has to be skipped. A last chunk
      // and an X-Fim trailer are added unless last is false.
      body += size + std::string(piece.size() % 2 ? ";ext=1\r\n" : "\r\n") + piece + "\r\n";
    }
    if (last) body += "0\r\nX-Fim: sim\r\n\r\n";
    return body;
  }
};

TEST_F(HostileDownloadTest, AGoodFileIsReplacedOnlyByAWholeOne) {
  const std::string chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string text = "#EXTM3U\r\n#EXTINF:-1,Canal\r\nhttp://x/1\r\n";
  const struct {
    std::string name;
    std::string answer;
    std::string result;
    std::string file;  // what the destination holds afterwards
  } cases[] = {
      {"Range ignored, body cut",
       HttpTestServer::Answer("200 OK", HttpTestServer::Length(4600), fresh_.substr(0, 1000)),
       "1", good_},
      {"Range ignored, one byte short",
       HttpTestServer::Answer("200 OK", HttpTestServer::Length(4600), fresh_.substr(0, 4599)),
       "1", good_},
      {"Range ignored, whole body",
       HttpTestServer::Answer("200 OK", HttpTestServer::Length(4600), fresh_), "0", fresh_},
      {"206 that starts elsewhere",
       HttpTestServer::Answer("206 Partial Content",
                              "Content-Range: bytes 0-4599/4600\r\n" +
                                  HttpTestServer::Length(4600), fresh_),
       "1", good_},
      {"206 without Content-Range",
       HttpTestServer::Answer("206 Partial Content", HttpTestServer::Length(4600), fresh_), "1",
       good_},
      {"416 over the whole file",
       HttpTestServer::Answer("416 Range Not Satisfiable", "Content-Range: bytes */4600\r\n", ""),
       "0", good_},
      {"416 of another length",
       HttpTestServer::Answer("416 Range Not Satisfiable", "Content-Range: bytes */9999\r\n", ""),
       "1", good_},
      {"chunked, whole", chunked_head + Chunked({text.substr(0, 7), text.substr(7)}), "0", text},
      {"chunked, cut inside a chunk",
       chunked_head + Chunked({text}).substr(0, 20), "1", good_},
      {"chunked, cut after a chunk", chunked_head + Chunked({text}, false), "1", good_},
      {"chunked, size line that is no size", chunked_head + "zz\r\nabc\r\n0\r\n\r\n", "1", good_},
      {"chunked, empty body", chunked_head + "0\r\n\r\n", "0", ""},
  };
  // Only a body that arrives whole replaces the good file. A 416 whose size equals the file's 4600
  // bytes means it is already complete, "0"; a 416 with any other size gives "1". An empty chunked
  // body is whole too, so it empties the file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteC("lista.m3u", good_);
    std::filesystem::remove(C("lista.m3u.part"));
    server_.On("/lista", Replies(c.answer));
    EXPECT_EQ(Fetch(server_.Url("/lista"), "lista.m3u"), c.result);
    EXPECT_EQ(ReadC("lista.m3u"), c.file);
    EXPECT_EQ(server_.requests().back().Header("Range"), "bytes=4600-");
    if (c.result == "0") {
      EXPECT_FALSE(Exists("lista.m3u.part"));
    }
  }
}

// What a cut or stopped download keeps is its own bytes, decoded, for the next one to resume.
TEST_F(HostileDownloadTest, ACutDownloadKeepsItsDecodedBytesInThePartialFile) {
  const std::string lines = "linha um\r\nlinha dois\r\n" + std::string(3000, 'z');
  const struct {
    std::string name;
    HttpTestServer::Route route;
    std::string part;
  } cases[] = {
      {"plain, cut", Replies(HttpTestServer::Answer("200 OK", HttpTestServer::Length(4600),
                                                    fresh_.substr(0, 3000))),
       fresh_.substr(0, 3000)},
      {"chunked, cut inside the second chunk",
       Replies("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
               Chunked({lines.substr(0, 10), lines.substr(10)}).substr(0, 40)),
       // "a\r\n", 10 bytes, "\r\n", "bce\r\n": 20 bytes of framing and data before the cut
       lines.substr(0, 10 + 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are removed first, so no earlier bytes exist and each case starts from byte 0.
    std::filesystem::remove(C("novo.bin"));
    std::filesystem::remove(C("novo.bin.part"));
    server_.On("/novo", c.route);
    EXPECT_EQ(Fetch(server_.Url("/novo"), "novo.bin"), "1");
    EXPECT_FALSE(Exists("novo.bin"));
    EXPECT_EQ(ReadC("novo.bin.part"), c.part);
  }
}

// Every wait ends: at its limit, or at once when the user answers Esc and "S".
TEST_F(HostileDownloadTest, DrippingOrSilentServersEndAtTheirLimitOrOnEsc) {
  const std::string head = HttpTestServer::Answer("200 OK", HttpTestServer::Length(4600), "");
  const struct {
    std::string name;
    HttpTestServer::Route route;
    bool escape;  // Esc and "S" typed before; the limits are the real ones then
  } cases[] = {
      {"head dripped a byte at a time", Drips("", head + fresh_, 1, 50), false},
      {"head dripped, Esc", Drips("", head, 1, 50), true},
      {"silent before the head, Esc", Drips("", "", 1, 0), true},
      {"silent body", Drips(head + fresh_.substr(0, 100), "", 1, 0), false},
      {"silent body, Esc", Drips(head + fresh_.substr(0, 100), "", 1, 0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console::ClearScreen();
    // Cases with Esc keep the default limits, so only the keys can end them quickly; the others
    // get short limits, so each silent phase ends at its limit.
    commands::net::SetLimits(c.escape ? commands::net::NetworkLimits{}
                                      : commands::net::NetworkLimits{std::chrono::seconds(20),
                                                                     std::chrono::milliseconds(300),
                                                                     std::chrono::milliseconds(300)});
    // c is captured by reference; this holds because the route is only called during this
    // iteration's Fetch.
    server_.On("/gotas", [&c](TestClient& client, const SeenRequest& request) {
      c.route(client, request);
      client.WaitForClose();  // silent until the download gives up
    });
    if (c.escape) {
      console::PushKey(27);
      console::PushKey('S');
    }
    WriteC("gotas.bin", good_);
    EXPECT_EQ(Fetch(server_.Url("/gotas"), "gotas.bin"), "1");
    EXPECT_EQ(ReadC("gotas.bin"), good_);
    // The interruption message appears exactly when Esc and S ended the wait.
    EXPECT_EQ(Screen().find("O download foi interrompido.") != std::string::npos, c.escape)
        << Screen();
  }
}

TEST_F(HostileDownloadTest, ARedirectIsFollowedOnlyToTheWeb) {
  const std::string origin = "127.0.0.1:" + std::to_string(server_.port());
  server_.On("/ok", Serves("da web"));
  const struct {
    std::string location;
    std::string result;
  } cases[] = {
      {"file://" + origin + "/etc/passwd", "1"},
      {"ftp://" + origin + "/ok", "1"},
      {"gopher://" + origin + "/ok", "1"},
      {"HTTP://" + origin + "/ok", "0"},
      {"/ok", "0"},
  };
  // A redirect is followed only to http, in any case of the scheme, or to a path on the same
  // server. file, ftp and gopher are refused without a second request.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    server_.On("/vai", Replies(HttpTestServer::Answer("302 Found", "Location: " + c.location +
                                                                     "\r\n", "")));
    const size_t before = server_.requests().size();
    std::filesystem::remove(C("destino.txt"));
    EXPECT_EQ(Fetch(server_.Url("/vai"), "destino.txt"), c.result);
    // A followed redirect leads to two requests; a refused one stops after the first.
    EXPECT_EQ(server_.requests().size() - before, c.result == "0" ? 2u : 1u);
    EXPECT_EQ(Exists("destino.txt"), c.result == "0");
  }
}

// The optional second variable tells why: the last answer's status, or what kept one from
// coming. Text after the variable that is not a variable is ignored, as it always was.
TEST_F(DownloadTest, TheReasonVariableSaysWhyADownloadEndedAsItDid) {
  // The reason is the status of the last answer, 200 even for a cut body. Otherwise it is -2 when
  // the server answers nothing, -1 for a port with nothing listening, and -4 for a destination
  // that cannot be written.
  const std::string body(3000, 'v');
  server_.On("/ok", Serves(body));
  server_.On("/erro", Replies(HttpTestServer::Answer("500 Internal Server Error", "", "")));
  server_.On("/falta", Replies(HttpTestServer::Answer("404 Not Found", "", "")));
  server_.On("/mudo", [](TestClient&, const SeenRequest&) {});
  server_.On("/corta", Replies(HttpTestServer::Answer("200 OK", HttpTestServer::Length(9000),
                                                      std::string(100, 'c'))));
  // A port with nothing listening on it, so the connection cannot be made.
  const uint16_t closed = test_support::OpenSslServer::FreePort();
  WriteC("somente.bin", "leitura");
  ASSERT_EQ(::chmod(C("somente.bin").c_str(), 0444), 0);
  const struct {
    std::string url, file, result, reason;
  } cases[] = {
      {server_.Url("/ok"), "ok.bin", "0", "200"},
      {server_.Url("/erro"), "erro.bin", "1", "500"},
      {server_.Url("/falta"), "falta.bin", "1", "404"},
      {server_.Url("/mudo"), "mudo.bin", "1", "-2"},
      {server_.Url("/corta"), "corta.bin", "1", "200"},
      {"http://127.0.0.1:" + std::to_string(closed) + "/x", "nada.bin", "1", "-1"},
      {server_.Url("/ok"), "somente.bin", "1", "-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " " + c.file);
    const std::string line = "TRAZDAREDE \"" + c.url + "\" \"" + c.file +
                             "\" \"0\" \"oraven\" \"\" r $motivo";
    EXPECT_FALSE(Run({line}).failed);
    EXPECT_EQ(Var("R"), c.result);
    EXPECT_EQ(Var("$MOTIVO"), c.reason);
  }
  // "123 lixo" after r is not a variable: the command still succeeds and r still gets the result.
  EXPECT_FALSE(Run({"TRAZDAREDE \"" + server_.Url("/ok") +
                    "\" \"ok2.bin\" \"0\" \"oraven\" \"\" r 123 lixo"})
                   .failed);
  EXPECT_EQ(Var("R"), "0");
}

// The program as a person runs it: keys typed while an audio stream downloads with the tick.
TEST_F(DownloadTest, TheProgramStopsAStreamOnEscapeAndYes) {
  server_.On("/radio", Stream);
  const std::string script = home_->Path("radio.rot");
  home_->Write("radio.rot", "TRAZDAREDE \"" + server_.Url("/radio") +
                                "\" \"c:\\radio.mp3\" \"1\" \"oraven\" \"\" r\nESCREVE \"resultado \" r\n");
  // The whole program, with keys: Esc once the first tick is heard, then S. Stopping a stream
  // counts as done, so the script goes on and writes "resultado 0".
  const auto run = testing_support::RunRotalino(script, "wait for: S click\nEsc\nS\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.screen,
            "Deseja parar o download?\nS\nO download foi interrompido.\nresultado 0\n");
  EXPECT_NE(run.speech.find("S click"), std::string::npos);
  EXPECT_NE(run.speech.find("T Deseja parar o download?"), std::string::npos);
}

}  // namespace
