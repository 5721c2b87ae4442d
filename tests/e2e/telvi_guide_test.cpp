// telvi's programme guide end to end: a list whose #EXTM3U names a guide on a loopback HTTP
// server (the real NickOnline guide, moved so that now falls inside it, gzip-compressed), the
// keys i, g and a in the channel menu, the guide kept beside the list, and bad guides (404,
// not XML, cut short) that leave the list and an earlier good guide as they were.
#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/xmltv/guide_clock.hpp"
#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/guide_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ExpectSaidInOrder;
using testing_support::Keys;
using testing_support::kLeaveChannels;
using testing_support::kOpenList;
using testing_support::LocalHttpServer;
using testing_support::Said;
using testing_support::TvDrive;
using testing_support::W;

const char kSettings[] =
    "LSTURL=Lista aberta ao iniciar@\r\nPLAYER=Player externo (* para o player interno)@*\r\n"
    "UPAUTO=Baixar de novo a lista a cada carga|Sim|N\xE3o@0\r\n"
    "PORGRUPO=Mostrar os canais por grupo|Sim|N\xE3o@1\r\n"
    "RIPDIR=Pasta dos downloads de grupos@c:\\telvi\\downloads\r\n";

// Four minutes into NickCine (programme 5 of the file), which ends 87 min 32 s after it starts.
struct MovedGuide {
  std::string xml;
  int64_t nickcine_stop = 0;
};

MovedGuide MoveNickGuide() {
  const std::string xml =
      testing_support::ReadFile(guide_fixtures::FixturePath("nickonline-br.xml"));
  const int64_t now = platform::NowUtcSeconds();
  const int64_t offset = guide_fixtures::OffsetPlacing(xml, 4, now, 240);
  return {guide_fixtures::ShiftTimes(xml, offset), now - 240 + 87 * 60 + 32};
}

// "H e M" in UTC, the zone the runs use.
std::string Spoken(int64_t utc) {
  const time_t t = static_cast<time_t>(utc);
  struct tm parts;
  gmtime_r(&t, &parts);
  if (parts.tm_min == 0) return std::to_string(parts.tm_hour) + " horas";
  return std::to_string(parts.tm_hour) + " e " + std::to_string(parts.tm_min);
}

std::string Playlist(const std::string& header) {
  return "#EXTM3U" + header +
         "\n#EXTINF:-1 tvg-id=\"nickonline.br\" tvg-name=\"NickOnline\" group-title=\"Infantil\","
         "Nick Online HD\nhttp://canais.exemplo/nick.m3u8\n"
         "#EXTINF:-1 tvg-id=\"outro.br\" group-title=\"Infantil\",Outro Canal\n"
         "http://canais.exemplo/outro.m3u8\n";
}

class TelviGuide : public testing::Test {
 protected:
  void SetUp() override {
    drive_.Write("telvi/telvi.cfg", W(kSettings));
    drive_.Write("telvi/lista.tlv", "Nick=" + server_.Url("/lista.m3u") + "\r\n");
  }
  testing_support::SessionResult Run(const std::vector<std::string>& keys) {
    return drive_.RunTelvi(keys, {"TZ=UTC0"});
  }
  LocalHttpServer server_;
  TvDrive drive_;
  MovedGuide guide_ = MoveNickGuide();
};

