// Values, readers, arithmetic, conditions and SEJA, run through the real dispatcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "interpreter/assignment.hpp"
#include "interpreter/condition.hpp"
#include "interpreter/readers.hpp"
#include "tests/support/test_support.hpp"

namespace {

using interpreter::ExecuteLine;
using testing_support::FreshState;
using testing_support::SetVar;
using testing_support::Var;
using testing_support::W;

// One SEJA line, run with A set beforehand, and the value $R must hold after it.
struct SejaCase {
  const char* setup_a;  // value of A before the line ("" for none)
  const char* line;
  bool succeeds;
  const char* result;  // value of $R afterwards
};

class Seja : public testing::TestWithParam<SejaCase> {};

TEST_P(Seja, AssignsOrFails) {
  const SejaCase& c = GetParam();
  auto& state = FreshState();
  SetVar(state, "A", c.setup_a);
  SetVar(state, "B", "9x");
  // succeeds is the return value of ExecuteLine; $R is only compared when the line must succeed.
  EXPECT_EQ(ExecuteLine(state, W(c.line), false), c.succeeds) << c.line;
  if (c.succeeds) {
    EXPECT_EQ(testing_support::U(Var(state, "$R")), c.result) << c.line;
  }
}

// Division truncates toward zero, so -7/2 = -3. 2147483647+1 gives 2147483648, so sums are not cut
// to 32 bits, while the literals 4294967296 and 2147483648 come out as 0 and -2147483648. A
// dangling "*" at the end or before "+" is ignored, but "*" straight after "+" fails. A = "$10" is
// read as hexadecimal, 16 + 1 = 17. The last two cases expect products that pass 64 bits to wrap.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Seja,
    testing::Values(SejaCase{"5", "SEJA $r (a*2+1)", true, "11"},
                    SejaCase{"5", "SEJA $r (-a)", true, "-5"},
                    SejaCase{"", "SEJA $r (7/2)", true, "3"},
                    SejaCase{"", "SEJA $r (-7/2)", true, "-3"},
                    SejaCase{"", "SEJA $r (2147483647+1)", true, "2147483648"},
                    SejaCase{"", "SEJA $r (4294967296)", true, "0"},
                    SejaCase{"", "SEJA $r (2147483648)", true, "-2147483648"},
                    SejaCase{"", "SEJA $r (2 * )", true, "2"},
                    SejaCase{"", "SEJA $r (2 * + 3)", true, "5"},
                    SejaCase{"", "SEJA $r (2 + * 3)", false, ""},
                    SejaCase{"", "SEJA $r (1 + 2 * (3 - 1))", true, "5"},
                    SejaCase{"$10", "SEJA $r (a + 1)", true, "17"},
                    SejaCase{"x", "SEJA $r (a + 1)", false, ""},
                    SejaCase{"", "SEJA $r (5 / 0)", false, ""},
                    SejaCase{"0", "SEJA $r (5 / (a))", false, ""},
                    SejaCase{"", "SEJA $r (1", false, ""},
                    SejaCase{"", "SEJA $r (2147483648 * 2147483648 * 2 / -1)", true,
                             "-9223372036854775808"},
                    SejaCase{"", "SEJA $r (4000000000 * 4000000000 * 4000000000)", true,
                             "-7971354598663258112"}));

// "=" after the target is optional; a doubled quote inside a string is one quote; an unclosed
// string takes the rest of the line; two strings in a row fail. "007" and "-" are kept as the text
// they are. "ab" is refused as a target, and CRLF in any case gives CR LF.
INSTANTIATE_TEST_SUITE_P(
    Operands, Seja,
    testing::Values(SejaCase{"5", "SEJA $r = a", true, "5"},
                    SejaCase{"5", "SEJA $r a", true, "5"},
                    SejaCase{"", "SEJA $r \"\"\"\"", true, "\""},
                    SejaCase{"", "SEJA $r \"ab", true, "ab"},
                    SejaCase{"", "SEJA $r \"a\"\"b\"", true, "a\"b"},
                    SejaCase{"", "SEJA $r \"um\" \"dois\"", false, ""},
                    SejaCase{"", "SEJA $r -12", true, "-12"},
                    SejaCase{"", "SEJA $r 007", true, "007"},
                    SejaCase{"", "SEJA $r -", true, "-"},
                    SejaCase{"", "SEJA a abc", false, ""},
                    SejaCase{"", "SEJA ab 1", false, ""},
                    SejaCase{"", "SEJA $r", false, ""},
                    SejaCase{"", "SEJA $r =", false, ""},
                    SejaCase{"", "SEJA $r #13", false, ""},
                    SejaCase{"", "SEJA $r CRLF", true, "\r\n"},
                    SejaCase{"", "SEJA $r crlf", true, "\r\n"}));

