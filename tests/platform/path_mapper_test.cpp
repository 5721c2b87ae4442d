// Tests of the path mapper: drive folders, case-blind lookup, "." and "..", and the way back.
#include "platform/files/path_mapper.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_home.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempHome;

// Drive C holds TELVI/Lista.tlv, Música (UTF-8 on the host) and windows; drive D is set but
// has no folder yet.
class PathMapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.Set("ORAVEN_D", home_.Path("d"));
    home_.Write("c/TELVI/Lista.tlv", "");
    home_.MakeFolder("c/M\xC3\xBAsica");
    home_.MakeFolder("c/windows");
  }
  std::string C(const std::string& relative) const { return home_.Path("c/" + relative); }

  TempHome home_;
};

TEST_F(PathMapperTest, DriveFolderComesFromItsVariableOrTheDataFolder) {
  home_.Set("ORAVEN_E", home_.Path("e") + "//");
  EXPECT_EQ(DriveFolder('e'), home_.Path("e"));
  EXPECT_EQ(DriveFolder('E'), home_.Path("e"));
  EXPECT_EQ(DriveFolder('f'), home_.Path("data/oraven/f"));
  EXPECT_EQ(DriveFolder('F'), home_.Path("data/oraven/f"));
  home_.Set("XDG_DATA_HOME", "relative/data");  // ignored: not an absolute path
  EXPECT_EQ(DriveFolder('f'), home_.Path("home/.local/share/oraven/f"));
  home_.Unset("XDG_DATA_HOME");
  EXPECT_EQ(DriveFolder('f'), home_.Path("home/.local/share/oraven/f"));
}

struct MapCase {
  const char* script;  // Windows-1252
  const char* host;    // under drive C's folder, UTF-8
};

TEST_F(PathMapperTest, DrivePathsMatchNamesWithoutCase) {
  const MapCase cases[] = {
      {"c:\\TELVI\\Lista.tlv", "TELVI/Lista.tlv"},
      {"c:\\telvi\\lista.tlv", "TELVI/Lista.tlv"},
      {"C:/Telvi/LISTA.TLV", "TELVI/Lista.tlv"},
      {"c:\\telvi\\nova.tlv", "TELVI/nova.tlv"},       // new file, existing folder's own name
      {"c:\\Nova\\Pasta\\x.txt", "Nova/Pasta/x.txt"},  // nothing matches: kept as given
      {"c:telvi", "TELVI"},                            // no separator after the colon
      {"c:\\telvi\\", "TELVI"},
      {"c:\\M\xDASICA", "M\xC3\xBAsica"},  // "Ú" of Windows-1252 matches "ú" on the host
      {"c:\\m\xFAsica", "M\xC3\xBAsica"},
      {"c:\\.\\telvi\\.\\lista.tlv", "TELVI/Lista.tlv"},
      {"c:\\telvi\\..\\WINDOWS", "windows"},
      {"c:\\nada\\..\\telvi", "TELVI"},  // ".." of a missing folder is still lexical
      {"c:\\..\\..\\telvi", "TELVI"},    // ".." stops at the drive's root
      {"c:\\telvi\\\\lista.tlv", "TELVI/Lista.tlv"},
  };
  for (const MapCase& c : cases) {
    EXPECT_EQ(MapPath(c.script), C(c.host)) << c.script;
  }
  EXPECT_EQ(MapPath("c:"), home_.Path("c"));
  EXPECT_EQ(MapPath("c:\\"), home_.Path("c"));
  EXPECT_EQ(MapPath("c:\\.."), home_.Path("c"));
  EXPECT_EQ(MapPath("D:\\Dados\\x"), home_.Path("d/Dados/x"));
  EXPECT_EQ(MapPath(""), "");
}

