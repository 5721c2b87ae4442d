// REMOVE, RENOMEIA, REPLICA, BUSCA, TAMARQ, HTAMARQ and DIR on files in a temporary drive C.
#include "commands/file_commands.hpp"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/commands/command_test.hpp"

namespace {

namespace fs = std::filesystem;
using command_test::CommandTest;

class FileCommandsTest : public CommandTest {};

// Names match without regard to case. A missing file fails and shows the name as the script wrote
// it, unless "&" follows the name.
TEST_F(FileCommandsTest, RemoveDeletesOrReportsUnlessTheMarkerIsGiven) {
  WriteC("Velho.txt", "x");
  EXPECT_FALSE(Fails("REMOVE \"c:\\velho.TXT\""));
  EXPECT_FALSE(fs::exists(C("Velho.txt")));
  EXPECT_FALSE(Fails("REMOVE \"velho.txt\" &"));
  EXPECT_TRUE(Fails("REMOVE \"velho.txt\""));
  EXPECT_EQ(Screen(), "Erro no apagamento do arquivo velho.txt");
  home_->MakeFolder("c/pasta");
  EXPECT_TRUE(Fails("REMOVE \"pasta\""));  // folders go with DIR REMOVE
  EXPECT_TRUE(fs::exists(C("pasta")));
  EXPECT_TRUE(Fails("REMOVE \"\""));
}

TEST_F(FileCommandsTest, RenomeiaMovesButNeverReplaces) {
  WriteC("a.txt", "A");
  WriteC("b.txt", "B");
  home_->MakeFolder("c/Destino");
  // An existing destination is refused and its content kept. With "&" the refusal neither fails
  // nor prints anything.
  EXPECT_TRUE(Fails("RENOMEIA \"a.txt\" \"b.txt\""));
  EXPECT_EQ(ReadC("b.txt"), "B");
  EXPECT_FALSE(Fails("RENOMEIA \"a.txt\" \"b.txt\" &"));
  EXPECT_EQ(Screen(), "");  // no message of its own
  // The move resolves both the source and the destination folder without regard to case.
  EXPECT_FALSE(Fails("RENOMEIA \"A.TXT\" \"c:\\destino\\c.txt\""));
  EXPECT_EQ(ReadC("Destino/c.txt"), "A");
  EXPECT_TRUE(Fails("RENOMEIA \"falta.txt\" \"d.txt\""));
  // A third operand is an operand fault.
  EXPECT_TRUE(Fails("RENOMEIA \"b.txt\" \"d.txt\" lixo"));
}

// SOBRE: the file takes the destination's place, replacing it; nothing else changes.
TEST_F(FileCommandsTest, RenomeiaSobreReplacesTheDestination) {
  WriteC("novo.txt", "novo");
  WriteC("lista.tv", "velho");
  EXPECT_FALSE(Fails("RENOMEIA SOBRE \"novo.txt\" \"lista.tv\""));
  EXPECT_EQ(ReadC("lista.tv"), "novo");
  EXPECT_FALSE(fs::exists(C("novo.txt")));
  EXPECT_FALSE(Fails("RENOMEIA SOBRE \"lista.tv\" \"outra.tv\""));  // no destination yet
  EXPECT_EQ(ReadC("outra.tv"), "novo");
  EXPECT_TRUE(Fails("RENOMEIA SOBRE \"falta.txt\" \"outra.tv\""));
  EXPECT_EQ(ReadC("outra.tv"), "novo");
  EXPECT_FALSE(Fails("RENOMEIA SOBRE \"falta.txt\" \"outra.tv\" &"));
  // A missing destination operand fails. None of these lines printed a message.
  EXPECT_TRUE(Fails("RENOMEIA SOBRE \"outra.tv\""));
  EXPECT_EQ(Screen(), "");
}

TEST_F(FileCommandsTest, ReplicaCopiesALargeBinaryFileByteForByte) {
  std::string bytes;
  // 131 is odd, so the pattern cycles through all byte values. The odd size does not fill whole
  // blocks of any power-of-two size.
  for (int i = 0; i < 100003; ++i) bytes.push_back(static_cast<char>((i * 131) % 256));
  WriteC("grande.bin", bytes);
  WriteC("copia.bin", std::string(200000, 'z'));  // overwritten, not merged
  EXPECT_FALSE(Fails("REPLICA \"grande.bin\" \"copia.bin\""));
  EXPECT_EQ(ReadC("copia.bin"), bytes);
}

TEST_F(FileCommandsTest, ReplicaFailuresAndTheMarker) {
  WriteC("f.txt", "dados");
  EXPECT_TRUE(Fails("REPLICA \"falta.txt\" \"g.txt\""));
  EXPECT_FALSE(Fails("REPLICA \"falta.txt\" \"g.txt\" &"));
  // A destination in a folder that does not exist fails, as does a missing destination operand. No
  // REPLICA failure prints a message.
  EXPECT_TRUE(Fails("REPLICA \"f.txt\" \"/nao/existe/g.txt\""));
  EXPECT_TRUE(Fails("REPLICA \"f.txt\""));
  EXPECT_EQ(Screen(), "");
  // Copying a file onto itself would truncate it before reading: refused, the data stays.
  EXPECT_TRUE(Fails("REPLICA \"f.txt\" \"F.TXT\""));
  EXPECT_EQ(ReadC("f.txt"), "dados");
}

TEST(Wildcards, MatchAsThePlatformDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "semponto", true},
      {"*.*", "a.b.c", true},
      {"*", "x", true},
      {"*.txt", "Lista.TXT", true},
      {"*.txt", "lista.txt.bak", false},
      {"?.m3u", "a.m3u", true},
      {"?.m3u", "ab.m3u", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"LISTA", "lista", true},
      {"\xC7*",
       "\xE7"
       "a",
       true},
      {"*a", "bbb", false},
      {"**", "", true},
      {"?", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::MatchesWildcard(c.pattern, c.name), c.match)
        << c.pattern << " ~ " << c.name;
  }
}

class BuscaTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The folder holds three files, one of them hidden by its leading dot. It also holds a folder
    // whose name fits "*.m3u", a hidden folder and a plain folder.
    WriteC("lista/b.m3u", "");
    WriteC("lista/A.m3u", "");
    WriteC("lista/c.txt", "");
    WriteC("lista/.oculto.m3u", "");
    home_->MakeFolder("c/lista/Sub.m3u");
    home_->MakeFolder("c/lista/.git");
    home_->MakeFolder("c/lista/outra");
  }
};

TEST_F(BuscaTest, FileSearchStepsThroughFilesOnly) {
  EXPECT_FALSE(Run({"BUSCA a \"c:\\LISTA\\*.m3u\"", "BUSCA b PROXIMO", "BUSCA c pr\xC3\xB3ximo",
                    "BUSCA d PROXIMO"})
                   .failed);
  // Matches come in case-insensitive order ("A.m3u" before "b.m3u"). The folder "Sub.m3u" and the
  // dot file are skipped. Both spellings of PROXIMO step on, and once the matches run out each
  // further step gives "".
  EXPECT_EQ(Var("A") + "|" + Var("B") + "|" + Var("C") + "|" + Var("D"), "A.m3u|b.m3u||");
}

TEST_F(BuscaTest, DirectorySearchStartsOnAnyEntryThenStepsThroughFolders) {
  EXPECT_FALSE(Run({"BUSCA a DIR \"lista\\*.*\"", "BUSCA b DIR PROXIMO", "BUSCA c DIR PROXIMO",
                    "BUSCA d DIR PROXIMO"})
                   .failed);
  // The first result may be a file ("A.m3u"). Later steps give only folders in case-insensitive
  // order, and the hidden ".git" is skipped.
  EXPECT_EQ(Var("A") + "|" + Var("B") + "|" + Var("C") + "|" + Var("D"), "A.m3u|outra|Sub.m3u|");
}

TEST_F(BuscaTest, NamesAndPatternsThatFindNothing) {
  SetVar("A", "x");
  EXPECT_FALSE(Run({"BUSCA a \"lista\\nada.txt\"", "BUSCA b \"lista\\.oculto.m3u\"",
                    "BUSCA c \"naoha\\*.*\"", "BUSCA d \"lista\\C.TXT\"", "BUSCA e \"lista\""})
                   .failed);
  EXPECT_EQ(Var("A"), "");
  EXPECT_EQ(Var("B"), "");  // dot names are hidden
  EXPECT_EQ(Var("C"), "");
  // An exact name matches without regard to case and gives the name as stored.
  EXPECT_EQ(Var("D"), "c.txt");
  EXPECT_EQ(Var("E"), "");  // a file search does not find folders
  // FIM ends the search, so the following PROXIMO finds nothing.
  EXPECT_FALSE(Run({"BUSCA a \"lista\\*.m3u\"", "BUSCA a FIM", "BUSCA b PROXIMO"}).failed);
  EXPECT_EQ(Var("B"), "");
  // PROXIMO with an extra word, two patterns, or no operands at all are operand faults.
  EXPECT_TRUE(Fails("BUSCA a PROXIMO agora"));
  EXPECT_TRUE(Fails("BUSCA a \"*\" \"*\""));
  EXPECT_TRUE(Fails("BUSCA"));
}

