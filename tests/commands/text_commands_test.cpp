// COPIA and DELETA bounds, and SUBSTITUI's right-to-left rescans.
#include "commands/text_commands.hpp"

#include <random>
#include <string>

#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;

class TextCommandsTest : public CommandTest {};

// The expected values show a start below 1 still counting its positions from there: 0..2 gives
// three bytes, "abc", and -1..2 gives four, "abcd". An end past the text stops at its last byte,
// and a start past the end gives "".
TEST_F(TextCommandsTest, CopiaTakesFromThroughToWithinBounds) {
  struct Case {
    const char* from;
    const char* to;
    const char* copied;
  } cases[] = {
      {"2", "4", "bcd"},
      {"0", "2", "abc"},
      {"-1", "2", "abcd"},
      {"4", "99", "def"},
      {"3", "2", ""},
      {"7", "9", ""},
      {"1", "6", "abcdef"},
      {"6", "6", "f"},
      {"\" 2\"", "\"3 \"", "bc"},  // operands are trimmed before they are read
      {"-2147483648", "2147483647", "abcdef"},
  };
  for (const auto& c : cases) {
    SetVar("S", "abcdef");
    SetVar("Z", "old");
    // The target variable comes first and the source second; the lower-case names reach the
    // variables set as "Z" and "S".
    EXPECT_FALSE(Fails(std::string("COPIA z s ") + c.from + " " + c.to)) << c.from << c.to;
    EXPECT_EQ(Var("Z"), c.copied) << c.from << ".." << c.to;
    EXPECT_EQ(Var("S"), "abcdef");
  }
}

TEST_F(TextCommandsTest, CopiaFailsOnMissingOrNonIntegerOperands) {
  SetVar("Z", "old");
  // A quoted text as the source fails just as a missing or non-numeric bound does.
  for (const char* line :
       {"COPIA z s 1", "COPIA z \"abc\" 1 2", "COPIA z s a1 2", "COPIA z s 1 \"dois\"", "COPIA"}) {
    EXPECT_TRUE(Fails(line)) << line;
  }
  // No failing line may leave anything in the target.
  EXPECT_EQ(Var("Z"), "old");
}

// From the cases: a start below 1 or past the end removes nothing, a count of 0 or less removes
// nothing, and a count past the end removes up to the end.
TEST_F(TextCommandsTest, DeletaRemovesCountBytesFromInsideTheText) {
  struct Case {
    const char* from;
    const char* count;
    const char* left;
  } cases[] = {
      {"0", "2", "abc"},  {"9", "1", "abc"}, {"2", "99", "a"},        {"1", "1", "bc"},
      {"2", "1", "ac"},   {"3", "1", "ab"},  {"1", "3", ""},          {"2", "0", "abc"},
      {"2", "-1", "abc"}, {"4", "1", "abc"}, {"1", "2147483647", ""},
  };
  for (const auto& c : cases) {
    SetVar("S", "abc");
    EXPECT_FALSE(Fails(std::string("DELETA s ") + c.from + " " + c.count));
    EXPECT_EQ(Var("S"), c.left) << c.from << "," << c.count;
  }
  // A missing count fails instead of defaulting.
  EXPECT_TRUE(Fails("DELETA s 1"));
  EXPECT_TRUE(Fails("DELETA s x 1"));
}

TEST_F(TextCommandsTest, WalkingATextWithSlicesKeepsEveryPieceIntact) {
  // COPIA and DELETA share the buffer of their source: later changes must not show through.
  EXPECT_FALSE(Run({"SEJA s \"um;dois;tres\"", "COPIA a s 1 2", "DELETA s 1 3", "COPIA b s 1 4",
                    "DELETA s 1 5", "CONCATENA s \"!\"", "CONCATENA a \"?\""})
                   .failed);
  // Appending to A does not change S, even though A was sliced from S.
  EXPECT_EQ(Var("A"), "um?");
  EXPECT_EQ(Var("B"), "dois");
  EXPECT_EQ(Var("S"), "tres!");
}

TEST_F(TextCommandsTest, SubstituiReplacesFromTheRightAndRescans) {
  struct Case {
    const char* text;
    const char* old;
    const char* fresh;
    const char* result;
  } cases[] = {
      {"aab", "ab", "b", "b"},    // a replacement joins the byte to its left
      {"aa", "a", "aa", "aaaa"},  // each start position is visited once
      {"a,b,,c", ",", ", ", "a, b, , c"},
      {"abcabc", "abc", "", ""},
      {"xAx", "a", "b", "xAx"},  // bytes compare exactly
      {"ab", "", "-", "-a-b-"},
      {"", "", "em branco", "em branco"},
      {"ab", "abc", "z", "ab"},
      {"aaaa", "aa", "a", "a"},
      {"abab", "ba", "ab", "aabb"},
  };
  for (const auto& c : cases) {
    SetVar("V", c.text);
    SetVar("O", c.old);
    SetVar("N", c.fresh);
    EXPECT_FALSE(Fails("SUBSTITUI v o n"));
    EXPECT_EQ(Var("V"), c.result) << c.text << " / " << c.old << " / " << c.fresh;
  }
  EXPECT_TRUE(Fails("SUBSTITUI v \"a\""));
}

// The rule as written: visit every position from the right, replacing in the text as it now
// stands. Quadratic, so only for checking the linear form on small inputs.
std::string ReplaceByTheRule(std::string text, const std::string& old, const std::string& fresh) {
  // The empty pattern is taken from the function under test, so only non-empty patterns are
  // checked against the rule.
  if (old.empty()) return commands::ReplaceFromRight(text, old, fresh);
  if (text.size() < old.size()) return text;
  // p is one past the start index, so the loop stops at zero without wrapping size_t. Each
  // replacement changes the text at p-1 and beyond, and the next visit is to its left.
  for (size_t p = text.size() - old.size() + 1; p >= 1; --p) {
    if (text.compare(p - 1, old.size(), old) == 0) text.replace(p - 1, old.size(), fresh);
  }
  return text;
}

TEST(ReplaceFromRight, AgreesWithTheRuleOnSmallTexts) {
  // The fixed seed makes a failing round repeat exactly.
  std::mt19937 random(7);
  auto word = [&](size_t max) {
    std::string s(random() % (max + 1), 'a');
    // Only "a" and "b" are used, so overlapping and rescanned matches come up often.
    for (char& c : s) c = "ab"[random() % 2];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = word(10), old = word(3), fresh = word(3);
    ASSERT_EQ(commands::ReplaceFromRight(text, old, fresh), ReplaceByTheRule(text, old, fresh))
        << text << " / " << old << " / " << fresh;
  }
}

}  // namespace