TEST_F(PathMapperTest, SeveralMatchesPickTheFirstInByteOrderButAnExactNameWins) {
  home_.MakeFolder("c/dup");
  home_.MakeFolder("c/Dup");
  home_.MakeFolder("c/DUP");
  EXPECT_EQ(MapPath("c:\\dUp"), C("DUP"));
  EXPECT_EQ(MapPath("c:\\dup"), C("dup"));
  EXPECT_EQ(MapPath("c:\\Dup"), C("Dup"));
}

// Case-blind matches in a folder are remembered while the folder stays unchanged: every file
// added, removed or renamed there is seen by the next match.
TEST_F(PathMapperTest, CaseBlindMatchesFollowTheFolderAsItChanges) {
  home_.Write("c/grande/Antigo.txt", "");
  // Old enough that its listing is kept, as a folder is that the script did not just change.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(MapPath("c:\\grande\\ANTIGO.TXT"), C("grande/Antigo.txt"));
  EXPECT_EQ(MapPath("c:\\grande\\novo.txt"), C("grande/novo.txt"));  // nothing yet
  const struct {
    const char* change;  // what happens in the folder before the match
    const char* script;
    const char* host;
  } steps[] = {
      {"add Novo.TXT", "c:\\grande\\novo.txt", "grande/Novo.TXT"},
      {"add NOVO.txt", "c:\\grande\\novo.txt", "grande/NOVO.txt"},  // first in byte order
      {"rename Antigo.txt Velho.txt", "c:\\grande\\antigo.txt", "grande/antigo.txt"},
      {"", "c:\\grande\\VELHO.TXT", "grande/Velho.txt"},
      {"remove NOVO.txt", "c:\\grande\\novo.txt", "grande/Novo.TXT"},
  };
  for (const auto& step : steps) {
    const std::string change = step.change;
    const fs::path folder = C("grande");
    if (change.starts_with("add ")) {
      home_.Write("c/grande/" + change.substr(4), "");
    } else if (change.starts_with("rename ")) {
      const size_t space = change.find(' ', 7);
      fs::rename(folder / change.substr(7, space - 7), folder / change.substr(space + 1));
    } else if (change.starts_with("remove ")) {
      fs::remove(folder / change.substr(7));
    }
    EXPECT_EQ(MapPath(step.script), C(step.host)) << change;
    // Again, once the folder has settled and its listing is remembered.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(MapPath(step.script), C(step.host)) << change;
    EXPECT_EQ(MapPath(step.script), C(step.host)) << change;
  }
}

TEST_F(PathMapperTest, LeadingBackslashIsTheDriveOfTheCurrentFolder) {
  home_.MakeFolder("d/sub");
  fs::current_path(home_.Path("d/sub"));
  EXPECT_EQ(MapPath("\\telvi"), home_.Path("d/telvi"));
  EXPECT_EQ(MapPath("\\\\telvi"), home_.Path("d/telvi"));
  fs::current_path(home_.Path("c/TELVI"));
  EXPECT_EQ(MapPath("\\telvi\\lista.tlv"), C("TELVI/Lista.tlv"));
  fs::current_path(home_.root());  // outside every drive: drive C
  EXPECT_EQ(MapPath("\\telvi"), C("TELVI"));
}

TEST_F(PathMapperTest, RelativePathsStartAtTheCurrentFolderAndStopAtItsDriveRoot) {
  fs::current_path(C("TELVI"));
  EXPECT_EQ(MapPath("LISTA.TLV"), C("TELVI/Lista.tlv"));
  EXPECT_EQ(MapPath("..\\Windows"), C("windows"));
  EXPECT_EQ(MapPath("..\\..\\..\\telvi"), C("TELVI"));
  fs::current_path(home_.root());  // outside the drives ".." climbs the host folders
  EXPECT_EQ(MapPath("C\\telvi"), C("TELVI"));
  EXPECT_EQ(MapPath("c\\..\\..\\x"), (fs::path(home_.root()).parent_path() / "x").string());
}

