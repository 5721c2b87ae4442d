// Tests of the settings file: where it is found, the shared and raw reads, the "@" shorthands
// and the registry stand-in.
#include "console/settings.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "platform/files/path_mapper.hpp"
#include "platform/text/codepage.hpp"
#include "tests/support/temp_home.hpp"

namespace console {
namespace {

using test_support::TempHome;

// The per-user folder is config/oraven and the Windows directory c/windows, both present
// and both empty; the legacy flag starts set, as at program start.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.MakeFolder("config/oraven");
    home_.MakeFolder("c/windows");
    SetLegacyFallback(true);
  }
  // The fallback flag outlives each test, so it is set again here in case a test cleared it.
  void TearDown() override { SetLegacyFallback(true); }

  void UserIni(const std::string& content) { home_.Write("config/oraven/Oraven.ini", content); }
  void WindowsIni(const std::string& content) { home_.Write("c/windows/Oraven.ini", content); }
  std::string UserFolder() const { return home_.Path("config/oraven"); }
  std::string WindowsFolder() const { return home_.Path("c/windows"); }
  // Expanded values hold Windows-1252 text, so the host's UTF-8 program folder is converted before
  // it is compared.
  static std::string ProgramFolder() {
    return platform::Utf8ToCp1252(platform::ProgramFolderHost());
  }

  TempHome home_;
};

// The steps run in order. With no file anywhere the per-user folder is the answer. A file only in
// the Windows directory moves the folder there. Once the per-user folder also has the file (here
// with an upper-case name), it wins again.
TEST_F(SettingsTest, FolderIsThePerUserOneUnlessOnlyTheWindowsDirectoryHasTheFile) {
  EXPECT_EQ(SettingsFolder(), UserFolder());  // no file anywhere
  WindowsIni("[A]\nK=windows\n");
  EXPECT_EQ(SettingsFolder(), WindowsFolder());
  home_.Write("config/oraven/ORAVEN.INI", "[A]\nK=user\n");  // found without case
  EXPECT_EQ(SettingsFolder(), UserFolder());
  EXPECT_EQ(SettingsFilePath(), UserFolder() + "/ORAVEN.INI");
  EXPECT_EQ(ReadSetting("A", "K"), "user");
  EXPECT_EQ(ReadRawSetting("A", "K", ""), "user");
}

// Only an upper-case "WINDOWS" folder with a mixed-case file name remains. The lookup must match
// both without case, yet it returns the folder as spelled on disk. Sections and keys of shared
// reads also ignore case.
TEST_F(SettingsTest, FileOnlyInTheWindowsDirectoryServesSharedAndRawReads) {
  home_.MakeFolder("c/WINDOWS");
  std::filesystem::remove(WindowsFolder());
  home_.Write("c/WINDOWS/oraven.INI", "[VIDEO]\nFONTE=Courier\n[ROTALINO]\nDIRDEFAULT=c:\\s\n");
  EXPECT_EQ(SettingsFolder(), home_.Path("c/WINDOWS"));
  EXPECT_EQ(ReadRawSetting("VIDEO", "FONTE", "Lucida Console"), "Courier");
  EXPECT_EQ(ReadSetting("rotalino", "dirdefault"), "c:\\s");
}

// The fallback fills both an empty value (SAPI=) and a missing key (DIRLETRAS), but a value
// present in the per-user file (VELOCIDADE=4) beats the Windows directory's 2.
TEST_F(SettingsTest, LegacyFallbackReadsTheWindowsDirectoryFileForMissingOrEmptyValues) {
  UserIni("[TRADUTOR]\nSAPI=\nVELOCIDADE=4\n");
  WindowsIni("[TRADUTOR]\nSAPI=S\nVELOCIDADE=2\nDIRLETRAS=c:\\l\n");
  EXPECT_EQ(ReadSetting("TRADUTOR", "SAPI"), "S");
  EXPECT_EQ(ReadSetting("TRADUTOR", "DIRLETRAS"), "c:\\l");
  EXPECT_EQ(ReadSetting("TRADUTOR", "VELOCIDADE"), "4");
  EXPECT_EQ(ReadRawSetting("TRADUTOR", "DIRLETRAS", "raw"), "raw");  // raw reads never fall back
  SetLegacyFallback(false);
  EXPECT_FALSE(LegacyFallback());
  EXPECT_EQ(ReadSetting("TRADUTOR", "SAPI"), "");
  EXPECT_EQ(ReadSetting("TRADUTOR", "DIRLETRAS"), "");
}

