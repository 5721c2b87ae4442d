// LISTA: creating, filling, reading and emptying named lists, their two messages, the limit of
// 20 lists, and the EM condition over them.
#include "commands/list_commands.hpp"

#include <string>

#include "tests/commands/command_test.hpp"

namespace {

using command_test::CommandTest;
using testing_support::W;

class ListCommandsTest : public CommandTest {};

TEST_F(ListCommandsTest, AddReadCountAndDelete) {
  // Subcommand words ignore case, while items keep theirs. ITEM is 0-based and takes an
  // expression, so (N - 1) = 2 reads the third item. DELETA compares without case and removes only
  // the first equal item: "GLOBO" removes "Globo" at 0.
  EXPECT_FALSE(Run({
                       "LISTA [canais] CRIA",
                       "LISTA [canais] ADICIONA \"Globo\"",
                       "SEJA $c \"Cultura\"",
                       "lista [canais] adiciona $c",
                       "LISTA [canais] ADICIONA \"globo\"",
                       "LISTA [canais] TAMANHO N",
                       "LISTA [canais] ITEM 0 A",
                       "LISTA [canais] ITEM (N - 1) B",
                       "LISTA [canais] DELETA \"GLOBO\"",
                       "LISTA [canais] ITEM 0 C",
                       "LISTA [canais] TAMANHO M",
                   })
                   .failed);
  EXPECT_EQ(Var("N"), "3");
  EXPECT_EQ(Var("A"), "Globo");
  EXPECT_EQ(Var("B"), "globo");
  EXPECT_EQ(Var("C"), "Cultura");  // the first equal item went, the later duplicate stays
  EXPECT_EQ(Var("M"), "2");
  // Successful LISTA commands print nothing.
  EXPECT_EQ(Screen(), "");
}

TEST_F(ListCommandsTest, DeletaIgnoresCaseAsTheLocaleDoes) {
  ASSERT_FALSE(Run({"LISTA [a] CRIA"}).failed);
  const char* items[] = {"Ação", "ŠKODA", "Œuvre", "Ÿves"};
  for (const char* item : items) {
    SetVar("$i", W(item));
    ASSERT_FALSE(Fails("LISTA [a] ADICIONA $i"));
  }
  // Each spelling differs from its item only in case beyond ASCII (Ç, Š, Œ, Ÿ), and all four
  // deletions succeed, leaving the list empty. Case folding uses LocaleUpper.
  const char* spellings[] = {"aÇÃO", "škoda", "œUVRE", "ÿves"};
  for (const char* spelling : spellings) {
    SetVar("$i", W(spelling));
    EXPECT_FALSE(Fails("LISTA [a] DELETA $i")) << spelling;
  }
  EXPECT_FALSE(Fails("LISTA [a] TAMANHO N"));
  EXPECT_EQ(Var("N"), "0");
  // Upper-case rules that are not case: × is not ÷, ß has no capital here.
  EXPECT_EQ(commands::LocaleUpper(W("÷ß")), W("÷ß"));
}

TEST_F(ListCommandsTest, NamesAreExactAndListsAreIndependent) {
  // Names between brackets are exact, case and leading space included, so these are three lists.
  // Only [lista] gets an item, which gives "0", "1" and "0".
  EXPECT_FALSE(Run({"LISTA [Lista] CRIA", "LISTA [lista] CRIA", "LISTA [ lista] CRIA",
                    "LISTA [lista] ADICIONA \"x\"", "LISTA [Lista] TAMANHO A",
                    "LISTA [lista] TAMANHO B", "LISTA [ lista] TAMANHO C"})
                   .failed);
  EXPECT_EQ(Var("A") + Var("B") + Var("C"), "010");
}

TEST_F(ListCommandsTest, CreatingTwiceAndTheTwentyFirstListAreRefusedWithAMessage) {
  EXPECT_FALSE(Fails("LISTA [a] CRIA"));
  EXPECT_TRUE(Fails("LISTA [a] CRIA"));
  EXPECT_EQ(Screen(), W("A lista especificada já existe"));
  // After [a], lists l2 to l20 make 20 in all, so l21 is refused. Each refusal prints a message,
  // and the screen keeps both lines.
  for (int i = 2; i <= 20; ++i) {
    ASSERT_FALSE(Fails("LISTA [l" + std::to_string(i) + "] CRIA")) << i;
  }
  EXPECT_TRUE(Fails("LISTA [l21] CRIA"));
  EXPECT_EQ(Screen(), W("A lista especificada já existe\nMuitas listas no programa (máximo 20)"));
  // A discarded list frees its place for another.
  EXPECT_FALSE(Fails("LISTA [l7] APAGA"));
  EXPECT_FALSE(Fails("LISTA [l21] CRIA"));
  EXPECT_TRUE(Fails("LISTA [l7] TAMANHO N"));
}

TEST_F(ListCommandsTest, ARecreatedListStartsEmpty) {
  EXPECT_FALSE(Run({"LISTA [a] CRIA", "LISTA [a] ADICIONA \"x\"", "LISTA [a] APAGA",
                    "LISTA [a] CRIA", "LISTA [a] TAMANHO N"})
                   .failed);
  EXPECT_EQ(Var("N"), "0");
}

TEST_F(ListCommandsTest, Failures) {
  ASSERT_FALSE(Run({"LISTA [a] CRIA", "LISTA [a] ADICIONA \"um\""}).failed);
  // Malformed lines, extra words, unknown subcommands and lists, missing arguments and indices
  // outside 0..size-1 all fail without printing. They also leave [a] with its one item, which the
  // check after the loop confirms.
  const char* failing[] = {
      "LISTA",
      "LISTA a CRIA",
      "LISTA [] CRIA",
      "LISTA [a CRIA",
      "LISTA [a] CRIA agora",
      "LISTA [a] ORDENA",
      "LISTA [b] APAGA",
      "LISTA [a] APAGA tudo",
      "LISTA [b] TAMANHO N",
      "LISTA [a] TAMANHO",
      "LISTA [a] ITEM 1 V",  // the count is out of range
      "LISTA [a] ITEM -1 V",
      "LISTA [a] ITEM x V",
      "LISTA [a] ITEM 0",
      "LISTA [b] ITEM 0 V",
      "LISTA [a] ADICIONA",
      "LISTA [b] ADICIONA \"x\"",
      "LISTA [a] DELETA \"dois\"",
      "LISTA [a] DELETA",
      "LISTA [b] DELETA \"um\"",
  };
  for (const char* line : failing) EXPECT_TRUE(Fails(line)) << line;
  EXPECT_FALSE(Fails("LISTA [a] TAMANHO N"));
  EXPECT_EQ(Var("N"), "1");
  EXPECT_EQ(Screen(), "");
}

TEST_F(ListCommandsTest, TheEmConditionLooksInTheList) {
  // EM is true when some item equals the text without case ("globo" matches "Globo"). Parts of an
  // item do not count ("7" is not "007"). NAO negates the test. An unknown list fails the SE line.
  EXPECT_FALSE(Run({
                       "LISTA [fav] CRIA",
                       "LISTA [fav] ADICIONA \"Globo\"",
                       "LISTA [fav] ADICIONA \"007\"",
                       "SEJA $r \"\"",
                       "SE \"globo\" EM [fav] CONCATENA $r \"a\"",
                       "SE \"7\" em [fav] CONCATENA $r \"b\"",
                       "SE \"Band\" EM [fav] CONCATENA $r \"c\"",
                       "SE NAO \"Band\" EM [fav] CONCATENA $r \"d\"",
                   })
                   .failed);
  EXPECT_EQ(Var("$r"), "abd");
  EXPECT_TRUE(Fails("SE \"x\" EM [nenhuma] ESCREVE \"y\""));
}

}  // namespace

