// Tests of the Portuguese engine's prosody stage: the prosody file and its messages, the diphone
// list, tokens and classes, prosody codes, and the phoneme lines with their exact durations,
// pitch points and bridged gaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/brevo/prosody.hpp"
#include "tests/support/test_support.hpp"

namespace speech::brevo {
namespace {

using testing_support::TempDir;
using testing_support::W;
using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

const char* const kProsodyFile =
    "; durações em ms\n"
    "[DURAÇÃO]\n"
    "a = 100\n"
    "* comentário\n"
    "k=60\n"
    "_,=200\n"
    "__=300\n"
    "longo=70\n"
    "[CHAVES]\n"
    "  de = pr\n"
    "casa=sub\n"
    "o=ar\n"
    "[PROSÓDIA]\n"
    "hertz=200\n"
    "TABHERTZ=0,10,20,30,40,100,60,70,80,90\n"
    "pr|XX|=456\n"
    "|AR|=?77\n"
    "|..|=321\n"
    "[OUTRA]\n"
    "|XX|=999\n";

struct Loaded {
  ProsodyTables tables;
  Lines messages;
  bool ok = false;
};

Loaded Parse(const std::string& utf8) {
  Loaded loaded;
  loaded.ok = ParseProsody(SplitLines(W(utf8)), "portug.pro", loaded.tables,
                           [&](std::string_view m) { loaded.messages.emplace_back(m); });
  return loaded;
}

TEST(BrevoProsodyFile, SectionsEntriesAndPitchSettings) {
  const Loaded loaded = Parse(kProsodyFile);
  ASSERT_TRUE(loaded.ok);
  EXPECT_TRUE(loaded.messages.empty());
  const ProsodyTables& t = loaded.tables;
  EXPECT_EQ(t.durations, (std::vector<std::pair<std::string, int>>{
                             {"a", 100}, {"k", 60}, {"_,", 200}, {"__", 300}, {"lo", 70}}));
  // Sorted by word; classes cut to two characters.
  EXPECT_EQ(t.key_words, (std::vector<std::pair<std::string, std::string>>{
                             {"CASA", "SU"}, {"DE", "PR"}, {"O", "AR"}}));
  EXPECT_EQ(t.base_hertz, 200);
  EXPECT_EQ(t.pitch_table[5], 100);
  EXPECT_EQ(t.pitch_table[9], 90);
  ASSERT_EQ(t.rules.size(), 3u);  // the section after [PROSÓDIA] is not read
  EXPECT_EQ(t.rules[0].patterns, (std::array<std::string, 3>{"PR", "XX", ""}));
  EXPECT_EQ(t.rules[1].result, "?77");
}

TEST(BrevoProsodyFile, FaultsGiveTheirMessagesWithFileAndLine) {
  const struct {
    const char* file;
    bool ok;
    const char* message;  // UTF-8
  } cases[] = {
      {"[CHAVES]\n[PROSÓDIA]\n", false, "portug.pro: Duração dos difones errada ou ausente"},
      {"[DURAÇÃO]\na\n[CHAVES]\n[PROSÓDIA]\n", false,
       "portug.pro:2: Configuração da prosódia: fonema errado: a"},
      {"[DURAÇÃO]\na=x\n[CHAVES]\n[PROSÓDIA]\n", true,
       "portug.pro:2: Configuração da prosódia: fonema errado: a=x"},
      {"[DURAÇÃO]\n[PROSÓDIA]\n", false, "portug.pro: Prosódia: palavras chaves ausentes"},
      {"[DURAÇÃO]\n[CHAVES]\nde\n[PROSÓDIA]\n", false,
       "portug.pro:3: Configuração da prosódia: chave errada: de"},
      {"[DURAÇÃO]\n[CHAVES]\n", false, "portug.pro: Prosódia: especificações ausentes"},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|XX|\n", false,
       "portug.pro:4: Configuração da prosódia: chave errada: |XX|"},
  };
  for (const auto& c : cases) {
    const Loaded loaded = Parse(c.file);
    EXPECT_EQ(loaded.ok, c.ok) << c.file;
    ASSERT_EQ(loaded.messages.size(), 1u) << c.file;
    EXPECT_EQ(loaded.messages[0], W(c.message));
  }
  // A duration that is not a number counts as 100.
  EXPECT_EQ(Parse("[DURAÇÃO]\na=x\n[CHAVES]\n[PROSÓDIA]\n").tables.durations[0].second, 100);