// An exact name is answered from the folder's kept listing; every change of the folder
// (a file added, removed or renamed) must show at the next search.
TEST_F(BuscaTest, AnExactNameFollowsEveryChangeOfTheFolder) {
  // The listing is kept once the folder has not changed for a second: wait for that.
  struct stat info {};
  // The loop waits until the folder's status change time is at least 2 seconds old, so the kept
  // listing is in use from the first step on.
  for (;;) {
    ASSERT_EQ(::stat(C("lista").c_str(), &info), 0);
    if (std::time(nullptr) - info.st_ctime >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const struct {
    std::function<void()> change;
    std::string line;
    std::string found;
  } steps[] = {
      {[] {}, "BUSCA a \"lista\\B.M3U\"", "b.m3u"},
      {[] {}, "BUSCA a DIR \"lista\\SUB.M3U\"", "Sub.m3u"},
      {[this] { std::filesystem::rename(C("lista/b.m3u"), C("lista/novo.m3u")); },
       "BUSCA a \"lista\\B.M3U\"", ""},
      {[] {}, "BUSCA a \"lista\\NOVO.m3u\"", "novo.m3u"},
      {[this] { WriteC("lista/Tarde.txt", ""); }, "BUSCA a \"lista\\tarde.TXT\"", "Tarde.txt"},
      {[this] { std::filesystem::remove(C("lista/Tarde.txt")); }, "BUSCA a \"lista\\tarde.txt\"",
       ""},
  };
  // Each step first changes the folder and then searches. The variable is preset to "antes" so
  // that an empty result shows as a real overwrite.
  for (const auto& step : steps) {
    step.change();
    SetVar("A", "antes");
    ASSERT_FALSE(Fails(step.line)) << step.line;
    EXPECT_EQ(Var("A"), step.found) << step.line;
  }
}

TEST_F(BuscaTest, WithNothingElseGivesTheCurrentFolderAsAScriptPath) {
  EXPECT_FALSE(
      Run({"DIR TROCA \"c:\\lista\\outra\"", "BUSCA a \"\"", "BUSCA b   ", "BUSCA c DIR"}).failed);
  EXPECT_EQ(Var("A"), "");
  EXPECT_EQ(Var("B"), "c:\\lista\\outra");
  EXPECT_EQ(Var("C"), Var("B"));
}

TEST(HumanSize, ScalesByPowersOf1024WithItsUnits) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0,00 B"},
      {512, "512,00 B"},
      {1023, "1023,00 B"},
      {1024, "1,00KB"},
      {1536, "1,50KB"},
      {1048576, "1,00 MB"},
      {1073741824ull * 3 / 2, "1,50GB"},
      {1099511627776ull, "1,00 TB"},
      {1125899906842624ull, "1,00"},
      {1048575, "1024,00KB"},  // rounding to two decimals may show 1024
  };
  for (const auto& c : cases) EXPECT_EQ(commands::HumanSize(c.bytes, ","), c.text) << c.bytes;
  // The separator is whatever string the caller passes.
  EXPECT_EQ(commands::HumanSize(1536, "."), "1.50KB");
}

TEST_F(FileCommandsTest, SizesOfFilesAndTheLocaleSeparator) {
  WriteC("k.bin", std::string(1536, 'k'));
  WriteC("vazio.bin", "");
  // Each of these locales, the unknown one included, gives "," as the decimal separator.
  for (const char* locale : {"C", "POSIX", "C.UTF-8", "xx_YY.nada"}) {
    home_->Set("LC_ALL", locale);
    EXPECT_EQ(commands::LocaleDecimalSeparator(), ",") << locale;
  }
  // TAMARQ gives the byte count and HTAMARQ the scaled text. The name "K.BIN" reaches k.bin
  // without regard to case.
  EXPECT_FALSE(Run({"TAMARQ \"K.BIN\" a", "HTAMARQ \"k.bin\" $h", "HTAMARQ \"vazio.bin\" v",
                    "TAMARQ \"vazio.bin\" t"})
                   .failed);
  EXPECT_EQ(Var("A"), "1536");
  EXPECT_EQ(Var("$H"), "1,50KB");
  EXPECT_EQ(Var("V"), "0,00 B");
  EXPECT_EQ(Var("T"), "0");
  // A missing file, a missing variable, a folder or no operands all fail.
  for (const char* line : {"TAMARQ \"falta.bin\" a", "HTAMARQ \"falta.bin\" a", "TAMARQ \"k.bin\"",
                           "TAMARQ \"c:\\\" a", "HTAMARQ"}) {
    EXPECT_TRUE(Fails(line)) << line;
  }
}

TEST_F(FileCommandsTest, DirCreatesEntersAndRemovesFolders) {
  // Folder names resolve without regard to case. The file opened while inside "Nova" is created
  // there, and ".." goes back up.
  EXPECT_FALSE(Run({"DIR CRIA \"Nova\"", "DIR TROCA \"NOVA\"", "ABRE #1 \"x.txt\" &", "FECHA #1",
                    "DIR TROCA \"..\""})
                   .failed);
  EXPECT_TRUE(fs::exists(C("Nova/x.txt")));
  // The failure message names the folder as written, and "&" turns the failure off.
  EXPECT_TRUE(Fails("DIR REMOVE \"nova\""));  // not empty
  EXPECT_EQ(Screen(), "Erro no processamento do diret\xF3rio nova");
  EXPECT_FALSE(Fails("DIR REMOVE \"nova\" &"));
  // Once its file is removed the folder can go, and the command words are accepted in lower case.
  EXPECT_FALSE(Run({"REMOVE \"nova\\x.txt\"", "dir remove \"nova\""}).failed);
  EXPECT_FALSE(fs::exists(C("Nova")));
  // The bad forms are no subcommand, an unknown subcommand, a missing name and an extra operand.
  for (const char* line : {"DIR", "DIR APAGA \"x\"", "DIR CRIA", "DIR CRIA \"a\" \"b\""}) {
    EXPECT_TRUE(Fails(line)) << line;
  }
}

}  // namespace
