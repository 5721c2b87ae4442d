// The XMLTV reader: plain and gzip guides told apart by content, the texts it hands on
// (languages, entities, CDATA, blanks, long texts cut), and every way a guide can be bad.
#include "platform/xmltv/xmltv_reader.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/guide_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using guide_fixtures::Gzip;
using guide_fixtures::Tv;
using testing_support::W;

// Records each channel and programme the reader hands over, in the order of the callbacks, so a
// test can count and inspect them once ReadXmltvBytes has returned.
struct Collected : platform::XmltvSink {
  std::vector<platform::XmltvChannel> channels;
  std::vector<platform::XmltvProgramme> programmes;
  void Channel(const platform::XmltvChannel& c) override { channels.push_back(c); }
  void Programme(const platform::XmltvProgramme& p) override { programmes.push_back(p); }
};

// One channel with two display names, and one programme with an English title before a Portuguese
// one, a pt-BR category holding a UTF-8 í, and two episode-num forms; start 20:00 and stop 21:15
// at the same offset.
const std::string kOne =
    Tv("<channel id=\"a.br\"><display-name lang=\"en\">A One</display-name>"
       "<display-name>A Um</display-name></channel>\n"
       "<programme start=\"20260101200000 -0300\" stop=\"20260101211500 -0300\" channel=\"a.br\">"
       "<title lang=\"en\">News</title><title lang=\"pt\">Jornal</title>"
       "<desc>Hoje</desc><category lang=\"pt-BR\">Not\xC3\xAD"
       "cias</category>"
       "<episode-num system=\"xmltv_ns\">0.4.</episode-num>"
       "<episode-num system=\"onscreen\">T1 E5</episode-num></programme>\n");

// The same guide as plain text, as one gzip stream, as two gzip members split at byte 100, and as
// gzip followed by 16 zero bytes must all give identical results.
TEST(XmltvReader, PlainAndGzipAreToldApartByContent) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"plain", kOne},
      {"gzip", Gzip(kOne)},
      {"two gzip members", Gzip(kOne.substr(0, 100)) + Gzip(kOne.substr(100))},
      {"gzip with padding after it", Gzip(kOne) + std::string(16, '\0')},
  };
  // A fresh Collected per case keeps one case's counts from adding to the next.
  for (const Case& c : cases) {
    Collected got;
    const auto read = platform::ReadXmltvBytes(c.bytes, got);
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error().Describe();
    ASSERT_EQ(got.channels.size(), 1u) << c.what;
    EXPECT_EQ(got.channels[0].id, "a.br");
    EXPECT_EQ(got.channels[0].display_names, (std::vector<std::string>{"A One", "A Um"}));
    ASSERT_EQ(got.programmes.size(), 1u) << c.what;
    const auto& p = got.programmes[0];
    EXPECT_EQ(p.channel, "a.br");
    // 21:15:00 minus 20:00:00 at the same -0300 offset is 4500 seconds; the offset cancels in the
    // difference.
    EXPECT_EQ(p.stop - p.start, 75 * 60);
    EXPECT_EQ(p.title, "Jornal") << "Portuguese wins over a language given first";
    EXPECT_EQ(p.desc, "Hoje");
    EXPECT_EQ(p.category, W("Notícias")) << "pt-BR counts as Portuguese; UTF-8 becomes 1252";
    EXPECT_EQ(p.episode, "T1 E5") << "the on-screen form is the one to say";
  }
}

