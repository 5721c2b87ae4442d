// Tests of the Portuguese engine's letter-to-sound stage: the rules file and its contexts, the
// exception dictionary, the stress algorithm, the ">" marker, pauses and the liaison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/brevo/pronunciation.hpp"
#include "tests/support/test_support.hpp"

namespace speech::brevo {
namespace {

using testing_support::TempDir;
using testing_support::W;
using Lines = std::vector<std::string>;

PronunciationData DataWithRules(std::initializer_list<const char*> lines) {
  PronunciationData data;
  for (const char* line : lines) {
    LetterRule rule;
    if (ParseLetterRule(line, rule)) AddLetterRule(data, rule);
  }
  return data;
}

// The phoneme lines of one upper-case word with the given stress.
Lines Apply(const PronunciationData& data, const std::string& word, int stress) {
  Lines out;
  ApplyLetterRules(data, word, stress, out);
  return out;
}

TEST(BrevoRuleLines, FieldsAreCutAtTheirSeparatorsAndNeverTrimmed) {
  const struct {
    const char* line;
    bool usable;
    const char* left;
    const char* target;
    const char* right;
    const char* replacement;
  } cases[] = {
      {"A(B)C = D", true, "A", "B", "C ", " D"},
      {"(CH)=x|ch de chave", true, "", "CH", "", "x"},
      {"#(S)#=z", true, "#", "S", "#", "z"},
      {"ABCDEFG(HIJKLMN)OPQRSTU=0123456789abcdefghijklmn", true, "ABCDE", "HIJKL", "OPQRS",
       "0123456789abcdefghij"},
      {"; (A)=a", false, "", "", "", ""},
      {"sem parenteses", false, "", "", "", ""},
      {"X()=a", false, "", "", "", ""},
      {"", false, "", "", "", ""},
  };
  for (const auto& c : cases) {
    LetterRule rule;
    ASSERT_EQ(ParseLetterRule(c.line, rule), c.usable) << c.line;
    if (!c.usable) continue;
    EXPECT_EQ(rule.left, c.left) << c.line;
    EXPECT_EQ(rule.target, c.target) << c.line;
    EXPECT_EQ(rule.right, c.right) << c.line;
    EXPECT_EQ(rule.replacement, c.replacement) << c.line;
  }
}

// Each context symbol, on a word where it decides whether the rule for the letter X fires.
TEST(BrevoRuleContexts, EachSymbolOnBothSides) {
  const struct {
    const char* rule;
    const char* word;
    bool fires;  // on the X of the word
  } cases[] = {
      {"(X)#=k", "AXA", true},   {"(X)#=k", "AXB", false},
      {"(X)#=k", "AX", false},   {"(X)+=k", "AXE", true},
      {"(X)+=k", "AXA", false},  {"(X)*=k", "AXT", true},
      {"(X)*=k", "AXL", false},  {"(X)*=k", "AX", false},
      {"(X)[=k", "AXT", true},   {"(X)[=k", "AX", true},
      {"(X)[=k", "AXH", false},  {"(X)[=k", "AXA", false},
      {"(X)%=k", "AX", true},    {"(X)%=k", "AXA", false},
      {"(X)&A=k", "AXMA", true}, {"(X)&A=k", "AXTA", false},
      {"(X)&=k", "AX", false},   {"(X)\\A=k", "AXSA", true},
      {"(X)\\A=k", "AXA", true}, {"(X)\\A=k", "AXTA", false},
      {"(X)\\%=k", "AXS", true}, {"(X)A=k", "XA", true},
      {"(X)A=k", "X", false},    {"(X)+#=k", "XEA", true},  // consuming symbols move on
      {"#(X)=k", "AX", true},    {"#(X)=k", "X", false},
      {"#(X)=k", "TX", false},   {"%(X)=k", "X", true},
      {"%(X)=k", "AX", false},   {"](X)=k", "OX", true},
      {"](X)=k", "EX", false},   {"](X)=k", "X", false},
      {"_(X)=k", "X", true},     {"_(X)=k", "AX", true},
      {"_(X)=k", "TX", false},   {"|(X)=k", "X", true},
      {"|(X)=k", "NX", true},    {"|(X)=k", "TX", false},
      {"%_(X)=k", "AX", true},   {"%_(X)=k", "TAX", false},  // "_" consumed the vowel
      {"T(X)=k", "TX", true},    {"T(X)=k", "X", false},
      {"AT(X)=k", "ATX", true},  {"AT(X)=k", "OTX", false},  // read from the target back
  };
  for (const auto& c : cases) {
    const PronunciationData data = DataWithRules({c.rule});
    const std::string word = c.word;
    const Lines out = Apply(data, word, 0);
    const bool fired = !out.empty() && out.front() == "k";
    EXPECT_EQ(fired, c.fires) << c.rule << " on " << c.word;
  }
}

// "'" in a left context asks that the target begin at the stressed letter: the stressed vowel
// can take its own quality. It consumes nothing, so other symbols still read the letters.
TEST(BrevoRuleContexts, TheApostropheMatchesOnlyTheStressedLetter) {
  const PronunciationData data = DataWithRules(
      {"'(E)LA=eh", "F'(O)NE=oh", "(E)=e", "(O)=o", "(L)=l", "(A)=a", "(F)=f", "(N)=n", "(T)=t"});
  EXPECT_EQ(Apply(data, "TELA", 2), (Lines{"t", ">eh", "l", "a", ""}));
  EXPECT_EQ(Apply(data, "TELA", 4), (Lines{"t", "e", "l", ">a", ""}));  // e not stressed
  EXPECT_EQ(Apply(data, "TELA", 0), (Lines{"t", "e", "l", "a", ""}));
  EXPECT_EQ(Apply(data, "FONE", 2), (Lines{"f", ">oh", "n", "e", ""}));
  EXPECT_EQ(Apply(data, "TONE", 2), (Lines{"t", ">o", "n", "e", ""}));  // not after F
}

TEST(BrevoRuleMatching, FirstRuleOfTheBucketWinsAndTargetsStayInsideTheWord) {
  const PronunciationData data =
      DataWithRules({"(CH)=x", "(C)+=s", "(C)=k", "(ABC)=long", "(A)=a", "(E)=", "(M)=a&m"});
  EXPECT_EQ(Apply(data, "CHA", 0), (Lines{"x", "a", ""}));
  EXPECT_EQ(Apply(data, "CE", 0), (Lines{"s", ""}));  // E has an empty replacement
  EXPECT_EQ(Apply(data, "CA", 0), (Lines{"k", "a", ""}));
  EXPECT_EQ(Apply(data, "AB", 0), (Lines{"a", ""}));        // ABC would run past the end
  EXPECT_EQ(Apply(data, "M", 0), (Lines{"a", "m", ""}));    // "&" splits the lines
  EXPECT_EQ(Apply(data, "A?A", 0), (Lines{"a", "a", ""}));  // no rule for "?": skipped
}

TEST(BrevoRuleMatching, OnlyTheFirstPhonemeFromTheStressedLetterOnIsMarked) {
  const PronunciationData data = DataWithRules({"(C)=k", "(A)=a", "(S)=z", "(H)=", "(O)=u&w"});
  EXPECT_EQ(Apply(data, "CASA", 2), (Lines{"k", ">a", "z", "a", ""}));
  EXPECT_EQ(Apply(data, "CASA", 0), (Lines{"k", "a", "z", "a", ""}));
  // The stressed H writes nothing: the mark goes to the next phoneme written.
  EXPECT_EQ(Apply(data, "CHA", 2), (Lines{"k", ">a", ""}));
  EXPECT_EQ(Apply(data, "CO", 2), (Lines{"k", ">u", "w", ""}));
}

TEST(BrevoRulesFile, LoadsBucketsAndExceptionsAndReportsUnusableLines) {
  TempDir dir;
  const std::string rules =
      dir.Write("r.nrl", "; regras\r\n(A)=a\r\n(B)=b\r\nsem alvo\r\n(A)=x\r\n");
  const std::string exceptions =
      dir.Write("r.exc", W("táxi=táksi|comentário\r\n\r\nsem igual\r\nBOM=BON\r\n"));
  PronunciationData data;
  ASSERT_TRUE(LoadPronunciationData(rules, exceptions, data));
  EXPECT_EQ(data.buckets['A' - 32].size(), 2u);
  EXPECT_EQ(data.buckets['B' - 32].size(), 1u);
  EXPECT_EQ(data.exceptions.size(), 2u);
  EXPECT_EQ(LookupException(data, W("TÁXI")), W("TÁKSI"));

  // Loading again starts from nothing.
  ASSERT_TRUE(LoadPronunciationData(dir.Write("s.nrl", "(C)=k\n"), exceptions, data));
  EXPECT_TRUE(data.buckets['A' - 32].empty());

  EXPECT_FALSE(LoadPronunciationData(dir.path() / "no.nrl", exceptions, data));
  EXPECT_FALSE(LoadPronunciationData(rules, dir.path() / "no.exc", data));
}

TEST(BrevoExceptions, FinalSAndMComeOffToFindTheWordAndGoBackOn) {
  PronunciationData data;
  data.exceptions = {{"BOM", "BON"}, {W("TÁXI"), W("TÁKSI")}};
  const struct {
    const char* word;
    const char* result;
  } cases[] = {
      {"TÁXI", "TÁKSI"},   {"TÁXIS", "TÁKSIS"},
      {"TÁXIM", "TÁKSIM"}, {"TÁXISMS", "TÁKSISMS"},
      {"táxi", "TÁKSI"},   {"BONS", "BONS"},
      {"BOM", "BON"},      {"CASA", "CASA"},
      {"S", "S"},          {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupException(data, W(c.word)), W(c.result)) << c.word;
}

TEST(BrevoStress, PositionsOfTheStressedVowel) {
  const struct {
    const char* word;
    int position;
  } cases[] = {
      {"casa", 2},
      {"falar", 4},
      {"jardim", 5},
      {"homem", 2},
      {"aqui", 4},
      {"pai", 2},
      {"mau", 2},
      {"quase", 3},
      {"guerra", 3},
      {"rio", 2},
      {"sabia", 4},
      {"café", 4},
      {"CASAS", 2},
      {"LÂMPADA", 2},
      {"médico", 2},
      {"canais", 4},
      {"lista", 2},
      {"menu", 4},
      {"brasil", 5},
      {"trens", 3},
      {"principal", 8},
      {"carregando", 7},
      {"canal", 4},
      {"tchau", 4},
      {"bbb", 0},
      {"x", 0},
      {"", 0},
      {"água", 1},
      {"tênis", 2},
      {"carregou", 7},
      // A falling diphthong before the last vowel carries the stress: not the i of "sabia".
      {"baleia", 4},
      {"praia", 3},
      {"joia", 2},
      {"ideias", 3},
      {"saia", 2},
      {"maria", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(StressPosition(W(c.word)), c.position) << c.word;
}

TEST(BrevoStress, FunctionWordsAndShortWordsAreUnstressed) {
  for (const char* word : {"POR", "DAS", "DOS", "COM", "NÃO", "SIM", "DE", "A", ""}) {
    EXPECT_TRUE(IsUnstressedWord(W(word))) << word;
  }
  for (const char* word : {"PARA", "CASA", "NAO", "com"}) {
    EXPECT_FALSE(IsUnstressedWord(W(word))) << word;
  }
}

// Rules for the fixture words: MAR ends in r2, MAS in s2.
PronunciationData LiaisonData() {
  return DataWithRules({"(M)=m", "(A)=a", "(R)%=r2", "(R)=r", "(S)%=s2", "(S)=s", "(Z)=z", "(U)=u",
                        "(L)=l", "(V)=v", "(E)=e", "(D)=d", "(O)=o", "(N)=n"});
}

TEST(BrevoPhonetise, HeadersPausesStressAndLiaison) {
  const PronunciationData data = LiaisonData();
  EXPECT_EQ(PhonetiseWords(data, {"555|", "555|mar", "565|azul", "555|,", "555| "}),
            (Lines{";555|", "__", "", ";555|mar", "m", ">a", "r", "", ";565|azul", "a", "z", ">u",
                   "l", "", ";555|,", "_,", ";555| ", "__"}));
  // Before a consonant the final r stays r2; s2 becomes z before a vowel.
  const Lines verde = PhonetiseWords(data, {"555|mar", "555|verde"});
  EXPECT_EQ(verde[2], ">a");
  EXPECT_EQ(verde[3], "r2");
  const Lines mas = PhonetiseWords(data, {"555|mas", "555|ele"});
  EXPECT_EQ(mas[3], "z");
  // The next word's stress mark does not hide its vowel.
  const Lines stressed = PhonetiseWords(data, {"555|mar", "555|onda"});
  EXPECT_EQ(stressed[3], "r");
  // Function words have no mark.
  const Lines function_word = PhonetiseWords(data, {"555|dos"});
  EXPECT_EQ(function_word, (Lines{";555|dos", "d", "o", "s2", "", "__"}));
}

TEST(BrevoPhonetise, PunctuationTokensBecomePauses) {
  const PronunciationData data;
  const struct {
    const char* token;
    const char* pause;
  } cases[] = {{"!", "_!"}, {"(", "_("}, {")", "_)"}, {",", "_,"},
               {".", "_."}, {":", "_:"}, {";", "_;"}, {"?", "_?"}};
  for (const auto& c : cases) {
    EXPECT_EQ(PhonetiseWords(data, {std::string("555|") + c.token}),
              (Lines{std::string(";555|") + c.token, c.pause, "__"}));
  }
}

}  // namespace
}  // namespace speech::brevo