TEST_F(TelviGuide, NowNextScheduleAndOnAirFromTheListsGuide) {
  server_.Serve("/lista.m3u", Playlist(" x-tvg-url=\"" + server_.Url("/nada.xml") + ", " +
                                       server_.Url("/guia.xml.gz") + "\""));
  server_.Serve("/guia.xml.gz", guide_fixtures::Gzip(guide_.xml));
  const auto run =
      Run(Keys({kOpenList, {"Enter", "i", "g", "Esc", "a", "Esc", "Down", "i"}, kLeaveChannels}));
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text << run.screen;
  ExpectSaidInOrder(run.speech, {"Guia de programação disponível: tecla i.", "Infantil",
                                 "Agora: NickCine, até " + Spoken(guide_.nickcine_stop) +
                                     ". Depois: Osmar, A Primeira Fatia do Pão de Forma.",
                                 "Sem guia para este canal."});
  EXPECT_TRUE(drive_.Exists("telvi/listas/Nick.tv.guia")) << "kept beside the list";
  EXPECT_TRUE(drive_.Exists("telvi/listas/Nick.tv.guia.idx"));
  EXPECT_FALSE(drive_.Exists("telvi/listas/Nick.tv.guia.novo"));
  // The schedule opens on the programme on now; "a" names the list's channel.
  bool schedule = false, on_air = false;
  for (const std::string& said : testing_support::SpokenTexts(run.speech)) {
    schedule |= std::regex_match(said, std::regex(R"(([^ ]+ )?\d\d:\d\d NickCine)"));
    on_air |= said == "Nick Online HD: NickCine";
  }
  EXPECT_TRUE(schedule);
  EXPECT_TRUE(on_air);

  // The next start uses the guide on disk (younger than 12 hours): nothing downloaded, the
  // notice is not said again.
  const size_t requests = server_.Requests().size();
  const auto again = Run(Keys({kOpenList, {"Enter", "i"}, kLeaveChannels}));
  EXPECT_FALSE(Said(again.speech, "Guia de programação disponível: tecla i."));
  EXPECT_TRUE(Said(again.speech, "Agora: NickCine, até " + Spoken(guide_.nickcine_stop) +
                                     ". Depois: Osmar, A Primeira Fatia do Pão de Forma."));
  size_t guide_requests = 0;
  const auto lines = server_.Requests();
  for (size_t i = requests; i < lines.size(); ++i)
    guide_requests += lines[i].find("guia") != std::string::npos;
  EXPECT_EQ(guide_requests, 0u);
}

TEST_F(TelviGuide, BadGuidesSayUnavailableAndDamageNothing) {
  struct Case {
    const char* what;
    std::string body;
    int status;
  } cases[] = {
      {"404", "not found", 404},
      {"not XML", "<html><body>erro</body></html>", 200},
      {"cut short", guide_fixtures::Gzip(guide_.xml).substr(0, 2000), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TvDrive drive;
    drive.Write("telvi/telvi.cfg", W(kSettings));
    drive.Write("telvi/lista.tlv", "Nick=" + server_.Url("/lista.m3u") + "\r\n");
    const std::string path = std::string("/ruim-") + (c.status == 404    ? "404"
                                                      : c.what[0] == 'n' ? "xml"
                                                                         : "cut");
    server_.Serve("/lista.m3u", Playlist(" url-tvg=\"" + server_.Url(path) + "\""));
    server_.Serve(path, c.body, "application/octet-stream", c.status);
    const auto run =
        drive.RunTelvi(Keys({kOpenList, {"Enter", "i", "Down", "i"}, kLeaveChannels}), {"TZ=UTC0"});
    ExpectSaidInOrder(run.speech, {"Infantil", "Nick Online HD", "Guia indisponível.",
                                   "Outro Canal", "Guia indisponível."});
    EXPECT_TRUE(drive.Exists("telvi/listas/Nick.tv"));
    EXPECT_FALSE(drive.Exists("telvi/listas/Nick.tv.guia"));
    EXPECT_FALSE(drive.Exists("telvi/listas/Nick.tv.guia.novo"));
  }
}

TEST_F(TelviGuide, AnOldGoodGuideStaysWhenItsRefreshFails) {
  // A guide from c:\telvi\guias.txt (the list names none), 13 hours old: fetched again, the
  // server answers 404, the old one keeps answering.
  server_.Serve("/lista.m3u", Playlist(""));
  server_.Serve("/guia.xml", "sumiu", "text/plain", 404);
  drive_.Write("telvi/guias.txt",
               "Outra=http://127.0.0.1:1/x\r\nNick=" + server_.Url("/guia.xml") + "\r\n");
  drive_.Write("telvi/listas/Nick.tv.guia", guide_.xml);
  const fs::path kept = drive_.C("telvi/listas/Nick.tv.guia");
  fs::last_write_time(kept, fs::last_write_time(kept) - std::chrono::hours(13));
  const auto run = Run(Keys({kOpenList, {"Enter", "i"}, kLeaveChannels}));
  EXPECT_TRUE(Said(run.speech, "Agora: NickCine, até " + Spoken(guide_.nickcine_stop) +
                                   ". Depois: Osmar, A Primeira Fatia do Pão de Forma."));
  EXPECT_FALSE(Said(run.speech, "Guia indisponível."));
  EXPECT_EQ(drive_.Read("telvi/listas/Nick.tv.guia"), guide_.xml);
  size_t fetched = 0;
  for (const std::string& line : server_.Requests())
    fetched += line.find("/guia.xml") != std::string::npos;
  EXPECT_EQ(fetched, 1u);
}

}  // namespace