// POS counts from 1, and gives 0 both when not found and for an empty needle; it is
// case-sensitive. PALAVRA splits on runs of spaces, so a leading space makes word 1 empty; a word
// number past the end gives "", while 0 or a non-number fails. CHR ignores text before the first
// "#", and ASC gives "#code" for a single character and "" for more than one.
INSTANTIATE_TEST_SUITE_P(
    Functions, Seja,
    testing::Values(SejaCase{"", "SEJA $r TAMANHO \"abc\"", true, "3"},
                    SejaCase{"", "SEJA $r tamanho \"\"", true, "0"},
                    SejaCase{"", "SEJA $r MAIUSC \"ação\"", true, "AÇÃO"},
                    SejaCase{"", "SEJA $r TRIM \"  a b \"", true, "a b"},
                    SejaCase{"", "SEJA $r POS \"-d=\" \"x -d=1\"", true, "3"},
                    SejaCase{"", "SEJA $r POS \"\" \"abc\"", true, "0"},
                    SejaCase{"", "SEJA $r POS \"B\" \"abc\"", true, "0"},
                    SejaCase{"", "SEJA $r PALAVRA 2 \"um  dois tres\"", true, "dois"},
                    SejaCase{"", "SEJA $r PALAVRA 5 \"um dois\"", true, ""},
                    SejaCase{"", "SEJA $r PALAVRA 1 \" um\"", true, ""},
                    SejaCase{"", "SEJA $r PALAVRA 0 \"um\"", false, ""},
                    SejaCase{"", "SEJA $r PALAVRA x \"um\"", false, ""},
                    SejaCase{"", "SEJA $r CHR \"#65\"", true, "A"},
                    SejaCase{"", "SEJA $r CHR \"100#13\"", true, "\r"},
                    SejaCase{"", "SEJA $r CHR \"#0#72\"", true, ""},
                    SejaCase{"", "SEJA $r CHR \"abc\"", true, ""},
                    SejaCase{"", "SEJA $r ASC \"A\"", true, "#65"},
                    SejaCase{"", "SEJA $r ASC \"ab\"", true, ""},
                    SejaCase{"", "SEJA $r RAND 0", true, "0"},
                    SejaCase{"", "SEJA $r RAND x", false, ""},
                    SejaCase{"", "SEJA $r TAMANHO \"a\" \"b\"", false, ""},
                    SejaCase{"", "SEJA $r POS \"a\"", false, ""}));

TEST(Random, FollowsTheGeneratorAndHandlesNegativeBounds) {
  auto& state = FreshState();
  // seed 0 -> 1 -> 134775814: high 32 bits of n * seed.
  EXPECT_EQ(interpreter::DrawRandom(state, 10), 0);  // 10 * 1 >> 32
  // The second draw uses the seed 134775814 from the comment above: the high 32 bits of 1000 *
  // 134775814.
  EXPECT_EQ(interpreter::DrawRandom(state, 1000), (1000ull * 134775814ull) >> 32);
  // A negative bound is used by its size, so -6 draws from 0 to 5.
  for (int i = 0; i < 200; ++i) {
    const auto drawn = interpreter::DrawRandom(state, -6);
    EXPECT_GE(drawn, 0);
    EXPECT_LT(drawn, 6);
  }
  // INT32_MIN has no positive 32-bit counterpart, yet the draw must still not be negative.
  EXPECT_GE(interpreter::DrawRandom(state, INT32_MIN), 0);
}

TEST(Random, RandomizaTakesNoArguments) {
  auto& state = FreshState();
  EXPECT_TRUE(ExecuteLine(state, "RANDOMIZA", false));
  EXPECT_FALSE(ExecuteLine(state, "RANDOMIZA 3", false));
}

