// Control flow and the run loop, on small scripts run in process.
#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

namespace {

using testing_support::FreshState;
using testing_support::RunLines;
using testing_support::Var;

// Blank lines, lines of spaces or a tab, comment lines starting with "*" (indented or not) and
// label lines all pass without effect; the name written as "a" is read back as "A".
TEST(RunLoop, BlankCommentAndLabelLinesDoNothing) {
  auto& state = FreshState();
  const auto outcome =
      RunLines(state, {"", "   ", "* nota", "   * nota", "@rotulo", "SEJA a 1", "\t"});
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(Var(state, "A"), "1");
}

// The failing line is reported by its 1-based number (2 here), and the run stops there, so the
// third line never sets A to 2.
TEST(RunLoop, UnknownWordFailsAtItsLine) {
  auto& state = FreshState();
  const auto outcome = RunLines(state, {"SEJA a 1", "ESCRIBE 5", "SEJA a 2"});
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.line, 2);
  EXPECT_EQ(Var(state, "A"), "1");
  EXPECT_EQ(state.line_count, 0);  // the store is emptied after the run
}

// Each spelling gets a fresh state; the unknown word "x" sits in the false branch, so it is
// skipped rather than failing the run, and lower-case "senão" still opens the else branch.
TEST(RunLoop, CommandWordsFoldWithAccents) {
  for (const char* line : {"seja a 1", "Seja a 1", "SEJA a 1"}) {
    auto& state = FreshState();
    EXPECT_FALSE(RunLines(state, {line}).failed) << line;
  }
  auto& state = FreshState();
  EXPECT_FALSE(RunLines(state, {"se 1 = 2", "x", "senão", "seja a 3", "fim se"}).failed);
  EXPECT_EQ(Var(state, "A"), "3");
}

// "SEJA\ta" is read as one unknown first word, not as SEJA followed by "a".
TEST(RunLoop, ATabInsideTheFirstWordBelongsToIt) {
  auto& state = FreshState();
  EXPECT_TRUE(RunLines(state, {"SEJA\ta 1"}).failed);
}

// The label name comes from the value "FIM" and matches "@fim" despite the case; B being 2 shows
// the jump landed on the first matching label, not on "@Fim".
TEST(Labels, JumpsByNameFoldedAndFirstMatchWins) {
  auto& state = FreshState();
  const auto outcome = RunLines(state, {"SEJA $l \"FIM\"", "DESVIA $l", "SEJA a 1", "@fim",
                                        "SEJA b 2", "@Fim", "SEJA c 3"});
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(Var(state, "A"), "");
  EXPECT_EQ(Var(state, "B"), "2");
}

TEST(Labels, TrailingBlanksAndIndentationMatter) {
  auto& state = FreshState();
  EXPECT_TRUE(RunLines(state, {"DESVIA @inicio", "  @inicio"}).failed);
  auto& again = FreshState();
  EXPECT_TRUE(RunLines(again, {"DESVIA @inicio", "@inicio "}).failed);
  auto& spaced = FreshState();
  const auto outcome = RunLines(spaced, {"DESVIA @ fim", "@ fim"});
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.line, 1);
}

TEST(Calls, ReturnToTheLineAfterTheCall) {
  auto& state = FreshState();
  const auto outcome = RunLines(state, {"CHAMA @sub", "SEJA $r $r \"b\"", "TERMINA", "@sub",
                                        "SEJA $r \"a\"", "RETORNA"});
  EXPECT_TRUE(outcome.failed);  // SEJA never joins two pieces
  auto& s2 = FreshState();
  EXPECT_FALSE(RunLines(s2, {"CHAMA @sub", "SEJA b a", "TERMINA", "@sub", "SEJA a 7", "RETORNA"})
                   .failed);
  EXPECT_EQ(Var(s2, "B"), "7");
}

TEST(Calls, OneLineIfCallReturnsAfterTheIfLine) {
  auto& state = FreshState();
  EXPECT_FALSE(RunLines(state, {"SE 1 = 1 CHAMA @sub", "SEJA b 2", "TERMINA", "@sub",
                                "SEJA a 1", "RETORNA"})
                   .failed);
  EXPECT_EQ(Var(state, "A"), "1");
  EXPECT_EQ(Var(state, "B"), "2");
}