// Each case sets only the title's content and checks the Windows-1252 text the sink receives.
TEST(XmltvReader, TextsAsTheyShouldBeSaid) {
  // One 10000-character word has no blank to cut at, so the expected title is kMaxTitleChars - 3
  // x's plus "...", exactly kMaxTitleChars long.
  const std::string long_title(10000, 'x');
  // 3000 copies of "palavra " make 24000 characters of short words, far over kMaxDescChars.
  const std::string words = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "palavra ";
    return s;
  }();
  struct Case {
    const char* what;
    std::string inside;  // the title element's content
    std::string title;   // what the sink gets, Windows-1252
  } cases[] = {
      {"entities", "Tom &amp; Jerry &lt;3 &#233; &#x00E7;", W("Tom & Jerry <3 é ç")},
      {"CDATA", "<![CDATA[A <b>negrito</b> & cia]]>", "A <b>negrito</b> & cia"},
      {"blanks and line ends", "\n   Bom\t\tdia\r\n  Brasil  ", "Bom dia Brasil"},
      {"outside Windows-1252", "\xE2\x98\x85 Estrela", "? Estrela"},
      {"one endless word", long_title, std::string(platform::kMaxTitleChars - 3, 'x') + "..."},
  };
  for (const Case& c : cases) {
    Collected got;
    // The programme has a start and a channel but no stop, which the reader reports as stop 0.
    const auto read = platform::ReadXmltvBytes(
        Tv("<programme start=\"20260101000000 +0000\" channel=\"c\"><title>" + c.inside +
           "</title></programme>"),
        got);
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error().Describe();
    ASSERT_EQ(got.programmes.size(), 1u) << c.what;
    EXPECT_EQ(got.programmes[0].title, c.title) << c.what;
    EXPECT_EQ(got.programmes[0].stop, 0) << "no stop given";
  }
  // Many words: cut at a blank, never inside a word.
  Collected got;
  ASSERT_TRUE(platform::ReadXmltvBytes(
                  Tv("<programme start=\"20260101000000\" channel=\"c\"><title>x</title><desc>" +
                     words + "</desc></programme>"),
                  got)
                  .ok());
  const std::string& desc = got.programmes.at(0).desc;
  // The cut stays within the limit but keeps more than two thirds of it, and it ends on a whole
  // word: " palavra..." is 1 + 7 + 3 = 11 characters.
  EXPECT_LE(desc.size(), platform::kMaxDescChars);
  EXPECT_GT(desc.size(), platform::kMaxDescChars * 2 / 3);
  EXPECT_EQ(desc.substr(desc.size() - 11), " palavra...");
}

// A bad start, a missing channel attribute and a channel without id each drop only that element,
// while the read as a whole still succeeds.
TEST(XmltvReader, ProgrammesThatCannotBePlacedAreSkipped) {
  Collected got;
  ASSERT_TRUE(platform::ReadXmltvBytes(
                  Tv("<programme start=\"garbage\" channel=\"c\"><title>a</title></programme>"
                     "<programme start=\"20260101000000\"><title>b</title></programme>"
                     "<programme start=\"20260101000000\" channel=\"c\"><title>ok</title>"
                     "</programme><channel><display-name>no id</display-name></channel>"),
                  got)
                  .ok());
  ASSERT_EQ(got.programmes.size(), 1u);
  EXPECT_EQ(got.programmes[0].title, "ok");
  EXPECT_TRUE(got.channels.empty());
}

// Unlike the skipped programmes above, each of these inputs fails the whole read.
TEST(XmltvReader, BadGuidesFail) {
  // The "gzip damaged" case keeps gzip's fixed 10-byte header and overwrites all the compressed
  // data that follows it.
  const std::string gz = Gzip(kOne);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"an error page", "<html><body>404 Not Found</body></html>"},
      {"not XML at all", "HTTP/1.1 404\r\n\r\nnot found"},
      {"cut short", kOne.substr(0, kOne.size() / 2)},
      {"gzip cut short", gz.substr(0, gz.size() / 2)},
      {"gzip damaged", gz.substr(0, 10) + std::string(gz.size() - 10, 'x')},
      {"undeclared entity", Tv("<programme start=\"20260101000000\" channel=\"c\">"
                               "<title>&bogus;</title></programme>")},
  };
  for (const Case& c : cases) {
    Collected got;
    const auto read = platform::ReadXmltvBytes(c.bytes, got);
    EXPECT_FALSE(read.ok()) << c.what;
  }
}

// The third argument of ReadXmltvBytes caps the decompressed size. Here it is 1 MiB against 8 MiB
// of blanks, so the read stops with EFBIG. A 16 MiB cap lets the same bytes through.
TEST(XmltvReader, ADecompressedSizeOverTheLimitStopsTheRead) {
  // A guide of blanks that inflates far beyond its compressed size.
  const std::string bomb = Gzip("<tv>" + std::string(8 << 20, ' ') + "</tv>");
  // Proves the input is small when compressed, so the failure comes from the inflated size and not
  // from the input size.
  ASSERT_LT(bomb.size(), 100000u);
  Collected got;
  const auto read = platform::ReadXmltvBytes(bomb, got, 1 << 20);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, EFBIG);
  EXPECT_TRUE(platform::ReadXmltvBytes(bomb, got, 16 << 20).ok()) << "the same under the limit";
}

