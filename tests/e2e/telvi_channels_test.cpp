// telvi with a list loaded: groups, channels, search, favourites, removal, copying an address
// and the external player. The list (tests/data/telvi/canais.m3u) has a group whose name is
// part of an earlier one, a channel whose name is part of an earlier one, option lines between
// names and addresses, and an accented name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/tv_drive.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::ExpectSaidInOrder;
using testing_support::ReadFile;
using testing_support::Said;
using testing_support::TestData;
using testing_support::TvDrive;
using testing_support::W;

using testing_support::Keys;
using testing_support::kLeaveGroups;
using testing_support::kOpenList;
using testing_support::kLeaveChannels;

class TelviChannels : public testing::Test {
 protected:
  void SetUp() override {
    list_ = ReadFile(TestData("telvi/canais.m3u"));
    drive_.Write("canais.m3u", list_);
    drive_.Write("telvi/lista.tlv", "Canais=c:\\canais.m3u\r\n");
    SetPlayer("*");
  }
  // A player that writes its arguments, one per line, beside itself.
  void WriteFakePlayer() {
    drive_.Write("players/player.exe",
                 "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/argumentos.txt\"\n");
    chmod(drive_.C("players/player.exe").c_str(), 0755);
  }
  void SetPlayer(const std::string& player) {
    drive_.Write("telvi/telvi.cfg",
                 W("LSTURL=Lista aberta ao iniciar@\r\nPLAYER=Player externo (* para o "
                   "player interno)@" +
                   player +
                   "\r\nUPAUTO=Baixar de novo a lista a cada carga|Sim|Não@1\r\nPORGRUPO="
                   "Mostrar os canais por grupo|Sim|Não@1\r\nRIPDIR=Pasta dos downloads de "
                   "grupos@c:\\telvi\\downloads\r\n"));
  }

  TvDrive drive_;
  std::string list_;
};

// Groups are whole names: "Notícias" after "Notícias Brasil" is a group of its own; the count
// is joined to its word, channels are counted apart; Esc goes back to the groups.
TEST_F(TelviChannels, BrowsesGroupsAndChannels) {
  const auto run = drive_.RunTelvi(
      Keys({kOpenList, {"Down", "Enter", "Down", "Esc", "Down", "Enter", "Esc"}, kLeaveGroups}));
  EXPECT_EQ(run.exit_code, 0);
  ExpectSaidInOrder(run.speech, {"Carregando lista",
                                 "3",
                                 "grupos.",
                                 "Menu de grupos de canais.",
                                 "Selecione com setas",
                                 "Notícias Brasil",
                                 "Notícias",
                                 "2",
                                 " canais.",
                                 "Menu de seleção de canais",
                                 "Selecione com setas",
                                 "SBT",
                                 "Retrô TV",
                                 "Menu de grupos de canais.",
                                 "Notícias",
                                 "Esportes",
                                 "2",
                                 " canais.",
                                 "Band",
                                 "Menu de grupos de canais.",
                                 "Menu listas de canais.",
                                 "Até logo."});
  EXPECT_FALSE(Said(run.speech, "#EXTVLCOPT:http-user-agent=Mozilla5.0"));
}

// Favourites keep the address of the channel itself ("SBT", not the earlier "SBT NEWS"), are
// written without attributes and in capitals, and load back with their names as saved.
TEST_F(TelviChannels, FavouritesAreAddedAndLoadBack) {
  const auto run = drive_.RunTelvi(Keys({kOpenList,
                                         {"Down", "Enter", "f", "Down", "f", "Esc", "Esc"},
                                         // the lists menu comes back on its third item,
                                         // which is now "Canais favoritos"
                                         {"Enter", "Enter", "Down", "Esc"},
                                         kLeaveGroups}));
  ExpectSaidInOrder(run.speech, {"SBT", "Canal incluído na lista de favoritos", "Retrô TV",
                                 "Canal incluído na lista de favoritos", "Menu listas de canais.",
                                 "Canais favoritos", "Carregando lista", "1", "grupos.",
                                 "Grupo sem nome", "2", " canais.", "SBT", "RETRÔ TV"});
  EXPECT_EQ(drive_.Read("telvi/listas/favoritos"),
            W("#EXTM3U\r\n#EXTINF:-1,SBT\r\nhttp://canais.exemplo/sbt.m3u8\r\n"
              "#EXTINF:-1,RETRÔ TV\r\nhttp://canais.exemplo/retro.m3u8\r\n"));
}

// Search from the groups menu, from a channel menu (Esc restores the group's channels) and
// without results (the groups menu again).
TEST_F(TelviChannels, SearchesWithAndWithoutResults) {
  const auto run =
      drive_.RunTelvi(Keys({kOpenList,
                            {"p", "text: band", "Enter", "Down", "Esc"},
                            {"Down", "Down", "Enter", "p", "text: NEWS", "Enter", "Esc", "Esc"},
                            {"p", "text: xyz", "Enter"},
                            kLeaveGroups}));
  ExpectSaidInOrder(run.speech, {"Digite sua busca",
                                 "Aguarde",
                                 "2",
                                 " canais.",
                                 "Menu de seleção de canais",
                                 "Band",
                                 "Bandnews",
                                 "Menu de grupos de canais.",
                                 "Esportes",
                                 "2",
                                 " canais.",
                                 "Band",
                                 "Digite sua busca",
                                 "Aguarde",
                                 "2",
                                 " canais.",
                                 "SBT NEWS",
                                 "Repondo canais",
                                 "2",
                                 " canais.",
                                 "Band",
                                 "Menu de grupos de canais.",
                                 "Digite sua busca",
                                 "Aguarde",
                                 "Nenhum resultado encontrado.",
                                 "Menu de grupos de canais.",
                                 "Até logo."});
}

