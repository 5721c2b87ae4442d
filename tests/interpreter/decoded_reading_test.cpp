// The decoded form of the stored lines against plain re-reading: every script of tests/scripts
// and a set of generated programs of control flow and arithmetic give the same results both
// ways (ORAVEN_PLAIN_READING=1, or the state's plain_reading, is the re-reading path).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "build_paths.hpp"
#include "interpreter/readers.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::FreshState;

// What a run leaves that a script can see: where it ended, every variable and the name list.
std::string RunSnapshot(const std::vector<std::string>& lines, bool plain) {
  interpreter::State& state = FreshState();
  state.plain_reading = plain;
  int number = 0;
  for (const auto& line : lines) interpreter::StoreLine(state, line, ++number);
  const interpreter::Outcome outcome = interpreter::RunProgram(state);
  std::ostringstream out;
  out << "failed=" << outcome.failed << " line=" << outcome.line << " stop=" << state.stop_request
      << " depth=" << state.return_depth << "\n";
  for (int slot = interpreter::kFirstVariableSlot;
       slot < interpreter::kFirstVariableSlot + interpreter::kVariableSlots; ++slot) {
    const auto& value = state.Variable(slot);
    if (!value.empty()) out << slot << "=" << value.view() << "\n";
  }
  for (const auto& name : state.variable_names) out << name << " ";
  return out.str();
}

// Random programs over the language's control flow and arithmetic, with the awkward cases
// mixed in: texts that are not numbers, division by zero, names met first inside a skipped
// block, "007" against "7", one-line SE with block words, jumps to missing labels.
class ProgramMaker {
 public:
  explicit ProgramMaker(unsigned seed) : random_(seed) {}

  std::vector<std::string> Make() {
    lines_.clear();
    labels_ = 0;
    Emit("SEJA $log \"\"");
    Emit("LISTA [l] CRIA");
    Block(3, false, false);
    Emit(Pick({"TERMINA", "TERMINA MUDO", "* fim"}));
    for (int i = 0; i < 3; ++i) {
      Emit("@sub" + std::to_string(i));
      Simple();
      Simple();
      Emit(Pick({"RETORNA", "RETORNA", "RETORNA", "retorna x"}));
    }
    return lines_;
  }

