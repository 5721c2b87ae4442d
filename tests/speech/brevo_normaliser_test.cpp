// Tests of the Portuguese engine's text normalisation: number words of every size and form,
// ordinals, signs, digit strings with dashes, abbreviations, spelled words and symbol names.
#include <gtest/gtest.h>

#include <string>

#include "speech/brevo/text_normaliser.hpp"
#include "tests/support/test_support.hpp"

namespace speech::brevo {
namespace {

using testing_support::TempDir;
using testing_support::W;

// Runs of blanks as one, none at the ends: the stages after this one skip blanks.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

AbbreviationTable DoctorTable() {
  AbbreviationTable table;
  table.entries = {{"DR", "doutor"}, {"SRA", "senhora"}};
  return table;
}

TEST(BrevoCardinals, GroupsMagnitudesAndTheirJoins) {
  const struct {
    int64_t n;
    const char* words;  // UTF-8
  } cases[] = {
      {0, "zero"},
      {7, "sete"},
      {10, "dez"},
      {15, "quinze"},
      {21, "vinte e um"},
      {55, "cinqüenta e cinco"},
      {100, "cem"},
      {101, "cento e um"},
      {115, "cento e quinze"},
      {120, "cento e vinte"},
      {200, "duzentos"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1234, "mil e duzentos e trinta e quatro"},
      {2000, "dois mil "},
      {100000, "cem mil "},
      {1000000, "um milhão "},
      {2000000, "dois milhões "},
      {1001000, "um milhão e um mil "},
      {1000001, "um milhão e um"},
      {3000000000, "três bilhões "},
      {1000000000000, "um trilhão "},
      {999999999999999,
       "novecentos e noventa e nove trilhões novecentos e noventa e nove bilhões novecentos e "
       "noventa e nove milhões novecentos e noventa e nove mil e novecentos e noventa e nove"},
  };
  for (const auto& c : cases) EXPECT_EQ(CardinalWords(c.n), W(c.words)) << c.n;
}

TEST(BrevoOrdinals, EachDigitItsWordFeminineEndingsAndTheCardinalFrom2000) {
  const struct {
    int64_t n;
    char gender;
    const char* words;
  } cases[] = {
      {0, 'm', "zero"},
      {1, 'm', "primeiro"},
      {1, 'f', "primeira"},
      {21, 'f', "vigésima primeira"},
      {110, 'm', "centésimo décimo"},
      {1500, 'm', "milésimo quingentésimo"},
      {1999, 'f', "milésima nongentésima nonagésima nona"},
      {2000, 'm', "dois mil "},
  };
  for (const auto& c : cases) EXPECT_EQ(OrdinalWords(c.n, c.gender), W(c.words)) << c.n;
}

TEST(BrevoCharacterNames, TableBordersAndBorrowedNames) {
  const struct {
    unsigned char code;
    const char* name;
  } cases[] = {
      {32, "espaço"},
      {67, " sê"},
      {96, "crase"},
      {97, "a"},
      {99, " sê"},
      {123, "abre chave"},
      {126, "til"},
      {127, ""},
      {160, ""},
      {161, "exclamação reversa"},
      {173, "hífen"},
      {215, "vezes"},
      {220, "U com trema"},
      {221, ""},
      {223, ""},
      {224, "A grave"},
      {231, "Cê cedilha"},
      {252, "U com trema"},
      {253, ""},
      {255, ""},
      {0, ""},
      {31, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CharacterName(c.code), W(c.name)) << int(c.code);
}

TEST(BrevoNormalise, NumbersSignsAndDigitStrings) {
  const AbbreviationTable table;
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"0", "zéro"},  // a text of one character is its name
      {"0 ", "zero"},
      {"007", "zero zero sete"},
      {"100 101 115 120", "cem cento e um cento e quinze cento e vinte"},
      {"1234", "mil e duzentos e trinta e quatro"},
      {"1.000", "mil"},
      {"1.000.000", "um milhão"},
      {"1.0000", "um ponto zero zero zero zero"},
      {"3,5", "três vírgula cinco"},
      {"3.14", "três ponto quatorze"},
      {"1,2,3", "um vírgula dois vírgula três"},
      {"-5", "menos cinco"},
      {"12-34", "um dois traço três quatro"},
      {"2º 2ª 3os. 21a.", "segundo segunda terceiros vigésima primeira"},
      {"1500º", "milésimo quingentésimo"},
      {"2000º", "dois mil"},
      {"5x", "cinco xis"},  // a letter after the number is its own word
      // Sixteen digits: the first fifteen make one number, the last starts another.
      {"1234567890123456",
       "cento e vinte e três trilhões quatrocentos e cinqüenta e seis bilhões setecentos e "
       "oitenta e nove milhões doze mil e trezentos e quarenta e cinco seis"},
  };
  for (const auto& c : cases) EXPECT_EQ(Squeeze(NormaliseText(W(c.in), table)), W(c.out)) << c.in;
}

TEST(BrevoNormalise, WordsAbbreviationsSpellingAndSymbols) {
  const AbbreviationTable table = DoctorTable();
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Dr. Silva", "doutor Silva"},
      {"dr. Silva", "doutor Silva"},
      {"Dr.Silva", "Dr ponto Silva"},
      {"fala o Dr.", "fala o Dr."},
      {"Sra. Ana", "senhora Ana"},
      {"BCD", "bê sê dê"},
      {"xyz.casa", "xis ípsilon zê ponto casa"},
      {"guarda-chuva", "guarda-chuva"},
      {"casa - mesa", "casa , mesa"},
      {"casa -mesa", "casa traço mesa"},
      {"a b", "a bê"},  // one consonant is spelled too
      {"?", "interrogação"},
      {"\xC3\xA0", "A grave"},
      {"sim!", "sim!"},
      {"quê?", "quê?"},
      {"ca\tsa\nmu\rro", "casamuro"},
      {"ah... sim", "ah... sim"},
      {"50%", "cinqüenta porcento"},
      {"ana@bia", "ana arrôba bia"},
  };
  for (const auto& c : cases) EXPECT_EQ(Squeeze(NormaliseText(W(c.in), table)), W(c.out)) << c.in;
  // The blanks are part of the names: " sê" and " dê" keep theirs, each letter after a blank.
  EXPECT_EQ(NormaliseText("BCD", table), W(" bê  sê  dê"));
  EXPECT_EQ(NormaliseText("\x01", table), "");
  EXPECT_EQ(NormaliseText("a\x7F"
                          "a",
                          table),
            "a  a");
}

