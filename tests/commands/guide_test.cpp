// The compact guide: how a reading becomes channels and ordered programmes, channel matching
// against playlist entries, the questions the menus ask, the sentences, and the index file
// that lets the next start skip the XML (and is never trusted when it does not fit).
#include "commands/guide/guide.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>

#include "commands/guide/guide_loader.hpp"
#include "commands/guide/guide_names.hpp"
#include "commands/guide/guide_text.hpp"
#include "platform/files/file_system.hpp"
#include "tests/support/guide_fixtures.hpp"
#include "tests/support/test_support.hpp"

namespace {

using commands::guide::Guide;
using commands::guide::kNone;
using guide_fixtures::ProgrammeXml;
using guide_fixtures::Tv;
using testing_support::W;

constexpr int64_t T0 = 1777800000;  // a Sunday, 09:20 UTC
constexpr int64_t kMin = 60;

// The XML bytes are read through a GuideBuilder. A read failure is reported with its description,
// but Finish still builds whatever was read.
Guide Build(const std::string& xml) {
  commands::guide::GuideBuilder builder;
  const auto read = platform::ReadXmltvBytes(xml, builder);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().Describe());
  return builder.Finish();
}

// Local time three hours behind UTC, without the time zone database.
class GuideTest : public ::testing::Test {
 protected:
  // The POSIX TZ string "<-03>3" names the zone "-03", three hours west of UTC. tzset makes the C
  // time functions use it. TearDown puts back the earlier TZ, or removes it if there was none.
  void SetUp() override {
    const char* tz = getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
    setenv("TZ", "<-03>3", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  bool had_tz_ = false;
  std::string old_tz_;
};

// Each channel owns a contiguous run of programmes from first_programme. Each one is rendered as
// "title@start-stop", in minutes from T0.
std::vector<std::string> Titles(const Guide& g, size_t channel) {
  std::vector<std::string> titles;
  const auto& c = g.Channel(channel);
  for (size_t i = c.first_programme; i < c.first_programme + c.programme_count; ++i) {
    titles.push_back(std::string(g.Text(g.At(i).title)) + "@" +
                     std::to_string((g.At(i).start - T0) / kMin) + "-" +
                     std::to_string((g.At(i).stop - T0) / kMin));
  }
  return titles;
}

TEST_F(GuideTest, ProgrammesAreOrderedAndMadeGapless) {
  // Out of order, overlapping, a repeated start, one without a stop, and a channel the guide
  // never declares.
  const Guide g = Build(Tv("<channel id=\"a\"><display-name>A</display-name></channel>" +
                           ProgrammeXml("a", T0 + 60 * kMin, T0 + 90 * kMin, "third") +
                           ProgrammeXml("a", T0, T0 + 45 * kMin, "first") +
                           ProgrammeXml("a", T0 + 30 * kMin, T0 + 60 * kMin, "second") +
                           ProgrammeXml("a", T0 + 30 * kMin, T0 + 50 * kMin, "second again") +
                           "<programme start=\"" + platform::FormatXmltvTime(T0 + 90 * kMin) +
                           "\" channel=\"a\"><title>last</title></programme>" +
                           ProgrammeXml("undeclared", T0, T0 + 10 * kMin, "orphan")));
  ASSERT_EQ(g.ChannelCount(), 2u);
  // The programmes are sorted by start. An overlap cuts the earlier stop at the next start, so
  // "first" becomes 0-30. Of the two starting at 30, only "second" stays, with 30-60. "last",
  // which has no stop, gets 90-150 here. The undeclared channel is added as channel 1 and shown by
  // its id.
  EXPECT_EQ(Titles(g, 0),
            (std::vector<std::string>{"first@0-30", "second@30-60", "third@60-90", "last@90-150"}));
  EXPECT_EQ(Titles(g, 1), (std::vector<std::string>{"orphan@0-10"}));
  EXPECT_EQ(g.DisplayName(1), "undeclared");
}

TEST_F(GuideTest, NowNextAndFrom) {
  const Guide g = Build(Tv(ProgrammeXml("a", T0, T0 + 30 * kMin, "one") +
                           ProgrammeXml("a", T0 + 60 * kMin, T0 + 90 * kMin, "two")));
  // Answers are global programme indices. OnNow needs start <= now < stop, so at the exact stop of
  // "one" (30 min) and at 90 min there is nothing on. Next is the first programme starting after
  // now. FirstFrom is the first not yet over, whether on now or next. Before T0, next and from are
  // both 0.
  struct Case {
    int64_t now;
    long on, next, from;
  } cases[] = {
      {T0 - 1, kNone, 0, 0},  // before the guide
      {T0, 0, 1, 0},          // the first second
      {T0 + 30 * kMin - 1, 0, 1, 0},
      {T0 + 30 * kMin, kNone, 1, 1},  // in the gap
      {T0 + 75 * kMin, 1, kNone, 1},
      {T0 + 90 * kMin, kNone, kNone, kNone},  // after the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.OnNow(0, c.now), c.on) << c.now - T0;
    EXPECT_EQ(g.Next(0, c.now), c.next) << c.now - T0;
    EXPECT_EQ(g.FirstFrom(0, c.now), c.from) << c.now - T0;
  }
  EXPECT_EQ(g.OnNow(5, T0), kNone) << "no such channel";
}

TEST_F(GuideTest, ChannelsMatchByIdThenNameThenDisplayName) {
  const Guide g =
      Build(Tv("<channel id=\"Globo.br\"><display-name>TV Globo</display-name></channel>"
               "<channel id=\"SBT.br\"><display-name>SBT</display-name></channel>"
               "<channel id=\"cultura\"><display-name>TV Cultura SP</display-name></channel>"
               "<channel id=\"band\"><display-name>Band News</display-name></channel>"));
  struct Case {
    const char* tvg_id;
    const char* tvg_name;
    const char* name;
    long expected;
  } cases[] = {
      {"Globo.br", "", "", 0},
      {"globo.BR", "", "", 0},            // ids without case
      {"nope.br", "SBT", "", 1},          // unknown id: the tvg-name
      {"", "", "TV Globo HD (720p)", 0},  // quality marks
      {"", "", "TV Globo [1080p] FHD", 0},
      {"", "", "Tv Cultúra SP", 2},       // accents and case
      {"", "", "BAND NEWS \xC2\xA9", 3},  // a symbol after it
      {"", "SBT", "TV Globo", 1},         // tvg-name before the name
      {"", "", "Globo br", 0},            // the id as a last resort
      {"", "", "Record", kNone},
      {"", "", "", kNone},
      {"", "", "HD", kNone},  // nothing but a mark
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.FindChannel(c.tvg_id, W(c.tvg_name), W(c.name)), c.expected)
        << c.tvg_id << "|" << c.tvg_name << "|" << c.name;
  }
  // The accent and case go, the double space becomes one, and "(1080i)" and "4K" are removed.
  EXPECT_EQ(commands::guide::ChannelKey(W("Récord  TV (1080i) 4K")), "record tv");
}

TEST_F(GuideTest, SearchFindsWordsSoonestFirst) {
  const int64_t now = T0 + 10 * kMin;
  // Programmes already over are skipped, which is why "manha" finds nothing. The one on now
  // counts. Results run by start, soonest first, and across channels, so "Novela" comes in by its
  // description. Words match without case or accent, every word must appear, a blank query finds
  // nothing, and the last argument caps the count.
  const Guide g = Build(Tv(
      "<channel id=\"a\"><display-name>Canal A</display-name></channel>" +
      ProgrammeXml("a", T0 - 60 * kMin, T0, "Jornal da Manhã") +  // over: never found
      ProgrammeXml("a", T0, T0 + 60 * kMin, "Jornal Hoje") +
      ProgrammeXml("a", T0 + 3 * 24 * 60 * kMin, T0 + 3 * 24 * 60 * kMin + 60, "Jornal Nacional") +
      ProgrammeXml("b", T0 + 2 * 60 * kMin, T0 + 3 * 60 * kMin, "Novela",
                   "<desc>Um jornal na novela</desc>") +
      ProgrammeXml("b", T0 + 3 * 60 * kMin, T0 + 4 * 60 * kMin, "Filme")));
  std::vector<std::string> found;
  for (size_t i : g.Search(W("JORNAL"), now, 10)) found.emplace_back(g.Text(g.At(i).title));
  EXPECT_EQ(found, (std::vector<std::string>{"Jornal Hoje", "Novela", "Jornal Nacional"}));
  EXPECT_EQ(g.Search(W("jornal novela"), now, 10).size(), 1u) << "every word must be there";
  EXPECT_EQ(g.Search(W("manha"), now, 10).size(), 0u);
  EXPECT_EQ(g.Search("  ", now, 10).size(), 0u);
  EXPECT_EQ(g.Search("jornal", now, 1).size(), 1u);
}

TEST_F(GuideTest, Sentences) {
  // T0 is 06:20 local (UTC-3).
  const Guide g = Build(Tv(ProgrammeXml("a", T0, T0 + 55 * kMin, "Jornal",
                                        "<sub-title>Edição 5</sub-title>"
                                        "<desc>Notícias.</desc><category>Jornalismo</category>"
                                        "<episode-num system=\"onscreen\">E5</episode-num>") +
                           ProgrammeXml("a", T0 + 55 * kMin, T0 + 100 * kMin, "Novela") +
                           ProgrammeXml("b", T0 + 40 * kMin, T0 + 60 * kMin, "Desenho")));
  using commands::guide::NowAndNext;
  EXPECT_EQ(NowAndNext(g, 0, T0 + 5 * kMin), W("Agora: Jornal, até 7 e 15. Depois: Novela."));
  EXPECT_EQ(NowAndNext(g, 0, T0 + 60 * kMin), W("Agora: Novela, até 8 horas."));
  EXPECT_EQ(NowAndNext(g, 1, T0), W("Nada agora. Às 7 horas: Desenho."));
  EXPECT_EQ(NowAndNext(g, 1, T0 + 60 * kMin), "Sem guia para este canal.");
  EXPECT_EQ(NowAndNext(g, kNone, T0), "Sem guia para este canal.");
  EXPECT_EQ(commands::guide::Details(g, 0),
            W("Jornal. Edição 5. Episódio E5. Jornalismo. domingo, das 06:20 às 07:15, "
              "55 minutos. Notícias."));
  // ScheduleItem's time is the reference day. On the same day the item is just the time and title.
  // From the day before, the weekday is added. SearchItem names the channel by its display name,
  // which for the undeclared "b" is its id.
  EXPECT_EQ(commands::guide::ScheduleItem(g, 1, T0), "07:15 Novela");
  EXPECT_EQ(commands::guide::ScheduleItem(g, 1, T0 - 24 * 60 * kMin), "domingo 07:15 Novela");
  EXPECT_EQ(commands::guide::SearchItem(g, 2), "domingo 07:00, b: Desenho");
}

// Keeps the UTC-3 time zone and adds a temporary directory. Write answers the written file's path.
class GuideFilesTest : public GuideTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir_.Write(name, bytes);
  }
  testing_support::TempDir dir_;
};