  TempDir dir;
  ProsodyTables tables;
  Lines shown;
  EXPECT_FALSE(LoadProsody((dir.path() / "none.pro").string(), "none.pro", tables,
                           [&](std::string_view m) { shown.emplace_back(m); }));
  EXPECT_EQ(shown, (Lines{W("none.pro: Configuração da prosódia não foi achada")}));
}

TEST(BrevoProsodyFile, PitchValuesKeepTheirLastLoadAndBadNumbersCountZero) {
  Loaded loaded = Parse(kProsodyFile);
  ASSERT_TRUE(ParseProsody(SplitLines("[DURA\xC7\xC3O]\n[CHAVES]\n[PROS\xD3"
                                      "DIA]\n"),
                           "p", loaded.tables, nullptr));
  EXPECT_EQ(loaded.tables.base_hertz, 200);
  EXPECT_EQ(loaded.tables.pitch_table[5], 100);
  EXPECT_TRUE(loaded.tables.rules.empty());
  const Loaded bad = Parse("[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nHERTZ=x\nTABHERTZ=1,y,3\n");
  EXPECT_EQ(bad.tables.base_hertz, 0);
  EXPECT_EQ(bad.tables.pitch_table, (std::array<int, 10>{1, 0, 3}));
}

TEST(BrevoDiphoneList, PairsOfNamesLookedUpWithoutCase) {
  const DiphoneList list =
      ParseDiphoneList("; comentário\n! outro\n* mais um\n\n a b 120\n_\ta\nr2-_\nE@ s2 x\n  \n");
  EXPECT_EQ(list.pairs, (Lines{"A-B", "E@-S2", "R2-_", "_-A"}));
  EXPECT_TRUE(list.Has("a", "b"));
  EXPECT_TRUE(list.Has("A", "B"));
  EXPECT_TRUE(list.Has("r2", "_"));
  EXPECT_FALSE(list.Has("b", "a"));
  TempDir dir;
  DiphoneList loaded;
  EXPECT_FALSE(LoadDiphoneList((dir.path() / "none.dfn").string(), loaded));
  ASSERT_TRUE(LoadDiphoneList(dir.Write("d.dfn", "a b\r\nb a\r\n"), loaded));
  EXPECT_TRUE(loaded.Has("b", "a"));
}

TEST(BrevoTokens, ClassesAndPhraseBoundaries) {
  const ProsodyTables tables = Parse(kProsodyFile).tables;
  EXPECT_EQ(Tokenise(W(" casa de Ana, sim... ok? fim."), tables),
            (Lines{"[--]", "[SU]casa", "[PR]de", "[XX]Ana", "[,,],", "[XX]sim", "[.-].", "[--]",
                   "[XX]ok", "[??]?", "[--]", "[XX]fim", "[..].", "[--]"}));
  EXPECT_EQ(Tokenise("   ", tables), (Lines{"[--]"}));
  EXPECT_EQ(Tokenise("..", tables), (Lines{"[--]", "[.-].", "[--]"}));
  EXPECT_EQ(Tokenise(W("ação!"), tables), (Lines{"[--]", W("[XX]ação"), "[!!]!", "[--]"}));
}

TEST(BrevoProsodyCodes, FirstMatchingRuleAndTheInheritedDigit) {
  const ProsodyTables tables = Parse(kProsodyFile).tables;
  // "de casa": casa (SU) has no rule; "de X" gives 456 on X; "o" (AR) takes the previous
  // result's last digit; the full stop 321.
  EXPECT_EQ(AssignProsodyCodes({"[--]", "[PR]de", "[XX]Ana", "", "[AR]o", "[..].", "[--]"}, tables),
            (Lines{"555|", "555|de", "456|Ana", "677|o", "321|.", "555|"}));
  EXPECT_EQ(AssignProsodyCodes({"[AR]o"}, tables), (Lines{"577|o"}));  // "5" before the first
}

// Phoneme lists through the line step with the fixture's tables.
struct LineCase {
  const char* name;
  Lines phonemes;
  double rate;
  double pitch;
  Lines expected;
};

// DECLINACAO=n: each word of a phrase n per cent below the one before, down to 80 per cent,
// and the next phrase starts again from the top.
TEST(BrevoPhonemeLines, DeclinationLowersEachLaterWordOfAPhrase) {
  std::string file = kProsodyFile;
  file.replace(file.find("hertz=200\n"), 10, "hertz=200\nDECLINACAO=10\n");
  const Loaded loaded = Parse(file);
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.tables.declination_percent, 10);
  const DiphoneList all = ParseDiphoneList("_ a\na a\na _\n_ _\n");
  const Lines out = BuildPhonemeLines({";555|a", "a", "", ";555|a", "a", "", ";555|a", "a", "",
                                       ";555|a", "a", "", ";555|.", "_.", ";555|a", "a", ""},
                                      loaded.tables, all, {});
  EXPECT_EQ(out,
            (Lines{";a", "a 100 50 200", "", ";a", "a 100 50 180", "", ";a", "a 100 50 160", "",
                   ";a", "a 100 50 160", "", ";.", "_ 100 50 200", ";a", "a 100 50 200", ""}));
}