TEST(BrevoAbbreviations, FileFormatFirstMatchAndCapacity) {
  TempDir dir;
  const std::string path = dir.Write("portug.abr", W("; comentário\r\n"
                                                     "  dr = doutor  \r\n"
                                                     "\r\n"
                                                     "Dr=duplicado\r\n"
                                                     "sem igual\r\n"
                                                     "séc=século\r\n"
                                                     "=vazio\r\n"));
  AbbreviationTable table;
  table.entries = {{"OLD", "velho"}};
  ASSERT_TRUE(LoadAbbreviations(path, table));
  EXPECT_EQ(LookupAbbreviation(table, "OLD"), "");  // loading empties the table first
  EXPECT_EQ(LookupAbbreviation(table, "Dr"), "doutor");
  EXPECT_EQ(LookupAbbreviation(table, W("SÉC")), W("século"));  // accented letters upper-cased
  EXPECT_EQ(LookupAbbreviation(table, "sem igual"), "");
  EXPECT_EQ(LookupAbbreviation(table, ""), "");  // the empty keys never match
  EXPECT_EQ(table.entries.size(), 5u);

  EXPECT_FALSE(LoadAbbreviations((dir.path() / "absent.abr").string(), table));

  std::string many;
  for (int i = 0; i < 2100; ++i) many += "K" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  ASSERT_TRUE(LoadAbbreviations(dir.Write("many.abr", many), table));
  EXPECT_EQ(table.entries.size(), AbbreviationTable::kCapacity);
  EXPECT_EQ(LookupAbbreviation(table, "K1999"), "v1999");
  EXPECT_EQ(LookupAbbreviation(table, "K2000"), "");

  // A long expansion is cut to 999 characters.
  ASSERT_TRUE(LoadAbbreviations(dir.Write("long.abr", "L=" + std::string(1500, 'a')), table));
  EXPECT_EQ(LookupAbbreviation(table, "L").size(), 999u);
}

}  // namespace
}  // namespace speech::brevo
