// Tests of the built-in voice's translator: the character mapping, the stress scan, the rule
// contexts, the exception words, and whole words through the shipped rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_paths.hpp"
#include "speech/diphone/exception_words.hpp"
#include "speech/diphone/letter_rules.hpp"
#include "speech/diphone/phonetic_translator.hpp"

namespace speech::diphone {
namespace {

TEST(DiphonePreparation, MapsHighBytesControlsGlidesAndTheApostropheOfD) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\xE7\xE3o", "assa~o"},              // ç and ã of both code pages' Windows half
      {"\x80\x87", "ssss"},                  // the old DOS page's Ç and ç
      {"caf\xE9", "cafe'"},                  // é
      {"\xEAn\xF4", "e^no^"},                // ê, ô
      {"\x81\xFC", "u\"u"},                  // the DOS page's ü keeps its diaeresis
      {"\xF1", "nh"},                        // ñ
      {"a\xA9z", std::string("a \0 z", 5)},  // a byte without mapping ends the word
      {"a\tb", std::string("a \0 b", 5)},    // so does a control byte
      {"kiwi", "kiui"},                      // w between letters is a vowel
      {"w", "w"},                            // alone it stays
      {"yoga", "ioga"},
      {"d'\xE1gua", "da'gua"},  // the apostrophe of d' is dropped
      {"'a", "'a"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareText(c.in), c.out) << c.in;
}

TEST(DiphoneStressScan, UpperCasesTheStressedVowelOrLeavesTheWord) {
  const struct {
    const char* word;
    const char* marked;
  } cases[] =
      {
          {"casa", "cAsa"},     {"falar", "falAr"},   {"menu", "menU"},
          {"homem", "hOmem"},   {"jardim", "jardIm"}, {"canais", "canAis"},
          {"saindo", "saIndo"}, {"rainha", "raInha"}, {"selecione", "seleciOne"},
          {"setas", "sEtas"},   {"ai", "ai"},  // the stressed vowel comes first: the scan runs out
                                               // before marking
          {"lista", "lista"},  // likewise: the mark falls due after the first letter
          {"guerra", "guErra"}, {"bom", "bOm"},
      };
  for (const auto& c : cases) {
    std::string word = c.word;
    MarkStress(word);
    EXPECT_EQ(word, c.marked) << c.word;
  }
}

// One rule per case, tried at the marked position of the word.
TEST(DiphoneRuleContexts, EachSymbolOnBothSides) {
  const struct {
    const char* rule;
    const char* word;
    size_t position;
    bool matches;
  } cases[] = {
      {"(S)#=z", "casa", 2, true},  {"(S)#=z", "cast", 2, false},  {"(S)#=z", "cas'ia", 2, false},
      {"(S)%=s", "casas", 4, true}, {"(S)%=s", "casas", 2, false}, {"(L)&=l", "almr", 1, true},
      {"(L)&=l", "al", 1, false},   {"(N)*=n", "ant", 1, true},    {"(N)*=n", "anr", 1, false},
      {"(C)+E=s", "ce'e", 0, true}, {"(C)+E=s", "cie", 0, true},   {"(C)+=s", "ca", 0, false},
      {"(M)[=m", "am", 1, true},    {"(M)[=m", "amt", 1, true},    {"(M)[=m", "amh", 1, false},
      {"(E)\\%=i", "es", 0, true},  {"(E)\\%=i", "e", 0, true},    {"(T)I=t", "tIa", 0, true},
      {"#(S)=z", "a'os", 3, true},  {"#(S)=z", "os", 1, true},     {"#(S)=z", "ts", 1, false},
      {"%(R)=rr", "rato", 0, true}, {"%(R)=rr", "caro", 2, false}, {"](L)=w", "o'l", 2, true},
      {"](L)=w", "el", 1, false},   {"_(I)=y", "i", 0, true},      {"_(I)=y", "a'i", 2, true},
      {"_(I)=y", "ki", 1, false},   {"|(R)=rr", "honra", 3, true}, {"|(R)=rr", "cara", 2, false},
      {"|(R)=rr", "r", 0, false},   {"A(B)=b", "ab", 1, true},     {"A(B)=b", "b", 0, false},
      {"(QU)+=k", "quE", 0, true},  {"(QU)=k", "q", 0, false},
  };
  for (const auto& c : cases) {
    std::string problem;
    const auto rule = ParseRuleLine(c.rule, &problem);
    ASSERT_TRUE(rule) << c.rule << ": " << problem;
    EXPECT_EQ(RuleMatches(*rule, c.word, c.position), c.matches) << c.rule << " " << c.word;
  }
}

TEST(DiphoneRuleFile, FieldsAreTakenAsWrittenAndBadLinesAreSkipped) {
  std::string problem;
  auto rule = ParseRuleLine("A(B)C = D|comment", &problem);
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->left, "A");
  EXPECT_EQ(rule->right, "C ");
  EXPECT_EQ(rule->replacement, " D");
  rule = ParseRuleLine("ABCDEFG(hijklmn)OPQRSTU=123456789012345", &problem);
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->left, "ABCDE");
  EXPECT_EQ(rule->target, "HIJKL");
  EXPECT_EQ(rule->right, "OPQRS");
  EXPECT_EQ(rule->replacement, "12345678901");
  EXPECT_FALSE(ParseRuleLine(";(A)=a", &problem));
  for (const char* bad : {"(A)a", "A=a", "()=x", "(~)=x"}) {
    problem.clear();
    EXPECT_FALSE(ParseRuleLine(bad, &problem)) << bad;
    EXPECT_FALSE(problem.empty()) << bad;
  }
}