// Removing "Band" removes that entry, from its name line through its address, and nothing
// else: "Bandnews" stays. The list is loaded again before the group is shown. The user's own
// file is only read: the entry leaves telvi's copy of the list.
TEST_F(TelviChannels, RemovesExactlyTheChosenChannel) {
  const auto run = drive_.RunTelvi(
      Keys({kOpenList, {"Down", "Down", "Enter", "r", "x", "s", "Enter"}, kLeaveChannels}));
  ExpectSaidInOrder(
      run.speech, {"Band", "Confirma a remoção do canal Band?", "Confirma a remoção do canal Band?",
                   "Canal removido", "Menu de grupos de canais.", "Carregando lista", "3",
                   "grupos.", "1", " canais.", "Bandnews"});
  std::string expected = list_;
  const std::string removed =
      "#EXTINF:-1 group-title=\"Esportes\",Band\n"
      "#KODIPROP:inputstream.adaptive.manifest_type=hls\nhttp://canais.exemplo/band.m3u8\n";
  ASSERT_NE(expected.find(removed), std::string::npos);
  expected.erase(expected.find(removed), removed.size());
  EXPECT_EQ(drive_.Read("canais.m3u"), list_);
  std::string written = drive_.Read("telvi/listas/Canais.tv");
  std::erase(written, '\r');
  EXPECT_EQ(written, expected);
}

// A player that cannot be started is reported and the channel menu comes back.
TEST_F(TelviChannels, SaysWhenThePlayerCannotBeStarted) {
  SetPlayer("c:\\nao\\existe\\player.exe");
  const auto run = drive_.RunTelvi(Keys({kOpenList, {"Down", "Enter", "Enter"}, kLeaveChannels}));
  EXPECT_EQ(run.exit_code, 0);
  ExpectSaidInOrder(run.speech,
                    {"SBT", "Erro: não foi possível iniciar o player c:\\nao\\existe\\player.exe",
                     "Menu de seleção de canais", "SBT", "Até logo."});
}

// Ctrl+C puts the channel's own address on the clipboard; pasted into the player setting it
// lands in telvi.cfg.
TEST_F(TelviChannels, CopiesTheAddressOfTheChosenChannel) {
  const auto run = drive_.RunTelvi(Keys({kOpenList,
                                         {"Down", "Enter", "Ctrl+C"},
                                         {"c", "Down", "Enter", "Shift+Insert", "Enter", "Esc"},
                                         kLeaveChannels}));
  ExpectSaidInOrder(run.speech, {"SBT", "Url do canal copiada para a área de transferência",
                                 "Edite o valor:", "Valor alterado."});
  EXPECT_NE(drive_.Read("telvi/telvi.cfg")
                .find("(* para o player interno)@http://canais.exemplo/sbt.m3u8\r\n"),
            std::string::npos);
}

// An external player gets its program in double quotes and the address; telvi waits until the
// user is back.
TEST_F(TelviChannels, StartsTheExternalPlayerWithTheAddress) {
  WriteFakePlayer();
  SetPlayer("c:\\players\\player.exe");
  const auto run = drive_.RunTelvi(Keys({kOpenList, {"Down", "Enter", "Enter"}, kLeaveChannels}));
  EXPECT_FALSE(run.timed_out);
  // "SBT" plays its own address, not that of the earlier "SBT NEWS".
  ExpectSaidInOrder(run.speech, {"SBT", "Menu de seleção de canais", "Até logo."});
  EXPECT_EQ(drive_.Read("players/argumentos.txt"), "http://canais.exemplo/sbt.m3u8\n");
}

// With " --tlvnoconsole" the player starts hidden, without the option, and telvi waits for its
// own window to be in front again.
TEST_F(TelviChannels, StartsAPlayerWithoutConsole) {
  WriteFakePlayer();
  SetPlayer("c:\\players\\player.exe --tlvnoconsole");
  const auto run =
      drive_.RunTelvi(Keys({kOpenList, {"Down", "Enter", "Down", "Enter"}, kLeaveChannels}));
  EXPECT_FALSE(run.timed_out);
  ExpectSaidInOrder(run.speech, {"Retrô TV", "Menu de seleção de canais", "Até logo."});
  EXPECT_EQ(drive_.Read("players/argumentos.txt"), "http://canais.exemplo/retro.m3u8\n");
}

// A start list (LSTURL) in the catalogue opens at once in its groups menu; leaving it goes on
// with the main menu.
TEST_F(TelviChannels, OpensTheStartList) {
  drive_.Write("telvi/telvi.cfg",
               W("LSTURL=Lista aberta ao iniciar@c:\\canais.m3u\r\nPLAYER=Player externo (* para "
                 "o player interno)@*\r\n"));
  const auto run = drive_.RunTelvi({"Esc", "Esc", "s"});
  ExpectSaidInOrder(run.speech, {"Telvi - versão 8.1", "Carregando lista", "3", "grupos.",
                                 "Menu de grupos de canais.", "Notícias Brasil", "Menu principal.",
                                 "Deseja sair?", "Até logo."});
}

}  // namespace
