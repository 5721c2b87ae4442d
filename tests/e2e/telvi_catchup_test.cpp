// Catch-up through telvi's channel guide ("g"): a channel with catch-up (its own attributes or
// those of the #EXTM3U line) lists the programmes that already passed, and Enter on one of them
// hands the external player the archive address built from the channel's catch-up kind and
// source; without catch-up the guide starts at the programme on now, which plays live.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/xmltv/guide_clock.hpp"
#include "platform/xmltv/xmltv_reader.hpp"
#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/guide_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::Keys;
using testing_support::kLeaveChannels;
using testing_support::kOpenList;
using testing_support::LocalHttpServer;
using testing_support::Said;
using testing_support::TvDrive;
using testing_support::W;

// The PLAYER value names c:\players\player.exe, which Prepare writes on the drive as a script, so
// choosing a programme launches an external player.
const char kSettings[] =
    "LSTURL=Lista aberta ao iniciar@\r\nPLAYER=Player externo (* para o player interno)@"
    "c:\\players\\player.exe\r\n"
    "UPAUTO=Baixar de novo a lista a cada carga|Sim|N\xE3o@0\r\n"
    "PORGRUPO=Mostrar os canais por grupo|Sim|N\xE3o@1\r\n"
    "RIPDIR=Pasta dos downloads de grupos@c:\\telvi\\downloads\r\n";

// Seconds as returned by platform::ParseXmltvTime, compared directly with the numbers telvi puts
// into archive addresses.
struct Times {
  int64_t start = 0;
  int64_t stop = 0;
};

// Start and stop of every programme of the guide, in file order.
std::vector<Times> ProgrammeTimes(const std::string& xml) {
  // Matches only programmes whose start attribute is directly followed by stop, each as 14 digits,
  // a space and a signed four-digit zone.
  static const std::regex times(R"re(start="(\d{14} [+-]\d{4})" stop="(\d{14} [+-]\d{4})")re");
  std::vector<Times> out;
  for (std::sregex_iterator it(xml.begin(), xml.end(), times), end; it != end; ++it) {
    Times t;
    t.start = platform::ParseXmltvTime((*it)[1].str()).value();
    t.stop = platform::ParseXmltvTime((*it)[2].str()).value();
    out.push_back(t);
  }
  return out;
}

// header is appended right after "#EXTM3U", so it must begin with a space; only the first channel
// gets nick_attributes, the second never has catch-up.
std::string Playlist(const std::string& header, const std::string& nick_attributes) {
  return "#EXTM3U" + header + "\n#EXTINF:-1 tvg-id=\"nickonline.br\" " + nick_attributes +
         " group-title=\"Infantil\",Nick Online HD\nhttp://canais.exemplo/nick.m3u8\n"
         "#EXTINF:-1 tvg-id=\"outro.br\" group-title=\"Infantil\",Outro Canal\n"
         "http://canais.exemplo/outro.m3u8\n";
}

class TelviCatchup : public testing::Test {
 protected:
  TelviCatchup() {
    const std::string xml =
        testing_support::ReadFile(guide_fixtures::FixturePath("nickonline-br.xml"));
    // Four minutes into the fifth programme of the file: four programmes passed today.
    const int64_t now = platform::NowUtcSeconds();
    guide_ = guide_fixtures::ShiftTimes(xml, guide_fixtures::OffsetPlacing(xml, 4, now, 240));
    // Parsed from the shifted guide, so times_ holds the same instants the server hands telvi.
    times_ = ProgrammeTimes(guide_);
  }
  void SetUp() override { server_.Serve("/guia.xml", guide_); }

  // The player writes its arguments, one per line, beside itself.
  void Prepare(TvDrive& drive, const std::string& playlist) {
    drive.Write("telvi/telvi.cfg", W(kSettings));
    drive.Write("telvi/lista.tlv", "Nick=" + server_.Url("/lista.m3u") + "\r\n");
    drive.Write("players/player.exe",
                "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/argumentos.txt\"\n");
    chmod(drive.C("players/player.exe").c_str(), 0755);
    // The same server_ serves every case of a test, so each Prepare replaces the playlist served
    // before it.
    server_.Serve("/lista.m3u", playlist);
  }