TEST_F(GuideFilesTest, TheIndexServesTheNextLoadAndIsRemadeWhenTheGuideChanges) {
  const std::string guide = Write("lista.guia", Tv(ProgrammeXml("a", T0, T0 + 60, "Um")));
  // The empty second path means no fresh download. The first load writes an index next to the
  // guide at IndexPathOf.
  auto first = commands::guide::LoadGuideFiles({guide, ""});
  ASSERT_TRUE(first.ok());
  const std::string index = commands::guide::IndexPathOf(guide);
  ASSERT_TRUE(std::filesystem::exists(index));
  // An index that fits is read instead of the XML: damage the XML to prove it.
  const auto when = std::filesystem::last_write_time(guide);
  // "Xx" has as many bytes as "Um", and the old modification time is put back. Size and time then
  // still fit the index, so the stale title is what loads.
  Write("lista.guia", Tv(ProgrammeXml("a", T0, T0 + 60, "Xx")));
  std::filesystem::last_write_time(guide, when);
  auto again = commands::guide::LoadGuideFiles({guide, ""});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->Text(again->At(0).title), "Um");
  // The lookup by "A" finds channel "a" without case even on a guide read from the index.
  EXPECT_EQ(again->FindChannel("A", "", ""), 0) << "the channel index is rebuilt";
  // A guide changed since: read again.
  std::filesystem::last_write_time(guide, when + std::chrono::seconds(5));
  auto changed = commands::guide::LoadGuideFiles({guide, ""});
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed->Text(changed->At(0).title), "Xx");
}