// A label that calls itself fails once 20 returns are stacked; RETORNA with nothing stacked fails
// at its own line; a call to a missing label fails after its return entry is already pushed.
TEST(Calls, DepthLimitAndReturnWithoutCall) {
  auto& state = FreshState();
  auto outcome = RunLines(state, {"@x", "CHAMA @x"});
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.line, 2);
  EXPECT_EQ(state.return_depth, 20);
  auto& s2 = FreshState();
  outcome = RunLines(s2, {"SEJA a 1", "RETORNA"});
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.line, 2);
  auto& s3 = FreshState();
  outcome = RunLines(s3, {"CHAMA @nada"});
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(s3.return_depth, 1);  // the pushed entry stays
}

// The extra word "agora" is accepted, and the unknown ESCRIBE after TERMINA never runs; only MUDO
// sets silent_end.
TEST(Termina, EndsNormallyAndSilentlyWithMudo) {
  auto& state = FreshState();
  auto outcome = RunLines(state, {"TERMINA agora", "ESCRIBE"});
  EXPECT_FALSE(outcome.failed);
  EXPECT_FALSE(state.silent_end);
  auto& s2 = FreshState();
  RunLines(s2, {"termina mudo"});
  EXPECT_TRUE(s2.silent_end);
}

// With A at 1 the outer condition is false, so the whole nested block is skipped, including "SEJA
// b 2"; the SENÃO branch and the line after "fim   se" run.
TEST(If, BlockFormWithElseAndNesting) {
  auto& state = FreshState();
  RunLines(state, {"SEJA a 1", "SE a = 2", "  SE a = 1", "    SEJA b 1", "  FIM SE",
                   "  SEJA b 2", "SENÃO", "  SEJA c 3", "fim   se", "SEJA d 4"});
  EXPECT_EQ(Var(state, "B"), "");
  EXPECT_EQ(Var(state, "C"), "3");
  EXPECT_EQ(Var(state, "D"), "4");
}

TEST(If, TrueBranchContinuesAfterTheFirstEndBelowElse) {
  // A block SE inside the SENÃO branch: the true branch resumes after the inner FIM SE.
  auto& state = FreshState();
  // B staying empty shows "SE 2 = 2" is never evaluated; the run resumes at "SEJA c 1" and passes
  // the outer FIM SE as a plain line.
  RunLines(state, {"SE 1 = 1", "SEJA a 1", "SENAO", "SE 2 = 2", "SEJA b 1", "FIM SE",
                   "SEJA c 1", "FIM SE"});
  EXPECT_EQ(Var(state, "A"), "1");
  EXPECT_EQ(Var(state, "B"), "");
  EXPECT_EQ(Var(state, "C"), "1");
}

TEST(If, SkippedBlocksWithUnevaluableConditionsAreNotNested) {
  auto& state = FreshState();
  // "SEJA b 1" runs although it sits inside the outer false block.
  RunLines(state, {"SE 1 = 2", "SE \"x\" EM [nada]", "SEJA a 1", "FIM SE", "SEJA b 1", "FIM SE",
                   "SEJA c 1"});
  EXPECT_EQ(Var(state, "A"), "");
  EXPECT_EQ(Var(state, "B"), "1");  // the inner FIM SE closed the outer block
  EXPECT_EQ(Var(state, "C"), "1");
}

TEST(If, OneLineFormRefusesBlockWordsAndAcceptsComments) {
  // Each block word given as the one-line command fails the line, while "* nota" as the command is
  // accepted; "SE não" with no condition fails.
  for (const char* command : {"fim se", "senão", "repete i 3", "ENQUANTO 1 = 1"}) {
    auto& state = FreshState();
    const auto outcome = RunLines(state, {(std::string("SE 1 = 1 ") + command).c_str()});
    EXPECT_TRUE(outcome.failed) << command;
  }
  auto& state = FreshState();
  EXPECT_FALSE(RunLines(state, {"SE 1 = 1 * nota", "SEJA a 1"}).failed);
  EXPECT_EQ(Var(state, "A"), "1");
  auto& s2 = FreshState();
  EXPECT_TRUE(RunLines(s2, {"SE não"}).failed);
}

TEST(If, EndMarkersWithCommentsAreNotBlockEnds) {
  auto& state = FreshState();
  // The skip runs past "FIM SE * nota" to the plain FIM SE, so B stays empty and C is set.
  RunLines(state, {"SE 1 = 2", "SEJA a 1", "FIM SE * nota", "SEJA b 1", "FIM SE", "SEJA c 1"});
  EXPECT_EQ(Var(state, "B"), "");
  EXPECT_EQ(Var(state, "C"), "1");
  auto& s2 = FreshState();
  // Outside any block these FIM lines pass, but a bare FIM fails.
  EXPECT_FALSE(RunLines(s2, {"FIM SE * nota", "FIM outra coisa"}).failed);
  auto& s3 = FreshState();
  EXPECT_TRUE(RunLines(s3, {"FIM"}).failed);
}