TEST(BuiltinWords, DateTimeAndParams) {
  auto& state = FreshState();
  // PARAMS gives the count, then each parameter separated by a space, with a space inside a
  // parameter written as %20 so the parameters stay apart.
  state.params = {"-d=c:\\a b", "x"};
  ASSERT_TRUE(ExecuteLine(state, "SEJA $p PARAMS", false));
  EXPECT_EQ(Var(state, "$p"), "2 -d=c:\\a%20b x");
  ASSERT_TRUE(ExecuteLine(state, "SEJA $d = DATA", false));
  // Only the shape dd/mm/yyyy is checked, since the date changes from run to run.
  EXPECT_TRUE(testing::Matches(testing::MatchesRegex("[0-3][0-9]/[01][0-9]/[0-9]{4}"))(
      Var(state, "$d")));
  ASSERT_TRUE(ExecuteLine(state, "SEJA $h HORA", false));
  EXPECT_TRUE(testing::Matches(testing::MatchesRegex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))(
      Var(state, "$h")));
  ASSERT_TRUE(ExecuteLine(state, "SEJA $t TEMPO", false));
  int32_t elapsed;
  // TEMPO has to be a valid 32-bit integer text that is not negative.
  ASSERT_TRUE(interpreter::ParseIntegerText(Var(state, "$t"), elapsed));
  EXPECT_GE(elapsed, 0);
  ASSERT_TRUE(ExecuteLine(state, "SEJA $w DIA", false));
  EXPECT_THAT(testing_support::U(Var(state, "$w")),
              testing::AnyOf("Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta",
                             "Sábado"));
}

TEST(Variables, NamesAreCaseInsensitiveAndLimitedTo101) {
  auto& state = FreshState();
  ASSERT_TRUE(ExecuteLine(state, "SEJA $Nome \"x\"", false));
  EXPECT_EQ(Var(state, "$NOME"), "x");
  ASSERT_TRUE(ExecuteLine(state, "SEJA a \"y\"", false));
  EXPECT_EQ(Var(state, "A"), "y");
  // $v2 to $v101 are 100 more names after $Nome. After them no new $ name is accepted, whether as
  // a target or as an operand, while names already known can still be assigned.
  for (int i = 2; i <= 101; ++i) {
    ASSERT_TRUE(ExecuteLine(state, "SEJA $v" + std::to_string(i) + " 1", false)) << i;
  }
  EXPECT_FALSE(ExecuteLine(state, "SEJA $um_a_mais 1", false));
  EXPECT_FALSE(ExecuteLine(state, "SEJA a $outro_a_mais", false));
  EXPECT_TRUE(ExecuteLine(state, "SEJA $nome 2", false));  // known names still work
}

struct IntegerCase {
  const char* text;
  bool valid;
  int32_t value;
};