TEST_F(GuideFilesTest, ADamagedIndexIsNeverTrusted) {
  const std::string guide = Write(
      "g.xml", Tv(ProgrammeXml("a", T0, T0 + 60, "Um") + ProgrammeXml("b", T0, T0 + 60, "Dois")));
  ASSERT_TRUE(commands::guide::LoadGuideFiles({guide, ""}).ok());
  const std::string index = commands::guide::IndexPathOf(guide);
  const std::string good = testing_support::ReadFile(index);
  const auto facts = platform::FactsOfTarget(guide);
  ASSERT_TRUE(facts.ok());
  // One byte in every 7 is flipped in turn. Load, given the guide's size and modification time,
  // may refuse the result. If it accepts it, asking questions of every channel and searching must
  // still work without reading outside the data.
  for (size_t at = 0; at < good.size(); at += 7) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x5A);
    std::ofstream(index, std::ios::binary | std::ios::trunc) << bad;
    auto loaded = Guide::Load(index, facts->size, facts->modified_ns);
    if (!loaded) continue;
    // A change the checks cannot see (a time, a text's byte) must still leave it usable.
    for (size_t c = 0; c < loaded->ChannelCount(); ++c) {
      (void)loaded->OnNow(c, T0);
      (void)loaded->DisplayName(c);
    }
    (void)loaded->Search("um", T0, 5);
  }
  // An index one byte short must be refused.
  std::ofstream(index, std::ios::binary | std::ios::trunc) << good.substr(0, good.size() - 1);
  EXPECT_FALSE(Guide::Load(index, facts->size, facts->modified_ns).ok()) << "cut short";
}

