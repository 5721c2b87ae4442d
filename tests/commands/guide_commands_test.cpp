// GUIA through the interpreter: loading (at once and in the background), channel matching,
// now and next, a channel's schedule, what is on across channels, search, and a failed load
// that leaves the guide already loaded in place.
#include "commands/guide/guide_commands.hpp"

#include <gtest/gtest.h>

#include "commands/guide/guide_loader.hpp"
#include "platform/message_queue.hpp"
#include "platform/xmltv/guide_clock.hpp"
#include "tests/commands/command_test.hpp"
#include "tests/support/guide_fixtures.hpp"

namespace {

using guide_fixtures::ProgrammeXml;
using guide_fixtures::Tv;
using testing_support::W;

// Seconds per minute. Fixture times are offsets from the real clock, so GUIA AGORA, which takes no
// time, finds Jornal Nacional on now.
constexpr int64_t kMin = 60;

class GuideCommandsTest : public command_test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Guides() is shared by the whole process. Dropping it here and in TearDown keeps a guide
    // loaded by another test from answering this one.
    commands::guide::Guides().Drop();
    now_ = platform::NowUtcSeconds();
    // Two channels around now; "b" has nothing on now.
    WriteC("guia.xml",
           Tv("<channel id=\"globo.br\"><display-name>TV Globo</display-name></channel>"
              "<channel id=\"b\"><display-name>Canal B</display-name></channel>" +
              ProgrammeXml("globo.br", now_ - 10 * kMin, now_ + 20 * kMin, "Jornal Nacional") +
              ProgrammeXml("globo.br", now_ + 20 * kMin, now_ + 80 * kMin, "Novela das nove",
                           "<desc>Cap\xC3\xADtulo final</desc>") +
              ProgrammeXml("b", now_ + 30 * kMin, now_ + 40 * kMin, "Desenho")));
  }
  void TearDown() override {
    commands::guide::Guides().Drop();
    CommandTest::TearDown();
  }
  int64_t now_ = 0;
};

TEST_F(GuideCommandsTest, LoadMatchAndAsk) {
  // GUIA CANAL answers a 1-based channel number, with 0 for no match. Its arguments are the id,
  // the tvg-name and the entry's name, which matches "Canal B" even with "(720p)" after it. AGORA
  // and PROXIMO store a programme number that DADO reads, with 0 for none.
  ASSERT_FALSE(Run({
                       "GUIA ESTADO $antes",
                       "GUIA CARREGA \"c:\\guia.xml\"",
                       "GUIA ESTADO $depois",
                       "GUIA CANAL $g \"globo.br\" \"\" \"\"",
                       "GUIA CANAL $b \"\" \"\" \"Canal B (720p)\"",
                       "GUIA CANAL $x \"\" \"\" \"Record\"",
                       "GUIA AGORA $agora $g",
                       "GUIA PROXIMO $prox $g",
                       "GUIA AGORA $nada $b",
                       "GUIA RESUMO $frase $x",
                       "GUIA DADO $titulo $agora TITULO",
                       "GUIA DADO $dur $prox DURACAO",
                       "GUIA DADO $desc $prox descricao",
                   })
                   .failed);
  EXPECT_EQ(Var("$antes"), "nenhum");
  EXPECT_EQ(Var("$depois"), "pronto");
  EXPECT_EQ(Var("$g"), "1");
  EXPECT_EQ(Var("$b"), "2");
  EXPECT_EQ(Var("$x"), "0");
  EXPECT_NE(Var("$agora"), "0");
  EXPECT_EQ(Var("$nada"), "0");
  EXPECT_EQ(Var("$frase"), "Sem guia para este canal.");
  EXPECT_EQ(Var("$titulo"), "Jornal Nacional");
  // DURACAO is in minutes. Novela runs from now_ + 20 min to now_ + 80 min, which is 60. Field
  // names ignore case, as "descricao" shows.
  EXPECT_EQ(Var("$dur"), "60");
  EXPECT_EQ(Var("$desc"), W("Capítulo final"));
  // Each failing line stops the command with an error: an unknown field, an unknown programme
  // number, a missing channel argument and an unknown subcommand.
  EXPECT_TRUE(Fails("GUIA DADO $v 1 COR")) << "no such field";
  EXPECT_TRUE(Fails("GUIA DADO $v 99 TITULO")) << "no such programme";
  EXPECT_TRUE(Fails("GUIA AGORA $v")) << "no channel";
  EXPECT_TRUE(Fails("GUIA VOA"));
  // Only the prefix and the "Depois" part are checked, because the end time between them follows
  // the real clock.
  ASSERT_FALSE(Run({"GUIA RESUMO $frase 1"}).failed);
  EXPECT_EQ(Var("$frase").substr(0, 24), "Agora: Jornal Nacional, ");
  EXPECT_NE(Var("$frase").find("Depois: Novela das nove."), std::string::npos);
}