namespace {

// PROCURA answers the first item equal to the text, case and all, and stays right while items
// are appended after a search and after a removal moved the others.
TEST_F(ListCommandsTest, ProcuraFindsTheFirstEqualItem) {
  // Answers are 0-based and case-sensitive, with -1 when nothing matches. The first "News" is at 2
  // until DELETA removes "Esportes" and moves it to 1. An empty text finds nothing, and a missing
  // variable fails.
  EXPECT_FALSE(Run({
                       "LISTA [g] CRIA",
                       "LISTA [g] ADICIONA \"Esportes\"",
                       "LISTA [g] ADICIONA \"Sports News\"",
                       "LISTA [g] PROCURA \"News\" A",
                       "LISTA [g] ADICIONA \"News\"",
                       "LISTA [g] ADICIONA \"news\"",
                       "LISTA [g] ADICIONA \"News\"",
                       "LISTA [g] PROCURA \"News\" B",
                       "LISTA [g] PROCURA \"news\" C",
                       "LISTA [g] DELETA \"esportes\"",
                       "LISTA [g] PROCURA \"News\" D",
                       "LISTA [g] PROCURA \"\" E",
                   })
                   .failed);
  EXPECT_EQ(Var("A"), "-1");  // not a part of "Sports News"
  EXPECT_EQ(Var("B"), "2");
  EXPECT_EQ(Var("C"), "3");
  EXPECT_EQ(Var("D"), "1");
  EXPECT_EQ(Var("E"), "-1");
  EXPECT_TRUE(Fails("LISTA [nenhuma] PROCURA \"x\" A"));
  EXPECT_TRUE(Fails("LISTA [g] PROCURA \"x\""));
}

}  // namespace
