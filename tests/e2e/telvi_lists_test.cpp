// telvi's lists as a user keeps them: channels that share a name, removals that outlast the
// next download, the user's own file left alone, the catalogue's names, favourites, settings
// that Esc leaves as they were, lists without a header or without channels, search without
// accents, the keys of each menu, and addresses that must reach a player as one argument.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::ExpectSaidInOrder;
using testing_support::Keys;
using testing_support::kLeaveChannels;
using testing_support::kLeaveGroups;
using testing_support::kOpenList;
using testing_support::LocalHttpServer;
using testing_support::Said;
using testing_support::SpokenTexts;
using testing_support::TvDrive;
using testing_support::W;

// Runs of one drive share the speech log: a case of a table starts it afresh.
void ForgetSpeech(const TvDrive& drive) {
  std::ofstream(drive.speech_log(), std::ios::trunc);
}

std::string Settings(const std::string& player, const std::string& upauto = "1",
                     const std::string& ripdir = "c:\\telvi\\downloads",
                     const std::string& start_list = "") {
  return W("LSTURL=Lista aberta ao iniciar@" + start_list +
           "\r\nPLAYER=Player externo (* para o player interno)@" + player +
           "\r\nUPAUTO=Baixar de novo a lista a cada carga|Sim|Não@" + upauto +
           "\r\nPORGRUPO=Mostrar os canais por grupo|Sim|Não@1\r\nRIPDIR=Pasta dos downloads "
           "de grupos@" +
           ripdir + "\r\n");
}

// Two channels named "Globo" with their own addresses, and a third channel.
const char kTwins[] =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"TV\",Globo\nhttp://canais.exemplo/globo-sp.m3u8\n"
    "#EXTINF:-1 group-title=\"TV\",Globo\nhttp://canais.exemplo/globo-rj.m3u8\n"
    "#EXTINF:-1 group-title=\"TV\",Cultura\nhttp://canais.exemplo/cultura.m3u8\n";

class TelviLists : public testing::Test {
 protected:
  void SetUp() override { drive_.Write("telvi/telvi.cfg", Settings("*")); }
  void UseLocalList(const std::string& m3u) {
    drive_.Write("minha.m3u", m3u);
    drive_.Write("telvi/lista.tlv", "Minha=c:\\minha.m3u\r\n");
  }
  // A player that writes how many arguments it got and each of them, one per line.
  void UseFakePlayer() {
    drive_.Write("players/player.exe",
                 "#!/bin/sh\necho \"$#\" >> \"$(dirname \"$0\")/argumentos.txt\"\n"
                 "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/argumentos.txt\"\n");
    chmod(drive_.C("players/player.exe").c_str(), 0755);
    drive_.Write("telvi/telvi.cfg", Settings("c:\\players\\player.exe"));
  }
  TvDrive drive_;
};

// The second of two channels with one name is a channel of its own: it plays its own address,
// goes to the favourites with it, and "r" takes that entry and not the first.
TEST_F(TelviLists, ChannelsThatShareANameAreEachTheirOwnEntry) {
  UseLocalList(kTwins);
  UseFakePlayer();
  const auto run = drive_.RunTelvi(Keys(
      {kOpenList, {"Enter", "Down", "Enter", "f", "r", "s", "Enter", "Enter"}, kLeaveChannels}));
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(
      run.speech, {"3", " canais.", "Globo", "Globo", "Canal incluído na lista de favoritos",
                   "Confirma a remoção do canal Globo?", "Canal removido", "Carregando lista", "2",
                   " canais.", "Cultura"});
  EXPECT_EQ(drive_.Read("players/argumentos.txt"),
            "1\nhttp://canais.exemplo/globo-rj.m3u8\n1\nhttp://canais.exemplo/cultura.m3u8\n");
  EXPECT_EQ(drive_.Read("telvi/listas/favoritos"),
            W("#EXTM3U\r\n#EXTINF:-1,GLOBO\r\nhttp://canais.exemplo/globo-rj.m3u8\r\n"));
  const std::string copy = drive_.Read("telvi/listas/Minha.tv");
  EXPECT_NE(copy.find("globo-sp"), std::string::npos);
  EXPECT_EQ(copy.find("globo-rj"), std::string::npos);
  // The user's own file is only ever read.
  EXPECT_EQ(drive_.Read("minha.m3u"), kTwins);
}