TEST_F(PathMapperTest, HostAbsolutePathsAreUsedAsTheyAreWithCaseBlindLookup) {
  EXPECT_EQ(MapPath(home_.Path("c/TELVI/Lista.tlv")), C("TELVI/Lista.tlv"));
  EXPECT_EQ(MapPath(home_.Path("C/telvi/lista.TLV")), C("TELVI/Lista.tlv"));
  EXPECT_EQ(MapPath(home_.Path("c\\telvi\\nova")), C("TELVI/nova"));
  EXPECT_EQ(MapPath("/"), "/");
}

TEST_F(PathMapperTest, MatchEntryFindsOneNameWithoutCase) {
  EXPECT_EQ(MatchEntry(C("TELVI"), "LISTA.tlv"), C("TELVI/Lista.tlv"));
  EXPECT_EQ(MatchEntry(C("TELVI"), "outra"), C("TELVI/outra"));
  EXPECT_EQ(MatchEntry(home_.Path("nenhuma"), "x"), home_.Path("nenhuma/x"));
}

TEST_F(PathMapperTest, HostPathsInsideADriveBecomeScriptPaths) {
  home_.Set("ORAVEN_N", C("TELVI/nested"));
  home_.MakeFolder("cx");
  const MapCase cases[] = {
      {"c:\\TELVI\\Lista.tlv", "TELVI/Lista.tlv"},
      {"c:\\M\xFAsica\\a b.mp3", "M\xC3\xBAsica/a b.mp3"},
      {"c:\\windows", "windows/"},
      {"c:\\windows", "TELVI/../windows"},
      {"n:\\x", "TELVI/nested/x"},  // the innermost of two nested drives
  };
  for (const MapCase& c : cases) {
    EXPECT_EQ(HostToScriptPath(C(c.host)), c.script) << c.host;
  }
  EXPECT_EQ(HostToScriptPath(home_.Path("c")), "c:\\");
  EXPECT_EQ(HostToScriptPath(home_.Path("d/novo")), "d:\\novo");
  // A sibling whose name only starts like the drive's folder is not on the drive.
  EXPECT_EQ(HostToScriptPath(home_.Path("cx/y")), home_.Path("cx/y"));
  EXPECT_EQ(HostToScriptPath("/etc/passwd"), "/etc/passwd");
  fs::current_path(C("TELVI"));
  EXPECT_EQ(HostToScriptPath("Lista.tlv"), "c:\\TELVI\\Lista.tlv");
}

TEST_F(PathMapperTest, DriveReachedThroughALinkIsRecognisedFromTheResolvedCurrentFolder) {
  home_.MakeFolder("real/telvi");
  fs::create_directory_symlink(home_.Path("real"), home_.Path("link"));
  home_.Set("ORAVEN_C", home_.Path("link"));
  fs::current_path(home_.Path("link/telvi"));  // the process sees .../real/telvi
  EXPECT_EQ(HostToScriptPath(fs::current_path().string()), "c:\\telvi");
  EXPECT_EQ(MapPath("\\x"), home_.Path("real/x"));
}

TEST_F(PathMapperTest, ScriptPathsSurviveTheRoundTrip) {
  for (const char* script : {"c:\\TELVI\\Lista.tlv", "c:\\M\xFAsica", "d:\\novo\\a.txt"}) {
    EXPECT_EQ(HostToScriptPath(MapPath(script)), script);
  }
}

TEST_F(PathMapperTest, EnvironmentFoldersFollowTheXdgVariables) {
  EXPECT_EQ(SettingsFolderHost(), home_.Path("config/oraven"));
  home_.Unset("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFolderHost(), home_.Path("home/.config/oraven"));
  EXPECT_EQ(WindowsFolderHost(), C("windows"));
  fs::remove(C("windows"));
  home_.MakeFolder("c/Windows");
  EXPECT_EQ(WindowsFolderHost(), C("Windows"));
}

}  // namespace
}  // namespace platform