 private:
  int Rand(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Rand(static_cast<int>(choices.size())));
  }
  void Emit(std::string line) { lines_.push_back(std::move(line)); }

  std::string Variable() { return Pick({"$a", "$b", "$C", "i", "J", "$novo", "$a_1"}); }
  std::string Number() { return Pick({"0", "1", "2", "7", "007", "-3", "10", "2147483647"}); }
  std::string Operand() {
    switch (Rand(5)) {
      case 0: return Number();
      case 1: return Variable();
      case 2: return Pick({"\"7\"", "\"abc\"", "\"ABC\"", "\"\"", "\"x\"\"y\""});
      default: return "(" + Expression(2) + ")";
    }
  }
  std::string Expression(int depth) {
    if (depth == 0 || Rand(3) == 0) {
      return Rand(2) ? Number() : Pick({"$a", "$b", "i", "j", "$c", "$outro"});
    }
    const std::string op = Pick({" + ", " - ", " * ", " / ", "+", " * -"});
    std::string e = Expression(depth - 1) + op + Expression(depth - 1);
    if (Rand(4) == 0) e = "(" + e + ")";
    if (Rand(8) == 0) e += Pick({" *", " 3", ")"});
    return e;
  }
  std::string Condition() {
    std::string c = Rand(6) == 0 ? Pick({"n\xE3o ", "NAO "}) : "";
    if (Rand(3) == 0) {  // numbers made by arithmetic and by the loops on both sides
      return c + Pick({"(k)", "$w", "(1 + 1)", "$a", "(2 - 2)"}) + " " +
             Pick({"=", "<", ">", "<=", ">=", "<>"}) + " " + Pick({"(2)", "(0)", "$w", "(k - 1)"});
    }
    return c + Operand() + " " + Pick({"=", "<", ">", "<=", ">=", "<>", "==", "*=*", "=*", "*="}) +
           " " + Operand();
  }
  void Simple() {
    switch (Rand(12)) {
      case 0:
      case 1: Emit("SEJA " + Variable() + " " + Operand()); break;
      case 2: Emit("seja " + Variable() + " = (" + Expression(3) + ")"); break;
      case 3: Emit("CONCATENA $log " + Operand()); break;
      case 4: Emit("SOMA " + Variable() + " " + Number()); break;
      case 5: Emit("SEJA " + Variable() + " POS " + Operand() + " " + Operand()); break;
      case 6: Emit("SEJA $t TAMANHO $log"); break;
      case 7: Emit("SE " + Condition() + " " + Pick({"CONCATENA $log \"s\"", "SOMA $a 1",
                                                     "FIM SE", "* nota", "CHAMA @sub1",
                                                     "DESVIA @nada", "SEJA $b (a/0)"})); break;
      // Commands outside the decoded few, which read their operands through the readers.
      case 9:
        Emit(Pick({"COPIA ", "copia  "}) + Variable() + " $log " + Operand() + " " + Operand());
        break;
      case 10: Emit("SUBSTITUI $log " + Operand() + " " + Operand()); break;
      case 11:
        Emit("LISTA [l] " + Pick({"ADICIONA ", "PROCURA ", "ITEM "}) + Operand() +
             (Rand(3) ? " " + Variable() : ""));
        break;
      default: Emit("CHAMA @sub" + std::to_string(Rand(4))); break;
    }
  }
  // Loops of one kind are never nested, even through the other kind: a FIM returns to the
  // nearest head of its kind above it, so a nested pair would run for ever.
  void Block(int depth, bool in_repeat, bool in_while) {
    const int count = 2 + Rand(4);
    for (int k = 0; k < count; ++k) {
      const int kind = depth > 0 ? Rand(8) : 0;
      if (kind <= 2) {
        Simple();
      } else if (kind == 3) {
        Emit("SE " + Condition());
        Block(depth - 1, in_repeat, in_while);
        if (Rand(2)) {
          Emit(Pick({"SEN\xC3O", "senao", "SENAO x"}));
          Block(depth - 1, in_repeat, in_while);
        }
        Emit(Pick({"FIM SE", "fim   se", "FIM SE", "FIM SE * nota"}));
      } else if (kind == 4 && !in_repeat) {
        Emit("REPETE " + Pick({"k", "$r", "$R"}) + " " + Pick({"0", "1", "3", "$n", "\"2\"", "x"}));
        Block(depth - 1, true, in_while);
        Emit("FIM REPETE");
      } else if (kind == 5 && !in_while) {
        Emit("SEJA $w 0");
        Emit("ENQUANTO $w < " + Pick({"0", "2", "3"}));
        Emit("SOMA $w 1");
        Block(depth - 1, in_repeat, true);
        Emit("fim enquanto");
      } else if (kind == 6) {
        const std::string label = "salto" + std::to_string(labels_++);
        Emit(Pick({"DESVIA @", "SE $a < 5 DESVIA @", "desvia @"}) + label);
        Simple();
        Emit("@" + label);
      } else if (kind == 7) {
        Emit(Pick({"SEJA $destino \"sub2\"", "DESVIA @", "SE 1 = 1 REPETE k 2", "@solto",
                   "SENAO", "SE 1 = 1 FIM REPETE", "  @indentado", "SEJA $n 2"}));
      } else {
        Simple();
      }
    }
  }

  std::mt19937 random_;
  std::vector<std::string> lines_;
  int labels_ = 0;
};

TEST(DecodedReading, GeneratedProgramsEndAlikeBothWays) {
  ProgramMaker maker(20261212);
  for (int program = 0; program < 400; ++program) {
    const std::vector<std::string> lines = maker.Make();
    std::string listing;
    for (const auto& line : lines) listing += line + "\n";
    ASSERT_EQ(RunSnapshot(lines, false), RunSnapshot(lines, true)) << listing;
  }
}