// The file is rewritten between reads, so the second result proves each read goes back to the
// file.
TEST_F(SettingsTest, ReadsAreNeverCachedAndSectionsIgnoreCase) {
  UserIni("[TRADUTOR]\nVELOCIDADE=3\n");
  EXPECT_EQ(ReadSetting("tradutor", "velocidade"), ReadSetting("TRADUTOR", "VELOCIDADE"));
  UserIni("[TRADUTOR]\nVELOCIDADE=5\n");
  EXPECT_EQ(ReadSetting("Tradutor", "VELOCIDADE"), "5");
}

// A raw read with a buffer of n returns at most n - 1 characters: 79 with the default buffer, 9
// with 10. AT is 253 x's plus "@\y", which is 256 characters.
TEST_F(SettingsTest, SharedReadsCutAt254BeforeExpansionAndRawReadsAtTheirBuffer) {
  UserIni("[A]\nK=" + std::string(300, 'x') + "\nAT=" + std::string(253, 'x') + "@\\y\n");
  EXPECT_EQ(ReadSetting("A", "K"), std::string(254, 'x'));
  EXPECT_EQ(ReadRawSetting("A", "K", ""), std::string(79, 'x'));
  EXPECT_EQ(ReadRawSetting("A", "K", "", 10), std::string(9, 'x'));
  // The cut left "...x@", which is no shorthand; a cut after expansion would lose the path.
  EXPECT_EQ(ReadSetting("A", "AT"), std::string(253, 'x') + "@");
}

struct AtCase {
  const char* value;
  const char* pgmoraven;  // nullptr: key absent
  // In `expected`, S stands for the settings folder and P for the program folder.
  const char* expected;
};

// Every upper-case S or P in a pattern is replaced, so the literal text in the cases avoids those
// letters.
std::string Fill(std::string_view pattern, const std::string& settings,
                 const std::string& program) {
  std::string out;
  for (char c : pattern) out += c == 'S' ? settings : c == 'P' ? program : std::string(1, c);
  return out;
}

// "@@\" takes the settings folder. "@\" takes PGMORAVEN when it is set and does not start with
// "@", and the program folder otherwise. A lone "@" is the program folder, and an "@" anywhere
// else stays as written. Raw reads return the text unexpanded.
TEST_F(SettingsTest, AtShorthandsExpandPassByPass) {
  const AtCase cases[] = {
      {"@", nullptr, "P"},
      {"@", "c:\\pgm", "P"},  // the whole "@" is always the program folder
      {"@@\\som", nullptr, "S\\som"},
      {"@\\som", nullptr, "P\\som"},
      {"@\\som", "c:\\pgm", "c:\\pgm\\som"},
      {"@\\som", "@x", "P\\som"},  // PGMORAVEN starting with "@" is not used
      {"@\\a;@@\\b", "c:\\pgm", "c:\\pgm\\a;S\\b"},
      {"x:\\@\\a\\@\\b", "c:\\pgm", "x:\\c:\\pgm\\a\\c:\\pgm\\b"},
      // One "@@\" and one "@\" per pass: the second "@@\" loses a single "@" to PGMORAVEN.
      {"@@\\a;@@\\b", "c:\\pgm", "S\\a;@c:\\pgm\\b"},
      {"a@b", nullptr, "a@b"},
      {"x@", nullptr, "x@"},
      {"@@", nullptr, "@@"},
      {"mail@host/x", nullptr, "mail@host/x"},
  };
  // Each case rewrites the file, so PGMORAVEN is absent unless the case sets it.
  for (const AtCase& c : cases) {
    std::string ini = "[ORAVEN]\n";
    if (c.pgmoraven != nullptr) ini += std::string("PGMORAVEN=") + c.pgmoraven + "\n";
    UserIni(ini + "[X]\nV=" + c.value + "\n");
    EXPECT_EQ(ReadSetting("X", "V"), Fill(c.expected, UserFolder(), ProgramFolder())) << c.value;
    EXPECT_EQ(ReadRawSetting("X", "V", ""), c.value);
  }
}