// With windows-1252 declared, the bytes 0xE7 and 0x80 reach the sink unchanged, because the sink
// already works in that encoding.
TEST(XmltvReader, WindowsEncodingDeclared) {
  Collected got;
  ASSERT_TRUE(
      platform::ReadXmltvBytes("<?xml version=\"1.0\" encoding=\"windows-1252\"?><tv><programme "
                               "start=\"20260101000000\" channel=\"c\"><title>Ca\xE7"
                               "a \x80</title>"
                               "</programme></tv>",
                               got)
          .ok());
  EXPECT_EQ(got.programmes.at(0).title,
            "Ca\xE7"
            "a \x80");
}

// Every passing case names 2026-05-03 11:42:50 UTC, written at three offsets, with no offset
// (taken as UTC) and with no blank before the offset. The 12-digit form lacks seconds, which gives
// 50 less. 2000-02-29 checks a leap day. A short text, month 13, a non-digit and a two-digit
// offset all give EINVAL.
TEST(XmltvReader, Times) {
  struct Case {
    const char* text;
    bool ok;
    int64_t utc;
  } cases[] = {
      {"20260503084250 -0300", true, 1777808570}, {"20260503114250 +0000", true, 1777808570},
      {"20260503114250", true, 1777808570},       {"202605031142 +0000", true, 1777808520},
      {"20260503144250 +0300", true, 1777808570}, {"20260503084250-0300", true, 1777808570},
      {"20000229000000 +0000", true, 951782400},  {"2026050311", false, 0},
      {"20261303114250 +0000", false, 0},         {"2026050311425x +0000", false, 0},
      {"20260503114250 +03", false, 0},
  };
  for (const Case& c : cases) {
    const auto utc = platform::ParseXmltvTime(c.text);
    EXPECT_EQ(utc.ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*utc, c.utc) << c.text;
    } else {
      EXPECT_EQ(utc.error().code, EINVAL) << c.text;
    }
  }
}

// Reads a plain fixture and a gzip fixture from disk. For the gzip file it also reports progress
// through a callback that returns true to go on.
TEST(XmltvReader, RealGuides) {
  Collected nick;
  ASSERT_TRUE(platform::ReadXmltvFile(guide_fixtures::FixturePath("nickonline-br.xml"), nick).ok());
  EXPECT_EQ(nick.channels.size(), 1u);
  ASSERT_EQ(nick.programmes.size(), 91u);
  EXPECT_EQ(nick.programmes[0].title, "Bob Esponja");
  EXPECT_EQ(nick.programmes[0].sub_title, "T5 Ep37");
  EXPECT_EQ(nick.programmes[0].desc, W("Bob Esponja — T5 Ep37"));
  EXPECT_EQ(nick.programmes[5].title, W("Osmar, A Primeira Fatia do Pão de Forma"));

  Collected gz;
  uint64_t last_done = 0, total = 0;
  ASSERT_TRUE(platform::ReadXmltvFile(guide_fixtures::FixturePath("epgshare01-sample.xml.gz"), gz,
                                      [&](uint64_t done, uint64_t of) {
                                        last_done = done, total = of;
                                        return true;
                                      })
                  .ok());
  EXPECT_EQ(gz.channels.size(), 2u);
  EXPECT_GT(gz.programmes.size(), 10u);
  EXPECT_EQ(last_done, total) << "progress reaches the whole file";

  Collected none;
  // A missing file fails with the ENOENT from opening it.
  const auto missing = platform::ReadXmltvFile("/nonexistent/guia.xml", none);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ENOENT);
}

// A progress callback that returns false on its first call ends the read with ECANCELED.
TEST(XmltvReader, ProgressCanStopTheRead) {
  Collected got;
  const auto read = platform::ReadXmltvFile(guide_fixtures::FixturePath("nickonline-br.xml"), got,
                                            [](uint64_t, uint64_t) { return false; });
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, ECANCELED);
}

}  // namespace