TEST(DecodedReading, HandWrittenCornersEndAlikeBothWays) {
  const std::vector<std::vector<std::string>> programs = {
      // A name first met inside the condition of a skipped nested SE enters the name list.
      {"SE 1 = 2", "SE $tarde = 1", "FIM SE", "SENAO", "SEJA $r 1", "FIM SE", "SEJA $z $tarde"},
      // The loop variable made a text stops the REPETE at its own line.
      {"REPETE i 3", "SEJA i \"x\"", "FIM REPETE"},
      // Division by zero and a variable that is not a number.
      {"SEJA $a 0", "SEJA $b (7 / $a)"},
      {"SEJA $a \"1 \"", "SEJA $b ($a + 1)"},
      // The count of a REPETE changed inside the loop; a label read from a variable.
      {"SEJA $n 2", "REPETE i $n", "SOMA $n 1", "SE i > 5 DESVIA @fora", "FIM REPETE", "@fora",
       "SEJA $l \"fim\"", "DESVIA $l", "SEJA $x 1", "@fim"},
      // A FIM REPETE or FIM ENQUANTO with no head above it.
      {"SEJA $a 1", "FIM REPETE"},
      {"fim enquanto"},
      // One-line SEs nested to the limit and past it.
      {[] {
         std::string line;
         for (int i = 0; i < 64; ++i) line += "SE 1 = 1 ";
         return line + "SEJA $a 1";
       }()},
      {[] {
         std::string line;
         for (int i = 0; i < 65; ++i) line += "SE 1 = 1 ";
         return line + "SEJA $a 1";
       }()},
      // An expression nested past the evaluator's limit.
      {"SEJA $a " + std::string(300, '(') + "1" + std::string(300, ')')},
      // Calls nested past the return stack.
      {"@volta", "CHAMA @volta"},
      // 32-bit integer texts, hexadecimal, leading blanks, and the comparison keys.
      {"SEJA $a \"$FF\"", "SEJA $b \"  12\"", "SEJA $c ($a + $b)", "SEJA $d \"2147483648\"",
       "SE \"007\" = 7 SEJA $e 1", "SE \"\" < 0 SEJA $f 1", "SE \"abc\" = \"ABC\" SEJA $g 1",
       "SEJA $h ($d + 1)"},
      // A command's line run again: its variables are read afresh, an expression that worked
      // the first time meets a text, a zero divisor, a name entered since.
      {"SEJA $a 3", "REPETE i 3", "COPIA $b \"abcdef\" ($a + 1) i", "CONCATENA $log $b",
       "SEJA $a \"x\"", "FIM REPETE"},
      {"SEJA $d 2", "REPETE i 2", "CONCATENA $log (6 / $d)", "SEJA $d 0", "FIM REPETE"},
      {"REPETE i 2", "CONCATENA $log ($novo + 1)", "SEJA $novo 5", "FIM REPETE"},
      // The same text read as a target by one command and as an operand by another (a one-line
      // SE runs its command from the SE's own line).
      {"SEJA $a 1", "REPETE i 3", "SE $a < 9 SOMA $a $a", "CONCATENA $log $a", "FIM REPETE"},
      // A quoted text, a doubled quote, a number and a letter, each read again.
      {"LISTA [l] CRIA", "REPETE i 3", "LISTA [l] ADICIONA \"a\"\"b\"", "LISTA [l] ADICIONA 007",
       "LISTA [l] ADICIONA i", "LISTA [l] PROCURA i $p", "CONCATENA $log $p",
       "LISTA [l] TAMANHO $t", "FIM REPETE", "LISTA [l] ITEM 1 $q"},
  };
  for (const auto& lines : programs) {
    EXPECT_EQ(RunSnapshot(lines, false), RunSnapshot(lines, true)) << lines.front();
  }
}

std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  const fs::path scripts = fs::path(ORAVEN_SOURCE_DIR) / "tests" / "scripts";
  for (const auto& entry : fs::directory_iterator(scripts)) {
    if (entry.path().extension() == ".rot") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ScriptBothWays : public testing::TestWithParam<std::string> {};

TEST_P(ScriptBothWays, LeavesTheSameScreenSpeechAndFiles) {
  const fs::path base = fs::path(ORAVEN_SOURCE_DIR) / "tests" / "scripts" / GetParam();
  auto optional = [&](const char* extension) {
    const fs::path file = base.string() + extension;
    return fs::exists(file) ? testing_support::ReadFile(file) : std::string();
  };
  std::vector<std::string> args;
  std::istringstream in(optional(".args"));
  for (std::string line; std::getline(in, line);) args.push_back(line);
  const std::string script = base.string() + ".rot";
  const auto decoded = testing_support::RunRotalino(script, optional(".keys"), {}, args);
  const auto plain = testing_support::RunRotalino(script, optional(".keys"),
                                                  {"ORAVEN_PLAIN_READING=1"}, args);
  EXPECT_EQ(decoded.exit_code, plain.exit_code);
  EXPECT_EQ(decoded.screen, plain.screen);
  EXPECT_EQ(decoded.speech, plain.speech);
  EXPECT_EQ(decoded.files, plain.files);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptBothWays, testing::ValuesIn(ScriptNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
