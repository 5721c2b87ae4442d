// telvi end to end, as a blind user meets it: keys typed into the headless console, the
// speech log read as the transcript heard, and drive C checked after each run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::ExpectSaidInOrder;
using testing_support::LocalHttpServer;
using testing_support::ReadFile;
using testing_support::Said;
using testing_support::TvDrive;
using testing_support::W;

// Keys from the start to the lists menu, and from any first-level menu back out of telvi.
const std::vector<std::string> kToLists = {"Enter"};
const std::vector<std::string> kLeave = {"Esc", "s"};

std::vector<std::string> Keys(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// A settings file like the default one, with the given values (Windows-1252).
std::string Settings(const std::string& lsturl, const std::string& player,
                     const std::string& upauto, const std::string& porgrupo = "1",
                     const std::string& ripdir = "c:\\telvi\\downloads") {
  return W("LSTURL=Lista aberta ao iniciar@" + lsturl +
           "\r\nPLAYER=Player externo (* para o player interno)@" + player +
           "\r\nUPAUTO=Baixar de novo a lista a cada carga|Sim|Não@" + upauto +
           "\r\nPORGRUPO=Mostrar os canais por grupo|Sim|Não@" + porgrupo +
           "\r\nRIPDIR=Pasta dos downloads de grupos@" + ripdir + "\r\n");
}

// ---- leaving ----------------------------------------------------------------------------

// "n" goes back to the main menu, another key asks again, "s" says goodbye and ends without
// the closing "Fim do script".
TEST(TelviLeave, AsksUntilYesOrNo) {
  TvDrive drive;
  const auto run = drive.RunTelvi({"Esc", "n", "Esc", "x", "s"});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  ExpectSaidInOrder(run.speech, {"Menu principal.", "Deseja sair?", "Menu principal.",
                                 "Deseja sair?", "Deseja sair?", "Até logo."});
  EXPECT_FALSE(Said(run.speech, "Fim do script"));
  EXPECT_TRUE(run.screen.find("Até logo.") != std::string::npos);
}

// ---- the catalogue of lists --------------------------------------------------------------

TEST(TelviCatalogue, AddsAListByNameAndSource) {
  TvDrive drive;
  const auto run = drive.RunTelvi(
      Keys({kToLists,
            {"Enter", "text: Minha lista", "Enter", "text: http://127.0.0.1:9/lista.m3u", "Enter"},
            {"Enter", "Enter", "Esc"},  // an empty name adds nothing
            kLeave}));
  ExpectSaidInOrder(run.speech,
                    {"Menu listas de canais.", "Informe um nome para a lista",
                     "Informe a url ou o caminho do arquivo da  lista:", "Lista adicionada",
                     "Menu listas de canais.", "Informe um nome para a lista",
                     "Menu listas de canais.", "Até logo."});
  EXPECT_EQ(drive.Read("telvi/lista.tlv"), "Minha lista=http://127.0.0.1:9/lista.m3u\r\n");
}

// Removing "TV" removes that line only, not every list whose line contains "TV"; "n" keeps it.
TEST(TelviCatalogue, RemovesOnlyTheChosenList) {
  TvDrive drive;
  const std::string catalogue =
      "TV=http://127.0.0.1:9/tv.m3u\r\nTV Brasil=http://127.0.0.1:9/TV.m3u\r\n"
      "Minha TV=/tmp/TV\r\n";
  drive.Write("telvi/lista.tlv", catalogue);
  const auto run = drive.RunTelvi(
      Keys({kToLists,
            {"Down", "Enter", "Down", "Enter", "n", "Up", "Enter", "x", "s", "Esc", "Esc"},
            kLeave}));
  ExpectSaidInOrder(
      run.speech, {"Selecione a lista a apagar", "TV Brasil", "Confirma a remoção de TV Brasil?",
                   "TV", "Confirma a remoção de TV?", "Confirma a remoção de TV?", "Lista apagada.",
                   "TV Brasil", "Menu listas de canais."});
  EXPECT_EQ(drive.Read("telvi/lista.tlv"),
            "TV Brasil=http://127.0.0.1:9/TV.m3u\r\nMinha TV=/tmp/TV\r\n");
}

// ---- lists that do not load ---------------------------------------------------------------

struct BrokenList {
  const char* name;
  const char* file;  // contents of the local list, or nullptr for a missing file
  std::vector<std::string> said;
};
void PrintTo(const BrokenList& list, std::ostream* out) {
  *out << list.name;
}

class TelviBrokenList : public testing::TestWithParam<BrokenList> {};

// Each failure is said and telvi goes back to the lists menu.
TEST_P(TelviBrokenList, SaysWhyAndReturnsToTheListsMenu) {
  TvDrive drive;
  const std::string path = drive.C("lista.m3u").string();
  if (GetParam().file) drive.Write("lista.m3u", GetParam().file);
  drive.Write("telvi/lista.tlv", "Quebrada=" + path + "\r\n");
  drive.Write("telvi/telvi.cfg", Settings("", "*", "1"));
  const auto run = drive.RunTelvi(Keys({kToLists, {"Down", "Down", "Enter", "Esc"}, kLeave}));
  std::vector<std::string> expected;
  for (const std::string& said : GetParam().said) {
    const size_t at = said.find("PATH");
    expected.push_back(at == std::string::npos ? said : said.substr(0, at) + path);
  }
  expected.push_back("Menu listas de canais.");
  expected.push_back("Até logo.");
  ExpectSaidInOrder(run.speech, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, TelviBrokenList,
    testing::Values(
        BrokenList{"missing", nullptr, {"Erro: o arquivo da lista não foi encontrado: PATH"}},
        BrokenList{"html_page",
                   "<html>\n<body>Not found</body>\n</html>\n",
                   {"Carregando lista", "Erro. Não foi possível carregar a lista.",
                    "Última linha lida:", "</html>"}},
        BrokenList{"entry_cut_short",
                   "#EXTM3U\n#EXTINF:-1 group-title=\"A\",Um\nhttp://x/1\n#EXTVLCOPT:x=y\n",
                   {"Carregando lista", "Erro. Não foi possível carregar a lista.",
                    "Última linha lida:", "#EXTVLCOPT:x=y"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A start list (LSTURL) that is not in the catalogue, or whose file is missing, is reported;
// leaving the lists menu then goes on with the main menu instead of ending with an error.
TEST(TelviStartList, ThatDoesNotLoadLeadsToTheMainMenu) {
  for (const bool in_catalogue : {false, true}) {
    TvDrive drive;
    const std::string source = drive.C("nao-existe.m3u").string();
    if (in_catalogue) drive.Write("telvi/lista.tlv", "Sumida=" + source + "\r\n");
    drive.Write("telvi/telvi.cfg", Settings(source, "*", "1"));
    const auto run = drive.RunTelvi({"Esc", "Esc", "s"});
    EXPECT_EQ(run.exit_code, 0);
    ExpectSaidInOrder(run.speech,
                      {in_catalogue ? "Erro: o arquivo da lista não foi encontrado: " + source
                                    : "Erro: a lista configurada para iniciar o telvi deve "
                                      "estar incluída no arquivo lista.tlv",
                       "Menu listas de canais.", "Menu principal.", "Deseja sair?", "Até logo."});
    EXPECT_FALSE(Said(run.speech, "Retorno sem chamada"));
  }
}

// ---- settings ----------------------------------------------------------------------------

// A setting with choices is changed by a menu of them ("Não" is stored as 0); one without
// choices is edited; the menu shows the new values and telvi.cfg keeps them.
TEST(TelviSettings, ChangesAChoiceAndAnEditedValue) {
  TvDrive drive;
  drive.Write("telvi/telvi.cfg", Settings("", "c:\\telvi\\mplayer\\mplayer.exe", "1"));
  const auto run = drive.RunTelvi(Keys({{"Down", "Enter"},
                                        {"Down", "Down", "Enter", "Down", "Enter"},
                                        {"Up", "Enter", "text: *", "Enter"},
                                        {"Esc"},
                                        kLeave}));
  ExpectSaidInOrder(
      run.speech,
      {"Configurações.", "Use as setas para navegar. Tecle enter para alterar valores.",
       "Lista aberta ao iniciar: em branco", "Baixar de novo a lista a cada carga: SIM",
       "Selecione: ", "Sim", "Não", "Valor alterado.", "Baixar de novo a lista a cada carga: NÃO",
       "Player externo (* para o player interno): c:\\telvi\\mplayer\\mplayer.exe",
       "Edite o valor:", "Valor alterado.", "Player externo (* para o player interno): *",
       "Menu principal."});
  EXPECT_EQ(drive.Read("telvi/telvi.cfg"), Settings("", "*", "0"));
}

// Without telvi.cfg the settings menu still opens, on the defaults it writes.
TEST(TelviSettings, OpensWithoutASettingsFile) {
  TvDrive drive;
  const auto run = drive.RunTelvi(Keys({{"Down", "Enter", "Esc"}, kLeave}));
  EXPECT_EQ(run.exit_code, 0);
  ExpectSaidInOrder(run.speech, {"Configurações.", "Lista aberta ao iniciar: em branco",
                                 "Menu principal.", "Até logo."});
}

}  // namespace