TEST_F(GuideFilesTest, AFreshDownloadReplacesTheGuideOnlyWhenReadWhole) {
  const std::string guide = Write("g.guia", Tv(ProgrammeXml("a", T0, T0 + 60, "Velho")));
  const std::string fresh = dir_.path().string() + "/g.guia.novo";
  struct Case {
    const char* what;
    std::string fresh_bytes;
    const char* title;  // loaded afterwards
  } cases[] = {
      {"cut short", Tv(ProgrammeXml("a", T0, T0 + 60, "Novo")).substr(0, 40), "Velho"},
      {"an error page", "<html>404</html>", "Velho"},
      {"a gzip bomb's start", guide_fixtures::Gzip("<tv>").substr(0, 12), "Velho"},
      {"good", guide_fixtures::Gzip(Tv(ProgrammeXml("a", T0, T0 + 60, "Novo"))), "Novo"},
  };
  for (const Case& c : cases) {
    Write("g.guia.novo", c.fresh_bytes);
    auto loaded = commands::guide::LoadGuideFiles({guide, fresh});
    ASSERT_TRUE(loaded.ok()) << c.what;
    EXPECT_EQ(loaded->Text(loaded->At(0).title), c.title) << c.what;
    EXPECT_FALSE(std::filesystem::exists(fresh)) << c.what << ": the download is used up";
    auto reread = commands::guide::LoadGuideFiles({guide, ""});
    ASSERT_TRUE(reread.ok()) << c.what;
    EXPECT_EQ(reread->Text(reread->At(0).title), c.title) << c.what << ": kept on disk";
  }
  // No guide at all, and a bad download: the download's error.
  std::filesystem::remove(guide);
  Write("g.guia.novo", "nada");
  EXPECT_FALSE(commands::guide::LoadGuideFiles({guide, fresh}).ok());
  EXPECT_FALSE(commands::guide::LoadGuideFiles({guide, ""}).ok());
}

TEST_F(GuideTest, TheRealGuideShifted) {
  const std::string xml =
      testing_support::ReadFile(guide_fixtures::FixturePath("nickonline-br.xml"));
  const int64_t now = 1800000000;
  const Guide g =
      Build(guide_fixtures::ShiftTimes(xml, guide_fixtures::OffsetPlacing(xml, 4, now, 60)));
  ASSERT_EQ(g.ChannelCount(), 1u);
  const long on = g.OnNow(0, now);
  ASSERT_NE(on, kNone);
  EXPECT_EQ(g.Text(g.At(on).title), "NickCine");
  EXPECT_EQ(g.Text(g.At(on).sub_title), "Hotel 4");
  EXPECT_EQ(g.Text(g.At(g.Next(0, now)).title), W("Osmar, A Primeira Fatia do Pão de Forma"));
  // Keys are not compared with spaces removed: "Nick Online" fails, while "NickOnline HD" matches
  // once the HD mark is dropped.
  EXPECT_EQ(g.FindChannel("", "", "Nick Online"), kNone);
  EXPECT_EQ(g.FindChannel("", "", "NickOnline HD"), 0);
}

}  // namespace
