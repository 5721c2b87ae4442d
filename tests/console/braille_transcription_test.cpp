// Portuguese braille transcription and the cells of the braille display.
#include "console/braille_transcription.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/braille_display.hpp"

namespace {

using console::BrailleCell;
using console::DotsFromDigits;
using console::FoldToBrailleAscii;
using console::TranscribeToBraille;

// name becomes the gtest name through the lambda at the end of the instantiation. gtest requires
// it to be unique and made only of letters, digits and underscores.
struct TranscriptionCase {
  const char* name;
  std::string text;
  std::string braille;
};

class Transcription : public testing::TestWithParam<TranscriptionCase> {};

TEST_P(Transcription, GivesBrailleAscii) {
  // The whole transcription is compared as one string, and the case name is printed on failure.
  EXPECT_EQ(TranscribeToBraille(GetParam().text), GetParam().braille) << GetParam().name;
}

// Where an expected value continues with a hex digit after a \x escape, the literal is split in
// two ("\x80" "e", "\xAC" "b"), because a \x escape would otherwise swallow every hex digit that
// follows. The cases show a grave accent before a sign selecting its mathematical form, while "`a"
// and "``" stay as written.
INSTANTIATE_TEST_SUITE_P(
    Rules, Transcription,
    testing::Values(
        TranscriptionCase{"capital_and_number", "Total 25", "{total #be"},
        TranscriptionCase{"lower_case_and_hyphen", "guarda-chuva", "guarda-chuva"},
        TranscriptionCase{"accented_lower_case", "a\xE7\xE3o \xFAtil", "a\xE7\xE3o \xFAtil"},
        TranscriptionCase{"single_capital", "A Ana", "{a {ana"},
        TranscriptionCase{"capital_run", "ONU", "{{onu"},
        TranscriptionCase{"capital_run_then_lower", "ONUs", "{{onu~s"},
        TranscriptionCase{"capital_run_then_blank", "RIO de", "{{rio de"},
        TranscriptionCase{"accented_capitals", "\xC1GUA \xC9", "{{\xE1gua {\xE9"},
        TranscriptionCase{"digits_as_letters", "1234567890", "#abcdefghij"},
        TranscriptionCase{"decimal_comma", "3,14", "#c,ad"},
        TranscriptionCase{"comma_after_number_ends_it", "5, 6", "#e, #f"},
        TranscriptionCase{"thousands_point", "1.000", "#a.jjj"},
        TranscriptionCase{"short_groups_new_sign", "10.5", "#aj.#e"},
        TranscriptionCase{"date", "25.12.2024", "#be.#ab.bjbd"},
        TranscriptionCase{"point_ending_number", "25.", "#be."},
        TranscriptionCase{"dollar_inside_number", "10$5", "#aj$e"},
        TranscriptionCase{"currency_before_number", "R$10,50", "{r$#aj,ej"},
        TranscriptionCase{"letter_a_to_j_after_number", "3a 3k", "#c~a #ck"},
        TranscriptionCase{"ordinal_signs", "1\xBA 2\xAA", "#,o #;a"},
        TranscriptionCase{"ordinal_abbreviations", "3o. 10as. 4os. 5a.", "#:o #,}as #/os #?a"},
        TranscriptionCase{"lower_digits_all", "1234567890\xBA", "#,;:/?!=\"*}o"},
        TranscriptionCase{"fraction", "`3/4 `12/25", "#:4 #,;25"},
        TranscriptionCase{"fraction_without_bar", "`7", "#="},
        TranscriptionCase{"math_operators", "`+`-`.`=`x`X`*", "+-.=\xD7\xD7\xD7"},
        TranscriptionCase{"math_division", "`/`:`_`\xF7", "\xF7\xF7~\xF7~\xF7"},
        TranscriptionCase{"math_brackets", "`(`)`[`]`{`}`\\", "\xEA\xE3\xE1\xFA~l_,\xE2"},
        TranscriptionCase{"math_other_signs", "`\"`'`%`^`e`E`o`O",
                          "\xFC\xFC\xFC_}}\xE5\x80"
                          "e\x80"
                          "e\xB0\xB0"},
        TranscriptionCase{"grave_before_other", "`a ``", "`a ``"},
        TranscriptionCase{"numeric_parentheses", "(2+3)", "\xEA#b+#c\xE3"},
        TranscriptionCase{"numeric_brackets", "[1]", "\xE1#a\xFA"},
        // The outer closer follows a closer, not a digit: only the inner pair is mathematical.
        TranscriptionCase{"nested_numeric", "(1+(2))", "(.#a+\xEA#b\xE3\\)"},
        TranscriptionCase{"text_parentheses", "(ver) [a]", "(.ver\\) [.a\\]"},
        TranscriptionCase{"closer_not_after_digit", "(2 x)", "(.#b x\\)"},
        TranscriptionCase{"quotes", "\"sim\" \x93n\xE3o\x94", "\"sim\" \"n\xE3o\""},
        TranscriptionCase{"ascii_symbols", "50% a/b a\\b x_y #*?", "#ej_} a\\,b a~.b x_y #*?"},
        TranscriptionCase{"untouched_ascii", "a+b=c; d!", "a+b=c; d!"},
        TranscriptionCase{"euro_and_ellipsis", "\x80\x85\x89",
                          "\x80"
                          "e..._}}"},
        TranscriptionCase{"curly_single_quotes", "\x91x\x92", "$\"x$\""},
        TranscriptionCase{"bullet_dashes", "\x95\x96\x97\xAD", "\xF5o------"},
        TranscriptionCase{"ligatures_and_section", "\x9C\xA7\xE6",
                          "oess"
                          "ae"},
        TranscriptionCase{"guillemets", "\xABx\xBB", "\\\"x\\\""},
        TranscriptionCase{"superscripts", "\xB2\xB3\xB9", "\xE5#b\xE5#c\xE5#a"},
        TranscriptionCase{"vulgar_fractions", "\xBC\xBD\xBE", "#,d#,b#:d"},
        TranscriptionCase{"sharp_s", "\xDF",
                          "\xAC"
                          "b"},
        TranscriptionCase{"times_and_divide_signs_stay", "\xD7\xF7", "\xD7\xF7"},
        TranscriptionCase{"empty", "", ""}),
    [](const testing::TestParamInfo<TranscriptionCase>& info) { return info.param.name; });

// ASCII passes through unchanged, and accented letters map to the braille ASCII character of their
// Portuguese cell.
TEST(BrailleCells, FoldingKeepsAsciiAndGivesPortugueseCellsAbove) {
  EXPECT_EQ(FoldToBrailleAscii('a'), 'a');
  EXPECT_EQ(FoldToBrailleAscii('A'), 'A');
  EXPECT_EQ(FoldToBrailleAscii('7'), '7');
  EXPECT_EQ(FoldToBrailleAscii('{'), '{');
  // á is dots 12356 in Portuguese braille, which braille ASCII writes "(".
  EXPECT_EQ(FoldToBrailleAscii(0xE1), '(');
  EXPECT_EQ(FoldToBrailleAscii(0xE9), '=');  // é 123456
  EXPECT_EQ(FoldToBrailleAscii(0xE7), '&');  // ç 12346
  EXPECT_EQ(FoldToBrailleAscii(0xE3), '>');  // ã 345
  // Every byte from 0x80 to 0xFF must fold to printable ASCII outside 0x40..0x5E, the block from
  // '@' through the capitals to '^'. So a high byte never folds to an upper-case letter or to
  // those four symbols.
  for (int c = 0x80; c < 0x100; ++c) {
    const uint8_t folded = FoldToBrailleAscii(static_cast<uint8_t>(c));
    EXPECT_TRUE(folded >= 0x20 && folded < 0x7F && (folded < 0x40 || folded >= 0x5F))
        << "character " << c << " folds to " << int(folded);
  }
}

struct CellCase {
  uint8_t character;
  const char* dots;
};

// Expected cells are written as dot digits, with "" for a blank cell. Capital 'T' is t's dots 2345
// plus dot 7, and '@' and '[' also carry dot 7. 0xC1 gives the same dots as 0xE1, with no dot 7.
TEST(BrailleCells, ComputerCodeDots) {
  const CellCase cases[] = {
      {' ', ""},       {'a', "1"},      {'z', "1356"},  {'w', "2456"}, {'T', "23457"},
      {'{', "246"},    {'~', "45"},     {'}', "12456"}, {'#', "3456"}, {'1', "2"},
      {'0', "356"},    {'.', "46"},     {'_', "456"},   {'@', "47"},   {'[', "2467"},
      {0xE1, "12356"}, {0xE7, "12346"}, {0xE3, "345"},  {0xEA, "126"}, {0xF5, "246"},
      {0xC1, "12356"}, {0x80, "4"},     {0xD7, "236"},  {0xF7, "256"}, {0xE5, "16"},
  };
  for (const CellCase& c : cases) {
    EXPECT_EQ(BrailleCell(c.character), DotsFromDigits(c.dots)) << "character " << int(c.character);
  }
}

// "Total 25" transcribes to "{total #be", which is 10 cells. The trailing blanks of the 80-column
// row fill cells 10 and 11, and the row is then cut to 12.
TEST(BrailleCells, RowIsTranscribedPaddedAndCutToTheDisplay) {
  const std::string row = "Total 25" + std::string(72, ' ');
  const std::string cells = console::BrailleRowCells(row, 12);
  const char* expected[] = {"246", "2345", "135", "2345", "1", "123",
                            "",    "3456", "12",  "15",   "",  ""};
  ASSERT_EQ(cells.size(), 12u);
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(static_cast<uint8_t>(cells[i]), DotsFromDigits(expected[i])) << "cell " << i;
  }
  // A transcription longer than the row (capital signs) still fills exactly the display.
  const std::string capitals(80, 'A');
  EXPECT_EQ(console::BrailleRowCells(capitals, 80).size(), 80u);
  // Cell 1 is the second capital sign, dots 246, so the cut keeps the start of the transcription
  // and drops its end.
  EXPECT_EQ(static_cast<uint8_t>(console::BrailleRowCells(capitals, 80)[1]), DotsFromDigits("246"));
}

}  // namespace