// A removed channel stays removed when the list is downloaded again, and when a list given by
// path is copied again; the removal is kept as its name and address.
TEST_F(TelviLists, RemovalsOutlastTheNextDownload) {
  LocalHttpServer server;
  server.Serve("/lista.m3u", kTwins, "audio/x-mpegurl");
  drive_.Write("telvi/lista.tlv", "Remota=" + server.Url("/lista.m3u") + "\r\n");
  const auto run = drive_.RunTelvi(Keys({kOpenList,
                                         {"Enter", "Down", "Down", "r", "s"},
                                         {"Esc", "Enter", "Enter", "Esc"},
                                         kLeaveGroups}));
  ExpectSaidInOrder(run.speech,
                    {"Cultura", "Canal removido", "Menu listas de canais.", "Baixando lista",
                     "Carregando lista", "2", " canais.", "Globo", "Menu de grupos de canais."});
  const auto texts = SpokenTexts(run.speech);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Cultura"), 1) << "came back";
  EXPECT_EQ(drive_.Read("telvi/listas/Remota.removidos"),
            "Cultura\r\nhttp://canais.exemplo/cultura.m3u8\r\n");
  EXPECT_EQ(drive_.Read("telvi/listas/Remota.tv").find("cultura"), std::string::npos);
}

// Names that would break the catalogue or could never be opened are refused with a reason,
// and the catalogue stays as it was.
TEST_F(TelviLists, RefusesListNamesThatCannotBeOpened) {
  const std::string catalogue = "Minha=c:\\minha.m3u\r\n";
  drive_.Write("telvi/lista.tlv", catalogue);
  struct Case {
    std::string name, said;
  } cases[] = {
      {"Minha", "Já existe uma lista com o nome Minha. Escolha outro nome."},
      {"minha", "Já existe uma lista com o nome minha. Escolha outro nome."},
      {"canais favoritos", "Já existe uma lista com o nome canais favoritos. Escolha outro nome."},
      {"a=b", "O nome da lista não pode ter o sinal de igual. Escolha outro nome."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetSpeech(drive_);
    const auto run =
        drive_.RunTelvi({"Enter", "Enter", "text: " + c.name, "Enter", "Esc", "Esc", "s"});
    EXPECT_TRUE(Said(run.speech, c.said));
    EXPECT_FALSE(Said(run.speech, "Informe a url ou o caminho do arquivo da  lista:"));
    EXPECT_EQ(drive_.Read("telvi/lista.tlv"), catalogue);
  }
  // An address that a program would read as options or as several arguments is refused too.
  ForgetSpeech(drive_);
  const auto run =
      drive_.RunTelvi({"Enter", "Enter", "text: Nova", "Enter", "text: http://h/x --output=/tmp/y",
                       "Enter", "Esc", "Esc", "s"});
  EXPECT_TRUE(Said(run.speech, "Endereço recusado: ele tem espaços."));
  EXPECT_EQ(drive_.Read("telvi/lista.tlv"), catalogue);
  // A new name and a plain address are added.
  ForgetSpeech(drive_);
  const auto added = drive_.RunTelvi({"Enter", "Enter", "text: Nova", "Enter",
                                      "text: http://h/x.m3u", "Enter", "Esc", "Esc", "s"});
  EXPECT_TRUE(Said(added.speech, "Lista adicionada"));
  EXPECT_EQ(drive_.Read("telvi/lista.tlv"), catalogue + "Nova=http://h/x.m3u\r\n");
}

// "f" twice on one channel keeps one entry in the favourites and says why.
TEST_F(TelviLists, AChannelIsAFavouriteOnce) {
  UseLocalList(kTwins);
  const auto run = drive_.RunTelvi(Keys({kOpenList, {"Enter", "f", "f"}, kLeaveChannels}));
  ExpectSaidInOrder(run.speech, {"Canal incluído na lista de favoritos",
                                 "Este canal já está na lista de favoritos."});
  EXPECT_EQ(drive_.Read("telvi/listas/favoritos"),
            W("#EXTM3U\r\n#EXTINF:-1,GLOBO\r\nhttp://canais.exemplo/globo-sp.m3u8\r\n"));
}

// Esc in the value editor keeps the value of every free-text setting; Enter saves an edit.
TEST_F(TelviLists, EscInTheEditorKeepsTheValue) {
  // The start list is in the catalogue but its file is missing: the lists menu, then Esc.
  drive_.Write("telvi/lista.tlv", "Falta=c:\\x.m3u\r\n");
  drive_.Write("telvi/telvi.cfg", Settings("c:\\p.exe", "1", "c:\\baixados", "c:\\x.m3u"));
  const std::string before = drive_.Read("telvi/telvi.cfg");
  for (int item = 1; item <= 5; item += (item == 2 ? 3 : 1)) {  // LSTURL, PLAYER, RIPDIR
    SCOPED_TRACE(item);
    ForgetSpeech(drive_);
    std::vector<std::string> keys = {"Esc", "Down", "Enter"};
    for (int i = 1; i < item; ++i) keys.push_back("Down");
    keys.insert(keys.end(), {"Enter", "End", "text: zzz", "Esc", "Esc", "Esc", "s"});
    const auto run = drive_.RunTelvi(keys);
    ExpectSaidInOrder(run.speech, {"Edite o valor:", "Valor mantido.", "Configurações."});
    EXPECT_FALSE(Said(run.speech, "Valor alterado."));
    EXPECT_EQ(drive_.Read("telvi/telvi.cfg"), before);
  }
  ForgetSpeech(drive_);
  const auto run = drive_.RunTelvi({"Esc", "Down", "Enter", "Down", "Down", "Down", "Down", "Enter",
                                    "End", "text: 2", "Enter", "Esc", "Esc", "s"});
  EXPECT_TRUE(Said(run.speech, "Valor alterado."));
  EXPECT_NE(drive_.Read("telvi/telvi.cfg").find("grupos@c:\\baixados2\r\n"), std::string::npos);
}

// A Sim/Não setting opens its menu on the value it has: Enter at once changes nothing.
TEST_F(TelviLists, ChoiceMenuOpensOnTheCurrentValue) {
  for (const std::string value : {"0", "1"}) {
    SCOPED_TRACE(value);
    ForgetSpeech(drive_);
    drive_.Write("telvi/telvi.cfg", Settings("*", value));
    const auto run =
        drive_.RunTelvi({"Down", "Enter", "Down", "Down", "Enter", "Enter", "Esc", "Esc", "s"});
    ExpectSaidInOrder(run.speech, {value == "1" ? "Baixar de novo a lista a cada carga: SIM"
                                                : "Baixar de novo a lista a cada carga: NÃO",
                                   value == "1" ? "Sim" : "Não", "Valor alterado."});
    EXPECT_EQ(drive_.Read("telvi/telvi.cfg"), Settings("*", value));
  }
}

// An empty download folder in telvi.cfg is read as the default folder, so a group's download
// list never lands at the root of drive C.
TEST_F(TelviLists, AnEmptyDownloadFolderIsTheDefault) {
  UseLocalList("#EXTM3U\n#EXTINF:-1 group-title=\"TV\",Canal\nhttp://127.0.0.1:1/x\n");
  drive_.Write("telvi/telvi.cfg", Settings("*", "1", ""));
  const auto run = drive_.RunTelvi(Keys({kOpenList, {"d"}, kLeaveGroups}));
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(Said(run.speech, "Iniciando download de TV"));
  EXPECT_TRUE(drive_.Exists("telvi/downloads/TV.txt"));
  EXPECT_FALSE(drive_.Exists("TV.txt"));
}

// With a start list set during the run, "Sair" still asks to leave.
TEST_F(TelviLists, LeavingAfterSettingAStartList) {
  UseLocalList(kTwins);
  const auto run = drive_.RunTelvi(
      {"Down", "Enter", "Enter", "text: c:\\minha.m3u", "Enter", "Esc", "Down", "Enter", "s"});
  ExpectSaidInOrder(run.speech,
                    {"Valor alterado.", "Menu principal.", "Sair", "Deseja sair?", "Até logo."});
  EXPECT_FALSE(Said(run.speech, "Carregando lista"));
}

// A list without "#EXTM3U" keeps its first channel; a list without channels says so and the
// lists menu comes back; a start list outside the catalogue names the catalogue's real file.
TEST_F(TelviLists, ListsWithoutHeaderOrChannels) {
  struct Case {
    std::string m3u;
    std::vector<std::string> said;
  } cases[] = {
      {"#EXTINF:-1 group-title=\"A\",Primeiro\nhttp://x/1\n"
       "#EXTINF:-1 group-title=\"A\",Segundo\nhttp://x/2\n",
       {"1", "grupos.", "A", "2", " canais.", "Primeiro", "Segundo"}},
      {"#EXTM3U\n", {"Carregando lista", "A lista não tem canais.", "Menu listas de canais."}},
      {"", {"Carregando lista", "A lista não tem canais.", "Menu listas de canais."}},
      {"#EXTM3U\nhttp://x/sem-nome\n",
       {"Carregando lista", "Erro. Não foi possível carregar a lista.",
        "Última linha lida:", "http://x/sem-nome", "Menu listas de canais."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m3u);
    ForgetSpeech(drive_);
    UseLocalList(c.m3u);
    const auto run = drive_.RunTelvi(
        Keys({kOpenList, {"Enter", "Down", "Esc", "Esc", "Esc", "Esc", "Esc", "s"}}));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0);
    ExpectSaidInOrder(run.speech, c.said);
  }
  drive_.Write("telvi/telvi.cfg", Settings("*", "1", "c:\\telvi\\downloads", "c:\\fora.m3u"));
  ForgetSpeech(drive_);
  const auto run = drive_.RunTelvi({"Esc", "Esc", "s"});
  EXPECT_TRUE(Said(run.speech,
                   "Erro: a lista configurada para iniciar o telvi deve estar incluída no "
                   "arquivo lista.tlv"));
}

// Search ignores capitals and accents, both in the names and in what the user typed.
TEST_F(TelviLists, SearchIgnoresCaseAndAccents) {
  UseLocalList(
      "#EXTM3U\n#EXTINF:-1 group-title=\"A\",Jornal da Manhã\nhttp://x/1\n"
      "#EXTINF:-1 group-title=\"A\",Esporte Espetacular\nhttp://x/2\n"
      "#EXTINF:-1 group-title=\"A\",Manchete Ação\nhttp://x/3\n");
  struct Case {
    std::string typed;
    std::vector<std::string> found;
  } cases[] = {
      {"manha", {"1", " canais.", "Jornal da Manhã"}},
      {"MANHÃ", {"1", " canais.", "Jornal da Manhã"}},
      {"acao", {"1", " canais.", "Manchete Ação"}},
      {"ESPÉ", {"1", " canais.", "Esporte Espetacular"}},
      {"man", {"2", " canais.", "Jornal da Manhã"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ForgetSpeech(drive_);
    const auto run =
        drive_.RunTelvi(Keys({kOpenList, {"p", "text: " + c.typed, "Enter", "Esc"}, kLeaveGroups}));
    std::vector<std::string> expected = {"Digite sua busca", "Aguarde"};
    expected.insert(expected.end(), c.found.begin(), c.found.end());
    ExpectSaidInOrder(run.speech, expected);
    EXPECT_FALSE(Said(run.speech, "Nenhum resultado encontrado."));
  }
}

// F1 in the groups menu and in a channel menu says that menu's keys, and the menu goes on.
TEST_F(TelviLists, F1SaysTheKeysOfEachMenu) {
  UseLocalList(kTwins);
  const auto run =
      drive_.RunTelvi(Keys({kOpenList, {"F1", "Enter", "F1", "Down"}, kLeaveChannels}));
  ExpectSaidInOrder(
      run.speech,
      {"Teclas do menu de grupos:", "Enter: mostrar os canais do grupo.",
       "d: baixar todos os canais do grupo com o tlvrip.", "Esc: voltar ao menu de listas.",
       "Teclas do menu de canais:", "Enter: assistir ao canal.",
       "f: incluir o canal nos favoritos.", "r: remover o canal da lista.",
       "Control C: copiar o endereço do canal.", "Esc: voltar.", "Globo", "Até logo."});
}

// A channel's address reaches the player as one argument; an address that would be read as
// an option or split into several arguments is refused and the player is not started.
TEST_F(TelviLists, AddressesReachThePlayerAsOneArgument) {
  struct Case {
    std::string url, said;
  } cases[] = {
      {"http://h/x?a=1&b=2;c=$(id)", ""},
      {"http://h/x --log-file=/tmp/telvi-doc.txt",
       "Erro: o endereço do canal foi recusado: ele tem espaços."},
      {"--log-file=/tmp/telvi-doc.txt",
       "Erro: o endereço do canal foi recusado: ele começa com hífen."},
      {"http://h/x\t--fs",
       "Erro: o endereço do canal foi recusado: ele tem caracteres de controle."},
      {"http://h/x\"y", "Erro: o endereço do canal foi recusado: ele tem aspas."},
  };
  UseFakePlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ForgetSpeech(drive_);
    std::remove(drive_.C("players/argumentos.txt").c_str());
    UseLocalList("#EXTM3U\n#EXTINF:-1 group-title=\"A\",Canal\n" + c.url + "\n");
    const auto run = drive_.RunTelvi(Keys({kOpenList, {"Enter", "Enter"}, kLeaveChannels}));
    EXPECT_FALSE(run.timed_out);
    if (c.said.empty()) {
      EXPECT_EQ(drive_.Read("players/argumentos.txt"), "1\n" + c.url + "\n");
    } else {
      EXPECT_TRUE(Said(run.speech, c.said));
      EXPECT_FALSE(drive_.Exists("players/argumentos.txt"));
    }
  }
}

// The external player is announced; one that ends with an error at once is reported.
TEST_F(TelviLists, AnExternalPlayerThatFailsIsReported) {
  UseLocalList(kTwins);
  drive_.Write("players/falha.exe", "#!/bin/sh\nexit 3\n");
  chmod(drive_.C("players/falha.exe").c_str(), 0755);
  drive_.Write("telvi/telvi.cfg", Settings("c:\\players\\falha.exe"));
  const auto run = drive_.RunTelvi(Keys({kOpenList, {"Enter", "Enter"}, kLeaveChannels}));
  ExpectSaidInOrder(run.speech,
                    {"Abrindo Globo no player externo.", "O player não conseguiu abrir o canal.",
                     "Menu de seleção de canais"});
  UseFakePlayer();
  ForgetSpeech(drive_);
  const auto good = drive_.RunTelvi(Keys({kOpenList, {"Enter", "Enter"}, kLeaveChannels}));
  EXPECT_TRUE(Said(good.speech, "Abrindo Globo no player externo."));
  EXPECT_FALSE(Said(good.speech, "O player não conseguiu abrir o canal."));
}

// Two telvi processes removing channels from one list at the same moment: both removals are
// kept and every other channel stays, whole. Each finds its channel by a search, so what it
// removes does not depend on which of the two went first.
TEST_F(TelviLists, TwoProgramsRemovingChannelsAtOnceLoseNothing) {
  std::string m3u = "#EXTM3U\n";
  auto name = [](int i) {
    return std::string("Canal A") + (i < 10 ? "0" : "") + std::to_string(i);
  };
  for (int i = 1; i <= 40; ++i) {
    m3u += "#EXTINF:-1 group-title=\"G\"," + name(i) + "\nhttp://x/" + std::to_string(i) + "\n";
  }
  UseLocalList(m3u);
  drive_.RunTelvi(Keys({kOpenList, kLeaveGroups}));  // makes telvi's copy of the list
  drive_.Write("telvi/telvi.cfg", Settings("*", "0"));
  auto start = [&](int channel, const std::string& tag) {
    const std::string keys_file = (drive_.root() / (tag + ".keys")).string();
    std::ofstream keys(keys_file);
    for (const std::string& key :
         Keys({kOpenList,
               {"p", "text: " + name(channel).substr(6), "Enter", "r", "s"},
               kLeaveGroups})) {
      keys << key << "\n";
    }
    keys.close();
    std::vector<std::string> env = drive_.Environment(keys_file);
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      if (chdir(drive_.root().c_str()) != 0) _exit(126);
      execle(ORAVEN_TELVI, ORAVEN_TELVI, static_cast<char*>(nullptr), envp.data());
      _exit(127);
    }
    return child;
  };
  const int removed[3][2] = {{1, 22}, {3, 24}, {5, 40}};
  for (const auto& pair : removed) {
    const pid_t a = start(pair[0], "a");
    const pid_t b = start(pair[1], "b");
    int status_a = -1, status_b = -1;
    waitpid(a, &status_a, 0);
    waitpid(b, &status_b, 0);
    EXPECT_EQ(status_a, 0);
    EXPECT_EQ(status_b, 0);
  }
  const std::string copy = drive_.Read("telvi/listas/Minha.tv");
  for (int i = 1; i <= 40; ++i) {
    bool gone = false;
    for (const auto& pair : removed) gone |= pair[0] == i || pair[1] == i;
    const std::string entry = name(i) + "\r\nhttp://x/" + std::to_string(i) + "\r\n";
    EXPECT_EQ(copy.find(entry) == std::string::npos, gone) << name(i);
  }
}

// A group whose name has blanks, and even "-d=", reaches tlvrip as one parameter: the files
// land in a folder of that name inside the download folder.
TEST_F(TelviLists, AGroupWithBlanksIsDownloadedIntoItsFolder) {
  LocalHttpServer server;
  server.Serve("/um.mp4", "primeiro", "video/mp4");
  UseLocalList("#EXTM3U\n#EXTINF:-1 group-title=\"Filmes e Series -d=x\",Um\n" +
               server.Url("/um.mp4") + "\n");
  const auto run = drive_.RunTelvi(Keys({kOpenList, {"d"}, kLeaveGroups}));
  ASSERT_TRUE(drive_.WaitForSpeech("Pronto!", std::chrono::seconds(60)));
  EXPECT_EQ(drive_.Read("telvi/downloads/Filmes e Series -d=x/UM.mp4"), "primeiro");
}

// Groups in order of first appearance, each once, however the entries are interleaved.
TEST_F(TelviLists, GroupsAreCountedOnceInOrderOfAppearance) {
  std::string m3u = "#EXTM3U\n";
  for (const char* group : {"B", "A", "B", "C", "A", "Sports News", "News", "C"}) {
    m3u += std::string("#EXTINF:-1 group-title=\"") + group + "\"," + group + " canal\nhttp://x/" +
           group + "\n";
  }
  UseLocalList(m3u);
  const auto run = drive_.RunTelvi(
      Keys({kOpenList,
            {"Down", "Down", "Down", "Down", "Up", "Up", "Up", "Up", "Down", "Enter"},
            kLeaveChannels}));
  ExpectSaidInOrder(run.speech, {"5", "grupos.", "B", "A", "C", "Sports News", "News", "A", "2",
                                 " canais.", "A canal"});
}

}  // namespace
