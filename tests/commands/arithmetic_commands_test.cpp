// SOMA's suffix arithmetic, the 32-bit operators and CONCATENA.
#include <string>

#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;

class ArithmeticTest : public CommandTest {};

// Only the digits at the end of the text, with a minus just before them, form the number; what
// stands before them is kept. Thus "a007" + 1 reads 7 and writes "a8" without the zeros, "1.5" + 1
// changes only the 5, "a--3" + 1 takes the second minus as the sign and gives "a--2", and
// "2147483647" + 1 wraps to -2147483648.
TEST_F(ArithmeticTest, SomaAddsToTheNumberAtTheEndOfTheText) {
  struct Case {
    const char* before;
    const char* value;
    const char* after;
  } cases[] = {
      {"abc", "1", "abc1"},
      {"item9", "1", "item10"},
      {"a007", "1", "a8"},
      {"", "5", "5"},
      {"1.5", "1", "1.6"},
      {"-3", "5", "2"},
      {"a-3", "5", "a2"},
      {"a-", "1", "a1"},
      {"x", "\"0x10\"", "x16"},
      {"n2", "-5", "n-3"},
      {"a--3", "1", "a--2"},
      {"v 12", "(2*3)", "v 18"},
      {"2147483647", "1", "-2147483648"},
      // A number part beyond 32 bits is read modulo 2^32, like every overflow of the language.
      {"x4294967296", "1", "x1"},
      {"x99999999999999999999", "0", "x1661992959"},
      {"-4294967297", "1", "0"},
  };
  for (const auto& c : cases) {
    // The line names the variable as "x" and the test reads "X", so variable names are matched
    // without regard to case.
    SetVar("X", c.before);
    EXPECT_FALSE(Fails(std::string("SOMA x ") + c.value)) << c.before;
    EXPECT_EQ(Var("X"), c.after) << c.before << " + " << c.value;
  }
}

// Each failing line, including "SOMA 5 1" whose target is not a variable, leaves X at 7; text
// after a valid value is ignored, so 7 + 1 gives 8.
TEST_F(ArithmeticTest, SomaFailsWithoutAnIntegerValueAndIgnoresWhatFollows) {
  for (const char* line : {"SOMA", "SOMA x", "SOMA x \"12 \"", "SOMA x \"a\"", "SOMA 5 1"}) {
    SetVar("X", "7");
    EXPECT_TRUE(Fails(line)) << line;
    EXPECT_EQ(Var("X"), "7") << line;
  }
  EXPECT_FALSE(Fails("SOMA x 1 lixo"));
  EXPECT_EQ(Var("X"), "8");
}

// Results wrap modulo 2^32: 2147483647 * 2 = 4294967294, which wraps to -2. Division truncates
// toward zero (-7 / 2 = -3), and "$FF" is read as hexadecimal 255, so 255 / 16 = 15.
TEST_F(ArithmeticTest, OperatorsComputeIn32BitsWithWrapAround) {
  struct Case {
    const char* command;
    const char* before;
    const char* value;
    const char* after;
  } cases[] = {
      {"SUBTRAI", "10", "3", "7"},
      {"SUBTRAI", "-2147483648", "1", "2147483647"},
      {"MULTIPLICA", "2147483647", "2", "-2"},
      {"MULTIPLICA", " -6", "7", "-42"},
      {"DIVIDE", "-7", "2", "-3"},
      {"DIVIDE", "7", "-2", "-3"},
      {"DIVIDE", "$FF", "16", "15"},
      // The one quotient beyond 32 bits wraps back to the dividend, like any other overflow.
      {"DIVIDE", "-2147483648", "-1", "-2147483648"},
  };
  for (const auto& c : cases) {
    SetVar("X", c.before);
    EXPECT_FALSE(Fails(std::string(c.command) + " x " + c.value)) << c.command << c.before;
    EXPECT_EQ(Var("X"), c.after) << c.command << " " << c.before << " " << c.value;
  }
}

TEST_F(ArithmeticTest, OperatorsNeedIntegersAndNothingAfterTheValue) {
  // Unlike SOMA, the operators refuse a variable that is empty, has text or a trailing blank, or
  // holds a number beyond 32 bits, and they leave it unchanged.
  for (const char* before : {"", "abc", "1 ", "99999999999"}) {
    SetVar("X", before);
    EXPECT_TRUE(Fails("SUBTRAI x 1")) << '"' << before << '"';
    EXPECT_EQ(Var("X"), before);
  }
  SetVar("X", "5");
  EXPECT_TRUE(Fails("MULTIPLICA x \"dois\""));
  EXPECT_TRUE(Fails("MULTIPLICA x"));
  EXPECT_EQ(Var("X"), "5");
  // Left-over text fails the line after the variable was assigned.
  EXPECT_TRUE(Fails("MULTIPLICA x 3 lixo"));
  // 5 * 3 was stored before the left-over text made the line fail.
  EXPECT_EQ(Var("X"), "15");
}

TEST_F(ArithmeticTest, DivisionByZeroShowsItsMessageAndKeepsTheVariable) {
  SetVar("X", "9");
  EXPECT_TRUE(Fails("DIVIDE x 0"));
  EXPECT_EQ(Var("X"), "9");
  EXPECT_EQ(Screen(), testing_support::W("Divisão por zero"));
}

// CONCATENA a a appends the variable's own "abcd", and the number 12 is appended as the text "12".
TEST_F(ArithmeticTest, ConcatenaAppendsOneValueAndNothingMore) {
  EXPECT_FALSE(
      Run({"SEJA a \"ab\"", "CONCATENA a \"cd\"", "CONCATENA a a", "CONCATENA a 12"}).failed);
  EXPECT_EQ(Var("A"), "abcdabcd12");
  EXPECT_TRUE(Fails("CONCATENA a"));
  EXPECT_TRUE(Fails("CONCATENA a \"x\" \"y\""));
  EXPECT_EQ(Var("A"), "abcdabcd12");
}

// b is the slice of a from 1 to 3, "abc"; appending to b must not show up in a, and appending to a
// must not show up in b.
TEST_F(ArithmeticTest, ConcatenaOnASliceLeavesTheOtherViewsOfTheBufferAlone) {
  EXPECT_FALSE(
      Run({"SEJA a \"abcdef\"", "COPIA b a 1 3", "CONCATENA b \"X\"", "CONCATENA a \"Y\""}).failed);
  EXPECT_EQ(Var("A"), "abcdefY");
  EXPECT_EQ(Var("B"), "abcX");
}

}  // namespace
