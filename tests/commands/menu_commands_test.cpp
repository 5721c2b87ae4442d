// MENU through rotalino with keys from ORAVEN_KEYS: the number, key text and item text that
// EXECUTA returns and what was said; a 100,000-item menu walked to its end and back; and the
// failures of the sub-commands.
#include "commands/menu_commands.hpp"

#include <string>
#include <vector>

#include "console/menu.hpp"
#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;
using testing_support::RunRotalino;
using testing_support::TempDir;

// Eight items in rows 1 to 5; N starts as `start`; the result is written as "N|K|T".
std::string EightItemScript(const std::string& start) {
  return "MENU CRIA 1 1 30 5\n"
         "MENU ADICIONA \"um\"\nMENU ADICIONA \"dois\"\nMENU ADICIONA \"tres\"\n"
         "MENU ADICIONA \"quatro\"\nMENU ADICIONA \"cinco\"\nMENU ADICIONA \"seis\"\n"
         "MENU ADICIONA \"sete\"\nMENU ADICIONA \"oito\"\n"
         "SEJA N \"" +
         start +
         "\"\n"
         "MENU EXECUTA N K T\n"
         "MENU TERMINA\n"
         "ESCREVE N \"|\" K \"|\" T\n";
}

struct RunCase {
  const char* name;
  std::string start;
  std::string keys;
  std::string result;  // N|K|T
  std::string said;    // the speech log before the result is written
};

TEST(MenuCommand, ExecutaReturnsTheItemTheKeyAndTheText) {
  const RunCase cases[] = {
      {"enter", "3", "Enter\n", "3|#13|tres", "T tres\n"},
      {"esc", "2", "Esc\n", "2|#27|dois", "T dois\n"},
      {"a letter is its own text", "1", "Down\np\n", "2|p|dois", "T um\nT dois\n"},
      {"tab", "1", "Tab\n", "1|#9|um", "T um\n"},
      {"f1", "1", "F1\n", "1|#0#59|um", "T um\n"},
      {"f2", "4", "F2\n", "4|#0#60|quatro", "T quatro\n"},
      {"f12", "1", "F12\n", "1|#0#70|um", "T um\n"},
      {"not a number: the start of CRIA", "abc", "Enter\n", "1|#13|um", "T um\n"},
      {"zero starts at 1", "0", "Enter\n", "1|#13|um", "T um\n"},
      {"negative starts at 1", "-4", "Enter\n", "1|#13|um", "T um\n"},
      {"blanks around the number", " 5 ", "Enter\n", "5|#13|cinco", "T cinco\n"},
      {"left restarts at the start item", "3", "Down\nLeft\nEnter\n", "3|#13|tres",
       "T tres\nT quatro\nT tres\n"},
      {"right too", "3", "Down\nDown\nRight\nEnter\n", "3|#13|tres",
       "T tres\nT quatro\nT cinco\nT tres\n"},
      {"ctrl+f9 and ctrl+left restart", "2", "Down\nCtrl+F9\nDown\nCtrl+Left\nEsc\n", "2|#27|dois",
       "T dois\nT tres\nT dois\nT tres\nT dois\n"},
      {"past the last: count + 1 and no text", "7", "PageDown\nEnter\n", "9|#13|",
       "T sete\nS buzz\n"},
      {"above the first: 0", "1", "Up\nEnter\n", "0|#13|", "T um\nS buzz\n"},
      {"end and home", "2", "End\nHome\nEnd\nEnter\n", "8|#13|oito",
       "T dois\nS buzz\nT oito\nS buzz\nT um\nS buzz\nT oito\n"},
      {"marks do not end the run", "1", "Space\nShift+Down\nEnter\n", "2|#13|dois",
       "T um\nS buzz\nT um\nS buzz\nT dois\n"},
  };
  TempDir dir;
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = RunRotalino(dir.Write("menu.rot", EightItemScript(c.start)), c.keys);
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(run.screen, c.result + "\n");
    EXPECT_EQ(run.speech, c.said + "T " + c.result + "\nT Fim do script\n");
  }
}

TEST(MenuCommand, TheStartIsRememberedWhenTheNumberIsNotAnInteger) {
  TempDir dir;
  const std::string script =
      "MENU CRIA 1 1 30 5\n"
      "REPETE i 6\n  SEJA $t \"item \"\n  CONCATENA $t i\n  MENU ADICIONA $t\nFIM REPETE\n"
      "SEJA N 5\nMENU EXECUTA N K T\n"
      "SEJA N \"x\"\nMENU EXECUTA N K T\n"
      "ESCREVE N \"|\" K \"|\" T\n"
      "MENU CRIA 1 1 30 5\nMENU ADICIONA \"a\"\nMENU ADICIONA \"b\"\n"
      "SEJA N \"x\"\nMENU EXECUTA N K T\n"
      "ESCREVE N \"|\" K \"|\" T\n";
  // The second run starts at 5, where the first one began; a new menu starts at 1 again.
  const auto run = RunRotalino(dir.Write("menu.rot", script), "Down\nEnter\nEsc\nEsc\n");
  EXPECT_EQ(run.speech,
            "T item 5\nT item 6\nT item 5\nT 5|#27|item 5\nT a\nT 1|#27|a\n"
            "T Fim do script\n");
}