// Leading spaces are allowed, but trailing spaces and tabs are not. "$", "x" and "0X" start
// hexadecimal of at most 8 digits, and "$FFFFFFFF" is read as the 32-bit pattern -1. A sign cannot
// come before "$", and decimal text must fit in 32 bits.
TEST(IntegerText, AcceptsDecimalAndHexadecimalForms) {
  const IntegerCase cases[] = {
      {"12", true, 12},         {"  -7", true, -7},        {"+3", true, 3},
      {"$FFFFFFFF", true, -1},  {"x1f", true, 31},         {"0X10", true, 16},
      {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"", false, 0},            {"-", false, 0},
      {"12 ", false, 0},        {"-$10", false, 0},        {"$123456789", false, 0},
      {"$", false, 0},          {"1a", false, 0},          {"\t1", false, 0},
  };
  for (const auto& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(interpreter::ParseIntegerText(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// rest is what must remain of the text once the condition has been read.
struct ConditionCase {
  const char* a;
  const char* b;
  const char* text;
  bool parses;
  bool truth;
  const char* rest;
};

// Text of digits only is compared as a number, so "10" > "9", while "10" against "9x" compares as
// text. "=" ignores case and "==" does not. "*=" means ends with, "=*" means starts with (an empty
// needle is false), and "*=*" means contains, case-sensitive. Both spellings of não negate, with
// or without a following space. "-5" < "-4" is false because the texts are not digits only and '5'
// comes after '4'.
TEST(Condition, EvaluatesEveryOperator) {
  const ConditionCase cases[] = {
      {"10", "9", "$a > $b", true, true, ""},
      {"10", "9x", "$a > $b", true, false, ""},
      {"abc", "ABC", "$a = $b", true, true, ""},
      {"abc", "ABC", "$a == $b", true, false, ""},
      {"", "", "\"abcabc\" *= \"bc\"", true, true, ""},
      {"", "", "\"ab\" *= \"xab\"", true, false, ""},
      {"", "", "\"abc\" =* \"\"", true, false, ""},
      {"", "", "\"abc\" =* \"ab\"", true, true, ""},
      {"", "", "\"abc\" *=* \"b\"", true, true, ""},
      {"", "", "\"abc\" *=* \"B\"", true, false, ""},
      {"", "", "não 1 = 2", true, true, ""},
      {"", "", "nao 1 = 1", true, false, ""},
      {"", "", "NÃO1=2", true, true, ""},
      {"", "", "não", false, false, ""},
      {"", "", "1", false, false, ""},
      {"", "", "1 =", false, false, ""},
      {"", "", "1 ! 2", false, false, ""},
      {"", "", "007 = 7", true, true, ""},
      {"", "", "\"\" < 0", true, true, ""},
      {"", "", "9 < 10", true, true, ""},
      {"", "", "\"-5\" < \"-4\"", true, false, ""},
      {"", "", "1 <> 2 ESCREVE x", true, true, "ESCREVE x"},
      {"", "", "1 <= 1", true, true, ""},
      {"", "", "2 >= 3", true, false, ""},
      {"", "", "\"é\" = \"É\"", true, true, ""},
      {"5", "", "$a = 5 * nota", true, true, "* nota"},
      {"", "", "t > 0remove x &", true, false, "remove x &"},
  };
  for (const auto& c : cases) {
    auto& state = FreshState();
    SetVar(state, "$a", W(c.a));
    SetVar(state, "$b", W(c.b));
    const std::string text = W(c.text);
    std::string_view rest = text;
    bool truth = false;
    // rest is narrowed past the condition it reads, so a command after the condition is left for
    // the caller to run.
    ASSERT_EQ(interpreter::EvaluateCondition(state, rest, truth), c.parses) << c.text;
    if (!c.parses) continue;
    EXPECT_EQ(truth, c.truth) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

// EM finds "AZUL" in a list holding "azul", so items are compared ignoring case; the list name has
// to match exactly ("CORES" fails) and has to be in brackets.
TEST(Condition, MembershipInNamedLists) {
  auto& state = FreshState();
  state.lists[3].name = "cores";
  state.lists[3].items = {"azul", "verde"};
  const struct {
    const char* text;
    bool parses, truth;
  } cases[] = {
      {"\"AZUL\" EM [cores]", true, true},
      {"não \"azul\" EM [cores]", true, false},
      {"\"roxo\" em [cores]", true, false},
      {"\"x\" EM [outra]", false, false},
      {"\"x\" EM [CORES]", false, false},
      {"\"x\" EM cores", false, false},
  };
  for (const auto& c : cases) {
    const std::string text = W(c.text);
    std::string_view rest = text;
    bool truth = false;
    ASSERT_EQ(interpreter::EvaluateCondition(state, rest, truth), c.parses) << c.text;
    if (c.parses) {
      EXPECT_EQ(truth, c.truth) << c.text;
    }
  }
}

// Digit-only text gets 20 zeros in front and then keeps its last 21 characters: "7" becomes 20
// zeros and "7", "" becomes 20 zeros, and 23 digits lose their first two. Any other text is not
// widened, only upper-cased.
TEST(ComparisonKey, WidensDigitTextsOnly) {
  EXPECT_EQ(interpreter::ComparisonKey(""), std::string(20, '0'));
  EXPECT_EQ(interpreter::ComparisonKey("7"), std::string(20, '0') + "7");
  EXPECT_EQ(interpreter::ComparisonKey("12345678901234567890123"), "345678901234567890123");
  EXPECT_EQ(interpreter::ComparisonKey(" 7"), " 7");
  EXPECT_EQ(interpreter::ComparisonKey(W("ação")), W("AÇÃO"));
}

// A channel is "#" and one digit ("#12" fails); spaces before it and after it are skipped. A list
// name starts with the character after "[" even when that is "]", ends at the next "]", and the
// rest keeps its leading space.
TEST(Readers, ChannelsAndListNames) {
  const struct {
    const char* text;
    bool ok;
    int channel;
    const char* rest;
  } channels[] = {{"#1 x", true, 1, "x"}, {"#1", true, 1, ""},   {"#12", false, 0, ""},
                  {"#x", false, 0, ""},   {"1", false, 0, ""},   {" #0   a b", true, 0, "a b"}};
  for (const auto& c : channels) {
    std::string_view text = c.text;
    int channel = -1;
    ASSERT_EQ(interpreter::TakeChannel(text, channel), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(channel, c.channel);
      EXPECT_EQ(text, c.rest);
    }
  }
  const struct {
    const char* text;
    bool ok;
    const char* name;
    const char* rest;
  } lists[] = {{"[cores] x", true, "cores", " x"}, {"[]]", true, "]", ""},
               {"[abc", false, "", ""},           {"[", false, "", ""},
               {"cores]", false, "", ""}};
  for (const auto& c : lists) {
    std::string_view text = c.text, name;
    ASSERT_EQ(interpreter::TakeListName(text, name), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(text, c.rest);
    }
  }
}

TEST(UpperText, FoldsAsciiAndHighLetters) {
  EXPECT_EQ(interpreter::UpperText(W("lê ção ÿ ÷ 1a")), W("LÊ ÇÃO ß × 1A"));
}

// A slice shares the bytes of its source, yet appending to a copy or to the source must not change
// any other value.
TEST(Text, SlicesShareAndAppendsDoNotLeakIntoOtherValues) {
  interpreter::Text a("abcdef");
  interpreter::Text b = a.Slice(2, 2);
  EXPECT_EQ(b.view(), "cd");
  interpreter::Text c = a;
  c.Append("XY");
  a.Append("12");
  EXPECT_EQ(c.view(), "abcdefXY");
  EXPECT_EQ(a.view(), "abcdef12");
  EXPECT_EQ(b.view(), "cd");
  // The view points into a's own bytes, which the append may move, so it has to give the doubled
  // text.
  a.Append(a.view());  // appending itself
  EXPECT_EQ(a.view(), "abcdef12abcdef12");
  // Slices are clamped: a start past the end gives "", and a length past the end keeps what is
  // there (16 bytes, from 14: "12").
  EXPECT_EQ(a.Slice(100, 2).view(), "");
  EXPECT_EQ(a.Slice(14, 100).view(), "12");
}

}  // namespace

namespace {

// Deep nesting in one operand fails the line instead of exhausting the stack; nesting that
// real scripts use still works.
TEST(Arithmetic, NestingBeyondTheLimitFailsTheLineWithoutCrashing) {
  struct Case {
    std::string line;
    bool succeeds;
    const char* result;
  };
  // Builds "SEJA $r " followed by depth open brackets, 1 and the matching close brackets.
  const auto nested = [](size_t depth) {
    return "SEJA $r " + std::string(depth, '(') + "1" + std::string(depth, ')');
  };
  // 100 levels of brackets and 100 minus signs must still work; 100000 levels, a million signs, or
  // a mix of the two must fail the line.
  const Case cases[] = {
      {nested(100), true, "1"},
      {"SEJA $r (" + std::string(100, '-') + "1)", true, "1"},
      {nested(100'000), false, ""},
      {nested(100'000).substr(0, 100'008), false, ""},  // unclosed
      {"SEJA $r (" + std::string(1'000'000, '-') + "1)", false, ""},
      {"SEJA $r (" + std::string(500'000, '-') + std::string(500'000, '(') + "1)", false, ""},
  };
  for (const Case& c : cases) {
    auto& state = FreshState();
    EXPECT_EQ(ExecuteLine(state, c.line, false), c.succeeds) << c.line.substr(0, 40);
    if (c.succeeds) {
      EXPECT_EQ(Var(state, "$R"), c.result);
    }
  }
}

}  // namespace
