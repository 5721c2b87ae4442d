// The busiest commands allocate nothing per line once warm: a loop run for n rounds and for
// 2n rounds makes exactly as many allocations (operator new is counted for the whole test
// program; text buffers by their own counter).
#include <gtest/gtest.h>

#include "tests/support/counting_new.hpp"
#include "tests/support/test_support.hpp"

namespace {

struct Counts {
  uint64_t news = 0;
  uint64_t buffers = 0;
};

// Runs `body` inside a REPETE of `rounds` rounds and counts what the run allocated.
Counts CountRun(const std::vector<std::string>& body, int rounds) {
  interpreter::State& state = testing_support::FreshState();
  std::vector<std::string> lines = {
      "SEJA $longo \"um texto longo demais para caber dentro do valor\"", "SEJA $n 0",
      "REPETE i " + std::to_string(rounds)};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.insert(lines.end(), {"FIM REPETE", "TERMINA MUDO", "@rotina", "SOMA $n 1", "RETORNA"});
  int number = 0;
  for (const auto& line : lines) interpreter::StoreLine(state, line, ++number);
  const uint64_t news = testing_support::allocations_counted;
  const uint64_t buffers = interpreter::Text::BuffersAllocated();
  const interpreter::Outcome outcome = interpreter::RunProgram(state);
  EXPECT_FALSE(outcome.failed) << body.front();
  return {testing_support::allocations_counted - news, interpreter::Text::BuffersAllocated() - buffers};
}

struct HotCase {
  const char* name;
  std::vector<std::string> body;
};

class WarmLoop : public testing::TestWithParam<HotCase> {};

TEST_P(WarmLoop, AllocatesNothingPerLine) {
  const auto& body = GetParam().body;
  CountRun(body, 3);  // names and decoded lines made once, as a script's first round does
  const Counts once = CountRun(body, 1000);
  const Counts twice = CountRun(body, 2000);
  EXPECT_EQ(once.news, twice.news);
  EXPECT_EQ(once.buffers, twice.buffers);
}

INSTANTIATE_TEST_SUITE_P(
    HotCommands, WarmLoop,
    testing::Values(
        HotCase{"SejaArithmetic", {"SEJA $soma ($n * 3 + i / 2 - (1))", "SEJA $m (-$soma)"}},
        HotCase{"SejaText", {"SEJA $t $longo", "SEJA $u \"curto\"", "SEJA $v $t"}},
        HotCase{"SejaPos", {"SEJA $p POS \"caber\" $longo", "SEJA $q TAMANHO $longo"}},
        HotCase{"Se", {"SE i > 5 SEJA $a 1", "SE $longo = \"UM\" SEJA $b 2", "SE i < 0",
                       "SEJA $c 1", "SEN\xC3O", "SEJA $c 2", "FIM SE"}},
        HotCase{"Desvia", {"DESVIA @adiante", "SEJA $x 1", "@adiante"}},
        HotCase{"ChamaRetorna", {"CHAMA @rotina"}},
        HotCase{"Soma", {"SOMA $n 2", "SUBTRAI $n 1"}},
        HotCase{"Concatena", {"SEJA $a \"\"", "CONCATENA $a \"abc\"", "CONCATENA $a $a",
                              "SEJA $c $longo", "CONCATENA $c \" e mais um pedaco\""}},
        HotCase{"Copia", {"COPIA $p $longo 4 40", "COPIA $q $longo 1 3"}},
        HotCase{"Enquanto", {"SEJA $w 0", "ENQUANTO $w < 3", "SOMA $w 1", "FIM ENQUANTO"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy of a large text appended to again and again shares the original's buffer: only the
// first append of a round may need a buffer, never one per round.
TEST(TextSharing, CopyAppendedAgainAndAgainKeepsBothSidesApart) {
  using interpreter::Text;
  const Text original(std::string(100000, 'a'));
  Text copy;
  const uint64_t before = Text::BuffersAllocated();
  for (int round = 0; round < 100; ++round) {
    copy = original;
    copy.Append("round " + std::to_string(round));
    ASSERT_EQ(copy.view().substr(100000), "round " + std::to_string(round));
  }
  EXPECT_LE(Text::BuffersAllocated() - before, 1u);
  EXPECT_EQ(original.view(), std::string(100000, 'a'));
  // Two copies that both grow: the second one to append gets its own buffer.
  Text first = original, second = original;
  first.Append("1");
  second.Append("2");
  EXPECT_EQ(first.view().back(), '1');
  EXPECT_EQ(second.view().back(), '2');
  EXPECT_EQ(original.size(), 100000u);
  // A slice that ends past the append point keeps its bytes.
  Text longer = first;
  const Text slice = longer.Slice(99990, 11);
  Text shorter = original;
  shorter.Append("z");
  EXPECT_EQ(slice.view(), std::string(10, 'a') + "1");
  EXPECT_EQ(shorter.view().back(), 'z');
}

TEST(TextSharing, NumbersAndSmallTextsStayInsideTheValue) {
  using interpreter::Text;
  const uint64_t before = Text::BuffersAllocated();
  Text n = Text::Number(-9223372036854775807LL - 1);
  EXPECT_EQ(n.view(), "-9223372036854775808");
  int32_t v;
  EXPECT_FALSE(interpreter::ParseIntegerText(n, v));  // not a 32-bit integer text
  n = Text::Number(2147483647);
  EXPECT_TRUE(interpreter::ParseIntegerText(n, v));
  EXPECT_EQ(v, 2147483647);
  n.Append("0");  // no longer the number it remembered
  EXPECT_FALSE(interpreter::ParseIntegerText(n, v));
  Text small("abc");
  small.Append(small.view());
  EXPECT_EQ(small.view(), "abcabc");
  EXPECT_EQ(Text::BuffersAllocated(), before);
}

}  // namespace