// SENÃO reached from the true branch looks for its FIM SE; finding none, the run ends without
// failing and B is never set.
TEST(If, ElseWithoutEndFinishesTheRun) {
  auto& state = FreshState();
  const auto outcome = RunLines(state, {"SE 1 = 1", "SEJA a 1", "SENÃO", "SEJA b 1"});
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(Var(state, "B"), "");
}

TEST(Loops, RepeteCountsAndLeavesTheVariablePastTheCount) {
  auto& s2 = FreshState();
  // The variable takes 1, 2 and 3, so $n is 1+2+3 = 6, and it is left at 4 after the loop.
  const auto outcome = RunLines(s2, {"SEJA $n 0", "REPETE i 3", "SEJA $n ($n + i)",
                                     "FIM REPETE", "SEJA z i"});
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(Var(s2, "$n"), "6");
  EXPECT_EQ(Var(s2, "Z"), "4");
}

// A count of 0 skips the body and resumes after FIM REPETE; a count of "x" fails the REPETE.
TEST(Loops, RepeteWithZeroSkipsAndBadCountsFail) {
  auto& state = FreshState();
  EXPECT_FALSE(RunLines(state, {"REPETE i 0", "SEJA a 1", "FIM REPETE", "SEJA b 1"}).failed);
  EXPECT_EQ(Var(state, "A"), "");
  EXPECT_EQ(Var(state, "B"), "1");
  auto& s2 = FreshState();
  EXPECT_TRUE(RunLines(s2, {"REPETE i x"}).failed);
  auto& s3 = FreshState();
  const auto outcome = RunLines(s3, {"REPETE i 3", "SEJA i \"x\"", "FIM REPETE"});
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.line, 1);  // the continuation fails on the REPETE line
}

// The inner REPETE runs twice in each of the 3 outer rounds, so $t reaches 3 × 2 = 6.
TEST(Loops, EnquantoRunsWhileTrueAndNestsWithRepete) {
  auto& state = FreshState();
  const auto outcome =
      RunLines(state, {"SEJA $n 0", "SEJA $t 0", "ENQUANTO $n < 3", "REPETE j 2", "SEJA $t ($t + 1)",
                       "FIM REPETE", "SEJA $n ($n + 1)", "FIM ENQUANTO", "SEJA a $n"});
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(Var(state, "A"), "3");
  EXPECT_EQ(Var(state, "$t"), "6");
}

TEST(Loops, EndWithoutHeadFails) {
  // The heads carry no condition or count; the run fails for either end word.
  for (const char* end : {"FIM ENQUANTO", "FIM REPETE"}) {
    auto& state = FreshState();
    EXPECT_TRUE(RunLines(state, {"ENQUANTO", "REPETE", end}).failed) << end;
  }
}

// The same state serves all four runs, so debug carries over between them; "n" turns it on while
// "N" turns it off, a bare DEBUG turns it on and "-" turns it off.
TEST(Debug, SwitchesAndEchoes) {
  auto& state = FreshState();
  RunLines(state, {"DEBUG n"});
  EXPECT_TRUE(state.debug);
  RunLines(state, {"DEBUG N"});
  EXPECT_FALSE(state.debug);
  RunLines(state, {"DEBUG"});
  EXPECT_TRUE(state.debug);
  RunLines(state, {"DEBUG -"});
  EXPECT_FALSE(state.debug);
}

}  // namespace

namespace {

// For depth 2 this gives "SE a = 1 SE a = 1 SEJA b 2".
std::string NestedIf(int depth) {
  std::string line;
  for (int i = 0; i < depth; ++i) line += "SE a = 1 ";
  return line + "SEJA b 2";
}

// The one-line SE runs its command inside itself: a line of nested SEs fails past a fixed
// depth instead of exhausting the stack.
TEST(OneLineIf, DeepNestingOnOneLineFailsTheLine) {
  auto& state = FreshState();
  EXPECT_FALSE(RunLines(state, {"SEJA a 1", NestedIf(20)}).failed);
  EXPECT_EQ(Var(state, "B"), "2");
  auto& deep = FreshState();
  const auto outcome = RunLines(deep, {"SEJA a 1", NestedIf(20'000), "SEJA c 3"});
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.line, 2);
  EXPECT_EQ(Var(deep, "B"), "");
  // The limit is counted per line: the next line nests again from the start.
  auto& after = FreshState();
  // Two 20-level lines in a row both pass, because the depth is counted afresh for each line.
  EXPECT_FALSE(RunLines(after, {"SEJA a 1", NestedIf(20), NestedIf(20)}).failed);
}

}  // namespace