TEST_F(GuideCommandsTest, ScheduleOnAirAndSearchFillLists) {
  // PROGRAMAS replaces the list's contents: "velho" is gone and channel 1's two programmes remain.
  // Each item carries a time before the title, hence the leading space in the search. [canais] and
  // [nomes] are parallel. Channel 2 has nothing on and 0 has no guide, so NOAR gives one item, and
  // [pos] holds the 1-based place of Globo in the input lists. BUSCA matches "capitulo" against
  // the accented description and returns programme numbers that DADO accepts.
  ASSERT_FALSE(Run({
                       "GUIA CARREGA \"c:\\guia.xml\"",
                       "LISTA [prog] CRIA",
                       "LISTA [prog] ADICIONA \"velho\"",
                       "GUIA PROGRAMAS [prog] $primeiro 1 0",
                       "LISTA [prog] TAMANHO $n",
                       "LISTA [prog] ITEM 1 $segundo",
                       "LISTA [saida] CRIA",
                       "LISTA [pos] CRIA",
                       "LISTA [canais] CRIA",
                       "LISTA [nomes] CRIA",
                       "LISTA [canais] ADICIONA \"2\"",
                       "LISTA [canais] ADICIONA \"0\"",
                       "LISTA [canais] ADICIONA \"1\"",
                       "LISTA [nomes] ADICIONA \"B\"",
                       "LISTA [nomes] ADICIONA \"Sem guia\"",
                       "LISTA [nomes] ADICIONA \"Globo\"",
                       "GUIA NOAR [saida] [pos] [canais] [nomes]",
                       "LISTA [saida] TAMANHO $noar",
                       "LISTA [saida] ITEM 0 $item",
                       "LISTA [pos] ITEM 0 $posicao",
                       "LISTA [achados] CRIA",
                       "LISTA [numeros] CRIA",
                       "GUIA BUSCA [achados] [numeros] \"capitulo\"",
                       "LISTA [achados] TAMANHO $achou",
                       "LISTA [numeros] ITEM 0 $numero",
                       "GUIA DADO $t $numero TITULO",
                   })
                   .failed);
  EXPECT_EQ(Var("$n"), "2");
  EXPECT_EQ(Var("$primeiro"), "1");
  EXPECT_NE(Var("$segundo").find(" Novela das nove"), std::string::npos);
  EXPECT_EQ(Var("$noar"), "1");
  EXPECT_EQ(Var("$item"), "Globo: Jornal Nacional");
  EXPECT_EQ(Var("$posicao"), "3");
  EXPECT_EQ(Var("$achou"), "1");
  EXPECT_EQ(Var("$t"), "Novela das nove");
  EXPECT_TRUE(Fails("GUIA PROGRAMAS [nenhuma] $p 1 0")) << "the list must exist";
}

TEST_F(GuideCommandsTest, AFailedLoadKeepsTheGuide) {
  ASSERT_FALSE(Fails("GUIA CARREGA \"c:\\guia.xml\""));
  WriteC("ruim.xml", "<html>404</html>");
  EXPECT_TRUE(Fails("GUIA CARREGA \"c:\\ruim.xml\""));
  // A failed load leaves a nonzero check_status. The missing file then fails too, and the guide
  // loaded first still answers.
  EXPECT_NE(state_->check_status, 0);
  EXPECT_TRUE(Fails("GUIA CARREGA \"c:\\faltando.xml\""));
  ASSERT_FALSE(Run({"GUIA ESTADO $e", "GUIA CANAL $g \"globo.br\" \"\" \"\""}).failed);
  EXPECT_EQ(Var("$e"), "pronto");
  EXPECT_EQ(Var("$g"), "1");
  // FECHA unloads the guide: the state goes back to "nenhum", CANAL answers 0, and RESUMO gives
  // the no-guide sentence.
  ASSERT_FALSE(Run({"GUIA FECHA", "GUIA ESTADO $e", "GUIA CANAL $g \"globo.br\" \"\" \"\"",
                    "GUIA RESUMO $f 1"})
                   .failed);
  EXPECT_EQ(Var("$e"), "nenhum");
  EXPECT_EQ(Var("$g"), "0");
  EXPECT_EQ(Var("$f"), "Sem guia para este canal.");
}

// Asks GUIA ESTADO until the load ends, sleeping in the message queue between questions (the
// loader posts its progress and its end there).
std::string WaitForLoad(command_test::CommandTest& test, std::function<std::string()> state) {
  for (;;) {
    const std::string now = state();
    // rfind with position 0 is a prefix test: any state not starting with "carregando" ends the
    // wait. WaitMessage is bounded at one second, so the loop keeps asking even when no message
    // arrives.
    if (now.rfind("carregando", 0) != 0) return now;
    platform::Messages().WaitMessage(std::chrono::milliseconds(1000));
  }
}

TEST_F(GuideCommandsTest, BackgroundLoad) {
  // The trailing "&" loads in the background. The state passes through "carregando" until it ends
  // as "pronto" or "erro", and a loaded guide matches "tv globo" to the display name without case.
  ASSERT_FALSE(Fails("GUIA CARREGA \"c:\\guia.xml\" &"));
  const std::string done = WaitForLoad(*this, [&] {
    EXPECT_FALSE(Fails("GUIA ESTADO $e"));
    return Var("$e");
  });
  EXPECT_EQ(done, "pronto");
  ASSERT_FALSE(Fails("GUIA CANAL $g \"\" \"\" \"tv globo\""));
  EXPECT_EQ(Var("$g"), "1");

  WriteC("ruim.xml", "nada");
  // FECHA drops the good guide before the bad background load, whose end state is then "erro".
  ASSERT_FALSE(Fails("GUIA FECHA"));
  ASSERT_FALSE(Fails("GUIA CARREGA \"c:\\ruim.xml\" &"));
  EXPECT_EQ(WaitForLoad(*this,
                        [&] {
                          EXPECT_FALSE(Fails("GUIA ESTADO $e"));
                          return Var("$e");
                        }),
            "erro");
}

}  // namespace