// "@" inside PGMORAVEN expands to the program folder, never to PGMORAVEN. For example, "@\@\sub"
// first becomes "P\P\sub", and "@\dados" then becomes "P\P\sub\dados".
TEST_F(SettingsTest, AtInPgmOravenMeansTheProgramFolderSoNoReadLoops) {
  const AtCase cases[] = {
      {"@\\dados", "@\\sub", "P\\sub\\dados"},
      {"@\\dados", "@\\@\\sub", "P\\P\\sub\\dados"},
      {"@\\dados", "@@\\pgm", "S\\pgm\\dados"},
      // A folder ending in "@" forms no new "@\" with the backslash after it.
      {"@\\dados", "c:\\p@", "c:\\p@\\dados"},
      {"@\\a@\\b", "c:\\p@", "c:\\p@\\ac:\\p@\\b"},
      {"@@\\a", "c:\\p@", "S\\a"},
  };
  for (const AtCase& c : cases) {
    UserIni(std::string("[ORAVEN]\nPGMORAVEN=") + c.pgmoraven + "\n[X]\nV=" + c.value + "\n");
    EXPECT_EQ(ReadSetting("X", "V"), Fill(c.expected, UserFolder(), ProgramFolder())) << c.value;
  }
  // Reading PGMORAVEN itself also returns it expanded.
  UserIni("[ORAVEN]\nPGMORAVEN=@\\sub\n");
  EXPECT_EQ(ReadSetting("oraven", "pgmoraven"), ProgramFolder() + "\\sub");
}

// The settings folder lies below XDG_CONFIG_HOME, whose name has non-ASCII letters. The value
// comes back with those letters as single Windows-1252 bytes, with the folder joined by "/" and
// the shorthand's "\som" after it.
TEST_F(SettingsTest, HostFoldersEnterValuesAsWindows1252Text) {
  home_.Set("XDG_CONFIG_HOME", home_.Path("configura\xC3\xA7\xC3\xA3o"));
  home_.Write("configura\xC3\xA7\xC3\xA3o/oraven/Oraven.ini", "[X]\nV=@@\\som\n");
  EXPECT_EQ(ReadSetting("X", "V"), home_.Path("configura\xE7\xE3o/oraven\\som"));
}

// Without any file, shared reads give "", raw reads give their default, and registry reads give no
// value.
TEST_F(SettingsTest, NoSettingsFileReadsEverythingAsEmptyOrItsDefault) {
  EXPECT_EQ(ReadSetting("ORAVEN", "LEGADO"), "");
  EXPECT_EQ(ReadRawSetting("VIDEO", "CORLETRA", "15"), "15");
  EXPECT_EQ(ReadRegistryText("HKEY_CURRENT_USER", "Software\\X\\AppData"), std::nullopt);
}

// Each section names a root and key path. The last part of the asked path is the value name, and
// an empty name (trailing backslash) reads the "@" entry. Root and name compare without case. An
// empty value is "", distinct from an absent one, and a path under the wrong root or of the wrong
// length finds nothing.
TEST_F(SettingsTest, RegistryTextComesFromRegistryIniInThePerUserFolder) {
  home_.Write("config/oraven/Registry.INI",
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
              "Shell Folders]\nAppData=C:\\Users\\ana\\AppData\\Roaming\nEmpty=\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\BR4]\n@=c:\\mbrola\\br4\n");
  WindowsIni("[A]\nK=1\n");  // the settings file elsewhere does not move the registry
  const std::string_view shell =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
  EXPECT_EQ(ReadRegistryText("HKEY_CURRENT_USER", std::string(shell) + "AppData"),
            "C:\\Users\\ana\\AppData\\Roaming");
  EXPECT_EQ(ReadRegistryText("hkey_current_user", std::string(shell) + "APPDATA"),
            "C:\\Users\\ana\\AppData\\Roaming");
  EXPECT_EQ(ReadRegistryText("HKEY_CURRENT_USER", std::string(shell) + "Empty"), "");
  EXPECT_EQ(ReadRegistryText("HKEY_CURRENT_USER", std::string(shell) + "Missing"), std::nullopt);
  EXPECT_EQ(ReadRegistryText("HKEY_LOCAL_MACHINE", "SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\"),
            "c:\\mbrola\\br4");  // the key's default value
  EXPECT_EQ(ReadRegistryText("HKEY_CURRENT_USER", "AppData"), std::nullopt);
  EXPECT_EQ(ReadRegistryText("HKEY_LOCAL_MACHINE", std::string(shell) + "AppData"), std::nullopt);
}

// Leading blanks are skipped, and a sign must touch the digits. Reading stops at the first
// non-digit. No digits gives the fallback, and out-of-range numbers saturate at INT_MAX or
// INT_MIN.
TEST(SettingNumberTest, ReadsLeadingWholeNumbers) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"42", 42},
      {"  42", 42},
      {"\t7", 7},
      {"250ms", 250},
      {"12 34", 12},
      {"-5", -5},
      {"+8", 8},
      {"", -1},
      {"   ", -1},
      {"abc", -1},
      {"-", -1},
      {"- 5", -1},
      {"x12", -1},
      {"0", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingNumber(c.text, -1), c.expected) << c.text;
  // Without a given fallback, text with no number reads as 0.
  EXPECT_EQ(SettingNumber("abc"), 0);
}

}  // namespace
}  // namespace console