TEST(MenuCommand, AHundredThousandItemsToTheEndAndBack) {
  TempDir dir;
  const std::string script =
      "MENU CRIA 1 1 80 25\n"
      "REPETE i 100000\n  SEJA $t \"canal \"\n  CONCATENA $t i\n  MENU ADICIONA $t\nFIM REPETE\n"
      "SEJA N 1\n"
      "MENU EXECUTA N K T\n"
      "SEJA $fim N\nCONCATENA $fim \"|\"\nCONCATENA $fim T\n"
      "MENU EXECUTA N K T\n"
      "MENU TERMINA\n"
      "ESCREVE $fim\n"
      "ESCREVE N \"|\" K \"|\" T\n";
  const std::string keys =
      "End\nEnter\n"                                            // first run: to the last channel
      "Down\nUp\nPageUp\nHome\nPageDown\nShift+Down\nEnter\n";  // and back
  const auto run = RunRotalino(dir.Write("canais.rot", script), keys);
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.screen, "100000|canal 100000\n12|#13|canal 12\n");
  EXPECT_EQ(run.speech,
            "T canal 1\nS buzz\nT canal 100000\n"
            "T canal 100000\nS buzz\nT canal 100000\nT canal 99990\nS buzz\nT canal 1\n"
            "T canal 11\nS buzz\nS buzz\nT canal 12\n"
            "T 100000|canal 100000\nT 12|#13|canal 12\nT Fim do script\n");
}

TEST(MenuCommand, TheMenuAreaIsErasedByTermina) {
  TempDir dir;
  const std::string script =
      "ESCREVE \"antes\"\n"
      "MENU CRIA 1 2 4 4\nMENU ADICIONA \"um\"\nMENU ADICIONA \"dois\"\n"
      "SEJA N 1\nMENU EXECUTA N K T\n"
      "ESCREVE \"depois\"\n"
      "MENU TERMINA\nESCREVE \"fim\"\n";
  const auto run = RunRotalino(dir.Write("menu.rot", script), "Enter\n");
  // The cursor was left on the current item's row, where "depois" is written; TERMINA blanks
  // columns 1 to 4 of rows 2 to 4 and leaves the cursor at the area's top left.
  EXPECT_EQ(run.screen, "antes\nfim is\n");
}

class MenuCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    console::MenuFree();
  }
  void TearDown() override {
    console::MenuFree();
    CommandTest::TearDown();
  }
};

TEST_F(MenuCommandTest, SubCommandsWithoutAMenuFail) {
  EXPECT_TRUE(Fails("MENU ADICIONA \"x\""));
  EXPECT_TRUE(Fails("MENU EXECUTA N K T"));
  EXPECT_TRUE(Fails("MENU TERMINA"));
  EXPECT_FALSE(Fails("MENU CRIA 1 1 10 3"));
  EXPECT_FALSE(Fails("MENU TERMINA"));
  EXPECT_TRUE(Fails("MENU ADICIONA \"x\""));  // ended: nothing to add to
  EXPECT_EQ(Screen(), "");
}

TEST_F(MenuCommandTest, OperandFaults) {
  const char* failing[] = {
      "MENU", "MENU ABRE", "MENU CRIA 1 1 10", "MENU CRIA 1 x 10 3", "MENU CRIA 1 1 10 \"3a\"",
  };
  for (const char* line : failing) EXPECT_TRUE(Fails(line)) << line;
  EXPECT_FALSE(console::MenuExists());
  // Text after a complete command fails the line, but the work is done.
  EXPECT_TRUE(Fails("MENU CRIA 1 1 10 3 lixo"));
  EXPECT_TRUE(console::MenuExists());
  EXPECT_TRUE(Fails("MENU ADICIONA \"a\" \"b\""));
  EXPECT_EQ(console::MenuItemCount(), 1);
  EXPECT_TRUE(Fails("MENU ADICIONA"));
  EXPECT_TRUE(Fails("MENU EXECUTA N K"));
  EXPECT_TRUE(Fails("MENU TERMINA agora"));
  EXPECT_FALSE(console::MenuExists());
}

TEST_F(MenuCommandTest, SubKeywordsInAnyCaseAndOperandsFromVariables) {
  SetVar("$x", "2");
  SetVar("$item", "canal");
  EXPECT_FALSE(Run({"menu cria $x 1 (5 * 2) 3", "Menu Adiciona $item"}).failed);
  EXPECT_EQ(console::MenuItem(1).text, "canal");
}

}  // namespace
