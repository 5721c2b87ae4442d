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
      // The "e" joins the last group only when it is under a hundred or whole hundreds.
      {1234, "mil duzentos e trinta e quatro"},
      {1200, "mil e duzentos"},
      {1050, "mil e cinqüenta"},
      {1100, "mil e cem"},
      {1999, "mil novecentos e noventa e nove"},
      {2000, "dois mil "},
      {2026, "dois mil e vinte e seis"},
      {100000, "cem mil "},
      {1000000, "um milhão "},
      {2000000, "dois milhões "},
      {1001000, "um milhão e mil "},
      {1200000, "um milhão e duzentos mil "},
      {1234567, "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete"},
      {1000234, "um milhão duzentos e trinta e quatro"},
      {2001001, "dois milhões mil e um"},
      {1000001, "um milhão e um"},
      {3000000000, "três bilhões "},
      {1000000000000, "um trilhão "},
      {999999999999999,
       "novecentos e noventa e nove trilhões novecentos e noventa e nove bilhões novecentos e "
       "noventa e nove milhões novecentos e noventa e nove mil novecentos e noventa e nove"},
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
      {"1234", "mil duzentos e trinta e quatro"},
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
       "oitenta e nove milhões doze mil trezentos e quarenta e cinco seis"},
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

// Entries marked "*" are also words: they expand only beside a number. Entries marked "." may
// end the sentence: before a capital letter their full stop stays, with its pause and fall.
TEST(BrevoAbbreviations, WordsThatAreAlsoAbbreviationsAndTheSentenceEnd) {
  AbbreviationTable table;
  ParseAbbreviations({"Dr=doutor", "*.Dez=dezembro", "*.Mar=mar\xE7o", "*Ex=exemplo",
                      "*.Km=quil\xF4metros", ".Etc=etc\xE9tera", "*Num=n\xFAmero"},
                     table);
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Tenho dez. Ele tem onze.", "Tenho dez. Ele tem onze."},
      {"Vou ao mar. O sol.", "Vou ao mar. O sol."},
      {"Ex. Antigo", "Ex. Antigo"},
      {"15 dez. 2026", "quinze dezembro dois mil e vinte e seis"},
      {"Dez. de 2026", "dezembro de dois mil e vinte e seis"},
      {"Andei 5 km. Ele parou.", "Andei cinco quilômetros. Ele parou."},
      {"Andei 5 km. depois", "Andei cinco quilômetros depois"},
      {"tem km. Ele", "tem cá ême. Ele"},  // no number: the letters are spelled
      {"Num. 5", "número cinco"},
      {"num dia", "num dia"},
      {"pera etc. Depois", "pera etcétera. Depois"},
      {"pera etc. e uva", "pera etcétera e uva"},
      {"Dr. Silva", "doutor Silva"},  // a title never ends the sentence
  };
  for (const auto& c : cases) EXPECT_EQ(Squeeze(NormaliseText(W(c.in), table)), W(c.out)) << c.in;
  EXPECT_EQ(LookupAbbreviation(table, "dez"), "dezembro");  // the marks are not part of the key
}

// With LEITURA=NATURAL money, valid dates, times and percentages are read as people say them;
// anything that is not one of them keeps the symbol-by-symbol reading.
TEST(BrevoNaturalReading, MoneyDatesTimesAndPercentages) {
  const AbbreviationTable table;
  const struct {
    const char* in;
    const char* natural;  // the symbol-by-symbol reading without the setting is below
    const char* symbols;
  } cases[] = {
      {"R$ 10,50", "dez reais e cinqüenta centavos", "érre cifrão dez vírgula cinqüenta"},
      {"R$ 1,00", "um real", nullptr},
      {"R$1,01", "um real e um centavo", nullptr},
      {"R$ 0,50", "cinqüenta centavos", nullptr},
      {"R$ 1.234,56", "mil duzentos e trinta e quatro reais e cinqüenta e seis centavos", nullptr},
      {"R$ 2.000.000,00", "dois milhões de reais", nullptr},
      {"R$ 25.", "vinte e cinco reais .", nullptr},
      {"13/12/2026", "treze de dezembro de dois mil e vinte e seis",
       "treze barra doze barra dois mil e vinte e seis"},
      {"1/3/2024", "primeiro de março de dois mil e vinte e quatro", nullptr},
      {"29/02/2024", "vinte e nove de fevereiro de dois mil e vinte e quatro", nullptr},
      {"29/02/2023", "vinte e nove barra zero dois barra dois mil e vinte e três", nullptr},
      {"32/01/2026", "trinta e dois barra zero um barra dois mil e vinte e seis", nullptr},
      {"10h30", "dez e trinta", "dez agá trinta"},
      {"10h", "dez horas", nullptr},
      {"1h05", "uma e cinco", nullptr},
      {"21:05", "vinte e uma e cinco", "vinte e um : zero cinco"},
      {"22:00", "vinte e duas horas", nullptr},
      {"12:10:15", "doze : dez : quinze", nullptr},  // not a plain time
      {"25:10", "vinte e cinco : dez", nullptr},
      {"50%", "cinqüenta por cento", "cinqüenta porcento"},
      {"3,5%", "três vírgula cinco por cento", nullptr},
      {"o 2º lugar", "o segundo lugar", nullptr},
      {"tel. 3333-4444", "tel. três três três três traço quatro quatro quatro quatro", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Squeeze(NormaliseText(W(c.in), table, Reading::kNatural)), W(c.natural)) << c.in;
    if (c.symbols) {
      EXPECT_EQ(Squeeze(NormaliseText(W(c.in), table)), W(c.symbols)) << c.in;
    }
  }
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