// Only the silence after the utterance's last sound is cut; pauses inside it stay.
TEST(BrevoPhonemeLines, TheTrailingPausesAreCutToTheirLimit) {
  Lines lines = {";a", "a 80 50 200",  ";,", "_ 200 50 190", ";b", "b 60", "",
                 ";.", "_ 336 50 152", ";",  "_ 96",         "",   "_ 96"};
  CapTrailingPause(lines, 100);
  EXPECT_EQ(lines, (Lines{";a", "a 80 50 200", ";,", "_ 200 50 190", ";b", "b 60", "", ";.",
                          "_ 0 50 152", ";", "_ 4", "", "_ 96"}));
  Lines short_pause = {"a 80", "_ 60"};
  CapTrailingPause(short_pause, 100);
  EXPECT_EQ(short_pause, (Lines{"a 80", "_ 60"}));
}

TEST(BrevoPhonemeLines, DurationsPitchPointsAndGaps) {
  Loaded loaded = Parse(kProsodyFile);
  const ProsodyTables& t = loaded.tables;
  const DiphoneList all = ParseDiphoneList("_ k\nk a\na k\na _\n_ a\nk _\na a\n_ _\n");
  const LineCase cases[] = {
      {"a word: first point, stress point, last point",
       {";555|kaka", "k", ">a", "k", "a", ""},
       1.0,
       1.0,
       {";kaka", "k 60 50 200", "a 145 80 200", "k 87", "a 145 50 200", ""}},
      {"rate 0 gives 0.8 of the table outside the stress",
       {";555|a", "a", ""},
       0.8,
       1.0,
       {";a", "a 80 50 200", ""}},
      {"pitch factor", {";555|a", "a", ""}, 1.0, 2.0, {";a", "a 100 50 400"}},
      {"a lengthening mark back to 100",
       {";555|kaka", "k", ">a", "\xA8k", "a", ""},
       1.0,
       1.0,
       {";kaka", "k 60 50 200", "a 145 80 200", "k 60", "a 100 50 200", ""}},
      {"12 letters: 90 per cent before the stress",
       {";555|kkkkkkkkkkkk", "k", ">a", ""},
       1.0,
       1.0,
       {";kkkkkkkkkkkk", "k 54 50 200", "a 145 30 200 90 200", ""}},
      {"13 letters: 80 per cent",
       {";555|kkkkkkkkkkkkk", "k", ">a", ""},
       1.0,
       1.0,
       {";kkkkkkkkkkkkk", "k 48 50 200", "a 145 30 200 90 200", ""}},
      // A question's rise or a statement's fall on "café" would be lost without the end's
      // point on the stressed phoneme.
      {"stressed on the last phoneme: stress point early, end point late",
       {";582|ka", "k", ">a", ""},
       1.0,
       1.0,
       {";ka", "k 60 50 200", "a 145 30 160 90 40", ""}},
      {"stressed on the last syllable with a coda: the end on both",
       {";582|kak", "k", ">a", "k", ""},
       1.0,
       1.0,
       {";kak", "k 60 50 200", "a 145 30 160 90 40", "k 87 50 40", ""}},
      {"pauses: explicit, table and bare",
       {";555|,", "_,", ";555|", "__", "", "_ 40", "_"},
       1.0,
       1.0,
       {";,", "_ 200 50 200", ";", "_ 300 50 200", "", "_ 40", "_ 100"}},
      {"code digits without a pitch value give no point",
       {";000|a", "a", ""},
       1.0,
       1.0,
       {";a", "a 100", ""}},
      {"a missing pair is bridged",
       {";555|kk", "k", "k", ""},
       1.0,
       1.0,
       {";kk", "k 60 50 200", "_ 50", "k 60", ""}},
  };
  for (const LineCase& c : cases) {
    Lines out = BuildPhonemeLines(c.phonemes, t, all, {c.rate, c.pitch});
    if (c.expected.size() < out.size()) out.resize(c.expected.size());
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(BrevoPhonemeLines, GapsTakeTheGlideOrSilenceAndTheR2Rule) {
  const ProsodyTables t = Parse(kProsodyFile).tables;
  const Lines word = {";000|xkr", "k", "r2", "k", ""};
  // Without k-r2 nor r2-k: y when the voice has the glide after the first phoneme.
  EXPECT_EQ(BuildPhonemeLines(word, t, ParseDiphoneList("_ k\nk y\nr2 y\n"), {})[2], "y 50");
  EXPECT_EQ(BuildPhonemeLines(word, t, ParseDiphoneList("_ k\n"), {})[2], "_ 50");
  // After r2 with r2-_ in the voice, silence even when r2-y exists.
  const Lines lines = BuildPhonemeLines(word, t, ParseDiphoneList("_ k\nk r2\nr2 _\nr2 y\n"), {});
  EXPECT_EQ(lines, (Lines{";xkr", "k 60", "r2 100", "_ 50", "k 60", ""}));
  // Words join: the first phoneme of a word pairs with the last of the word before.
  EXPECT_EQ(BuildPhonemeLines({";555|ka", "k", "a", "", ";555|ka", "k", "a", ""}, t,
                              ParseDiphoneList("_ k\nk a\na k\n"), {}),
            (Lines{";ka", "k 60 50 200", "a 100", "", ";ka", "k 60 50 200", "a 100", ""}));
  // Headers add no phoneme and pauses join pauses: neither is bridged, even by a voice
  // without the pair of two silences.
  EXPECT_EQ(
      BuildPhonemeLines({";555|,", "_,", ";555|", "__", ""}, t, ParseDiphoneList("_ y\n"), {}),
      (Lines{";,", "_ 200 50 200", ";", "_ 300 50 200", ""}));
  // Negative values from a bad file ask nothing impossible of the voice.
  ProsodyTables odd = t;
  odd.durations = {{"a", -40}};
  odd.pitch_table[5] = -100;
  EXPECT_EQ(BuildPhonemeLines({";555|a", "a", ""}, odd, ParseDiphoneList("_ a"), {})[1], "a 0");
  // No TABHERTZ: no points at all.
  ProsodyTables flat = t;
  flat.pitch_table = {};
  EXPECT_EQ(BuildPhonemeLines({";555|a", "a", ""}, flat, ParseDiphoneList("_ a"), {})[1], "a 100");
}

}  // namespace
}  // namespace speech::brevo