  // The player is started without telvi waiting for it: its record is waited for.
  static std::string PlayerArguments(const TvDrive& drive) {
    // Waits up to 600 × 50 ms, 30 seconds; an empty string when nothing appeared makes the
    // expectation fail.
    for (int i = 0; i < 600 && !drive.Exists("players/argumentos.txt"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return drive.Exists("players/argumentos.txt") ? drive.Read("players/argumentos.txt") : "";
  }

  // Begins with a space because Playlist appends it directly after "#EXTM3U".
  std::string GuideHeader() const { return " x-tvg-url=\"" + server_.Url("/guia.xml") + "\""; }

  LocalHttpServer server_;
  std::string guide_;
  std::vector<Times> times_;
};

TEST_F(TelviCatchup, APastProgrammePlaysItsCatchupAddress) {
  // times_[3] and times_[0] are read below, and the programme on now is times_[4].
  ASSERT_GE(times_.size(), 6u);
  // previous is the programme just before the one on now; oldest is the first of the file.
  const Times previous = times_[3], oldest = times_[0];
  const auto at = [](int64_t t) { return std::to_string(t); };
  struct Case {
    const char* what;
    std::string header;
    std::string attributes;
    std::vector<std::string> guide_keys;
    // Matched against the whole file, so the trailing "\n" stands for the script's newline and
    // exactly one argument is allowed; with {utc}-{duration}, a start of 1000 and stop of 2800
    // give ".../1000-1800.ts".
    std::string played;  // a regular expression
  } cases[] = {
      {"the channel's own default source, the programme before the one on now",
       GuideHeader(),
       "catchup=\"default\" catchup-days=\"2\" "
       "catchup-source=\"http://arquivo.exemplo/nick/{utc}-{duration}.ts\"",
       {"Up", "Enter"},
       "http://arquivo\\.exemplo/nick/" + at(previous.start) + "-" +
           at(previous.stop - previous.start) + "\\.ts\n"},
      {"append inherited from the #EXTM3U line, the oldest programme",
       GuideHeader() + " catchup=\"append\" catchup-days=\"1\" "
                       "catchup-source=\"?inicio=${start}&fim=${end}\"",
       "",
       {"Home", "Enter"},
       "http://canais\\.exemplo/nick\\.m3u8\\?inicio=" + at(oldest.start) +
           "&fim=" + at(oldest.stop) + "\n"},
      {"shift from the #EXTM3U line, the channel's own days",
       GuideHeader() + " catchup=\"shift\"",
       "catchup-days=\"3\"",
       {"Up", "Enter"},
       "http://canais\\.exemplo/nick\\.m3u8\\?utc=" + at(previous.start) + "&lutc=\\d+\n"},
      {"a kind without days goes back one day",
       GuideHeader(),
       "catchup=\"shift\"",
       {"Home", "Enter"},
       "http://canais\\.exemplo/nick\\.m3u8\\?utc=" + at(oldest.start) + "&lutc=\\d+\n"},
      {"no catch-up: the guide starts at the programme on now, which plays live",
       GuideHeader(),
       "",
       {"Home", "Enter"},
       "http://canais\\.exemplo/nick\\.m3u8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TvDrive drive;
    Prepare(drive, Playlist(c.header, c.attributes));
    // Enter opens the list's group, g opens the guide on the programme on now; Up then steps to
    // the previous one and Home to the first listed.
    std::vector<std::string> keys = {"Enter", "g"};
    keys.insert(keys.end(), c.guide_keys.begin(), c.guide_keys.end());
    // TZ=UTC0 is passed to telvi's run so its clock matches the UTC times computed here.
    const auto run = drive.RunTelvi(Keys({kOpenList, keys, kLeaveChannels}), {"TZ=UTC0"});
    // A failed run ends the whole test, not just this case.
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text << run.screen;
    EXPECT_TRUE(Said(run.speech, "Abrindo Nick Online HD no player externo."))
        << testing::PrintToString(run.speech);
    const std::string played = PlayerArguments(drive);
    EXPECT_TRUE(std::regex_match(played, std::regex(c.played))) << played;
  }
}

// A programme still to come only reads its details; a channel whose catch-up is on another
// channel's line gets none of it.
TEST_F(TelviCatchup, FutureProgrammesAndOtherChannelsDoNotPlay) {
  struct Case {
    const char* what;
    std::string playlist;
    std::vector<std::string> keys;
  } cases[] = {
      {"the programme after the one on now",
       Playlist(GuideHeader(), "catchup=\"default\" catchup-days=\"2\" catchup-source=\"x{utc}\""),
       {"Enter", "g", "Down", "Enter", "Esc"}},
      {"catch-up on the other channel only",
       "#EXTM3U" + GuideHeader() +
           "\n#EXTINF:-1 tvg-id=\"outro.br\" catchup=\"shift\" catchup-days=\"2\" "
           "group-title=\"Infantil\",Outro Canal\nhttp://canais.exemplo/outro.m3u8\n"
           "#EXTINF:-1 tvg-id=\"nickonline.br\" group-title=\"Infantil\",Nick Online HD\n"
           "http://canais.exemplo/nick.m3u8\n",
       {"Enter", "Down", "g", "Up", "Enter", "Esc"}},
  };
  // Every case gets a fresh drive, so an argument file from an earlier case cannot leak in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TvDrive drive;
    Prepare(drive, c.playlist);
    const auto run = drive.RunTelvi(Keys({kOpenList, c.keys, kLeaveChannels}), {"TZ=UTC0"});
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text << run.screen;
    // The guide title proves g opened Nick's guide, so the missing launch is not a navigation
    // failure.
    EXPECT_TRUE(Said(run.speech, "Programação do canal Nick Online HD"))
        << testing::PrintToString(run.speech);
    EXPECT_FALSE(Said(run.speech, "Abrindo Nick Online HD no player externo."));
    // No argument file at all means nothing was launched, live address included.
    EXPECT_FALSE(drive.Exists("players/argumentos.txt"));
  }
}

}  // namespace