TEST(DiphoneExceptions, LookUpWithTheEndingSetAsideAndTakenAsWritten) {
  ExceptionWords words;
  words.Add("ta'xi", "ta'ksi");
  words.Add("ok", "o'kei");
  words.Add("ok", "second");
  words.Add("Bom", "upper");
  EXPECT_EQ(words.Lookup("ta'xi"), "ta'ksi");
  EXPECT_EQ(words.Lookup("ta'xis"), "ta'ksis");
  EXPECT_EQ(words.Lookup("ta'xim"), "ta'ksim");
  EXPECT_EQ(words.Lookup("ok"), "o'kei");  // the first line for a word wins
  EXPECT_FALSE(words.Lookup("bom"));       // not upper-cased: case matters
  EXPECT_FALSE(words.Lookup("ta'xiss"));   // one letter only comes off
  EXPECT_FALSE(words.Lookup(""));
}

RuleBook ShippedRules() {
  std::vector<std::string> problems;
  auto book = LoadRuleBook(ORAVEN_SOURCE_DIR "/data/regras.rgr", &problems);
  EXPECT_TRUE(book);
  EXPECT_TRUE(problems.empty()) << problems.front();
  return book ? *book : RuleBook();
}

TEST(DiphoneTranslation, WordsThroughTheShippedRules) {
  const RuleBook rules = ShippedRules();
  ExceptionWords exceptions;
  exceptions.Add("aqui", "aki'");
  const struct {
    const char* text;
    const char* phonetic;
  } cases[] = {
      {"casa", "[ k/A/ z/a]"},
      {"Menu principal", "[ m/e^/ n/U][ p/ r/i~/ s/i/ p/Aw]"},
      {"canais", "[ k/a/ n/Ay/s]"},
      {"carregando", "[ k/a/ rr/e^/ g/A~/ d/u]"},
      {"caf\xE9", "[ k/a/ f/E]"},  // the accent gives the stress, no scan
      {"n\xE3o", "[ n/a~w]"},
      {"aqui", "[a/ k/I]"},           // respelled
      {"BCD", "[ /_b][ /_c][ /_d]"},  // consonants only: spelled, lower case
      {"5,", "[ /_5][ /_,]"},
      {"a|b", "[a][ /_|][ /_b]"},  // a lone character goes by the default
      {"\x01x", "[ /_x]"},         // a control byte says nothing
  };
  for (const auto& c : cases) EXPECT_EQ(Translate(c.text, rules, exceptions), c.phonetic) << c.text;
}

// The shipped exceptions mend what the rules get wrong: the open e of "dez", the open o of
// "telefone", and "exceção", whose x is silent rather than said ch.
TEST(DiphoneTranslation, ShippedExceptionsMendOpenVowelsAndTheSilentX) {
  std::vector<std::string> problems;
  const auto exceptions = LoadExceptionWords(ORAVEN_SOURCE_DIR "/data/portug.exc", &problems);
  ASSERT_TRUE(exceptions);
  const RuleBook rules = ShippedRules();
  const struct {
    const char* text;
    const char* phonetic;
  } cases[] = {
      {"dez", "[ d/E/s]"},
      {"telefone", "[ t/e^/ l/e^/ f/O/ n/i]"},
      {"exce\xE7\xE3o", "[e^/ s/e^/ s/a~w]"},
      {"exce\xE7\xF5" "es", "[e^/ s/e^/ s/o~y/s]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Translate(c.text, rules, *exceptions), c.phonetic) << c.text;
  }
}

TEST(DiphoneTranslation, WithoutRulesEveryLetterIsSpelledUnitByUnit) {
  EXPECT_EQ(Translate("ab", RuleBook(), ExceptionWords()), "[ /_A/ /_B]");
}

}  // namespace
}  // namespace speech::diphone
