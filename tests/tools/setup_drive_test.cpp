// The setup's default settings file: written once, in the settings folder, as the environment
// reads it; a file the user already has is never touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "build_paths.hpp"
#include "console/settings.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace {

using test_support::TempHome;

// Runs the setup script with "build" as its argument and hands back std::system's status, which is
// 0 only when the script exits with 0.
int RunSetup() {
  const std::string command = std::string(ORAVEN_SOURCE_DIR) + "/tools/setup-drive.sh build";
  return std::system(command.c_str());
}

TEST(SetupDriveTest, WritesTheDefaultSettingsFile) {
  TempHome home;
  ASSERT_EQ(RunSetup(), 0);
  // The expected bytes pin the file exactly: CRLF line endings, backslashed Windows paths, three
  // sections and a blank line between them.
  EXPECT_EQ(testing_support::ReadFile(home.Path("config/oraven/Oraven.ini")),
            "[TRADUTOR]\r\nSAPI=S\r\ndirLetras=c:\\telmar\\som\\letras\r\n"
            "DIRLETRAS=c:\\telmar\\som\\letras\r\nDIRDIFONES=c:\\telmar\\som\\difones\r\n\r\n"
            "[SERVFALA]\r\nTIPOSAPI=5\r\nVOZ=1\r\n\r\n[BREVOTTS]\r\nLEITURA=NATURAL\r\n");
  // Reading the values back through console::ReadRawSetting shows the file landed where the
  // settings code looks, and the lowercased section and key in the next check show that the lookup
  // ignores case.
  EXPECT_EQ(console::ReadRawSetting("SERVFALA", "TIPOSAPI", ""), "5");
  EXPECT_EQ(console::ReadRawSetting("servfala", "voz", ""), "1");
  EXPECT_EQ(console::ReadRawSetting("TRADUTOR", "DIRDIFONES", ""), "c:\\telmar\\som\\difones");
}

TEST(SetupDriveTest, LeavesTheUsersFileAlone) {
  // These are three spellings of the same file name. Whatever spelling the user's file has, the
  // setup must see it as already present and add no second file, which the count of regular files
  // checks.
  const struct { const char* name; } cases[] = {{"Oraven.ini"}, {"ORAVEN.INI"}, {"oraven.ini"}};
  for (const auto& c : cases) {
    TempHome home;
    const std::string mine = "[SERVFALA]\r\nTIPOSAPI=54\r\n";
    home.Write(std::string("config/oraven/") + c.name, mine);
    ASSERT_EQ(RunSetup(), 0);
    // A second run shows that rerunning the setup changes nothing either.
    ASSERT_EQ(RunSetup(), 0);
    EXPECT_EQ(testing_support::ReadFile(home.Path(std::string("config/oraven/") + c.name)), mine);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.Path("config/oraven"))) {
      // The bool adds 0 or 1, so only regular files are counted, not folders or other entries.
      files += entry.is_regular_file();
    }
    EXPECT_EQ(files, 1) << c.name;
  }
}

TEST(SetupDriveTest, LinksTheEnvironmentsProgramsWithoutReplacingAUsersFile) {
  namespace fs = std::filesystem;
  TempHome home;
  home.Write("c/telvi/mplayer/mplayer.exe", "o meu player");
  ASSERT_EQ(RunSetup(), 0);
  ASSERT_EQ(RunSetup(), 0);
  EXPECT_TRUE(fs::is_symlink(home.Path("c/telvi/wget.exe")));
  // The link must resolve to the same file as /usr/bin/wget, not just be any link.
  EXPECT_EQ(fs::canonical(home.Path("c/telvi/wget.exe")), fs::canonical("/usr/bin/wget"));
  EXPECT_EQ(testing_support::ReadFile(home.Path("c/telvi/mplayer/mplayer.exe")), "o meu player");
  // The downloader's link is made before the downloader is built.
  ASSERT_TRUE(fs::is_symlink(home.Path("c/telvi/tlvrip")));
  // The tlvrip link must be absolute (its text starts with '/') and name a file called tlvrip;
  // nothing here needs its target to exist yet.
  const std::string target = fs::read_symlink(home.Path("c/telvi/tlvrip"));
  EXPECT_EQ(target.front(), '/');
  EXPECT_EQ(fs::path(target).filename(), "tlvrip");

}

// The default player is the mpv launcher with its key file, installed on a fresh drive, put in
// place of the bare link to mpv that earlier setups made, and never written over (or through)
// what the user put there.
TEST(SetupDriveTest, InstallsThePlayerLauncherWhereNothingOfTheUsersIs) {
  namespace fs = std::filesystem;
  // On every case where the launcher is ours, the installed player must equal this script byte for
  // byte.
  const std::string launcher =
      testing_support::ReadFile(std::string(ORAVEN_SOURCE_DIR) + "/tools/player/telvi-player.sh");
  const std::string player = "c/telvi/mplayer/mplayer.exe";
  // Each case has a name for the trace, a step run on the fresh home before the setup, and whether
  // the launcher should be installed afterwards.
  const struct {
    const char* name;
    void (*before)(const TempHome&);
    bool ours_after;
  } cases[] = {
      {"fresh", [](const TempHome&) {}, true},
      {"old_link_to_mpv",
       [](const TempHome& home) {
         fs::create_directories(home.Path("c/telvi/mplayer"));
         // This stands in for the bare link an earlier setup made, which must be replaced by a
         // real file rather than written through.
         fs::create_symlink("/usr/bin/mpv", home.Path("c/telvi/mplayer/mplayer.exe"));
       },
       true},
      {"users_file", [](const TempHome& home) { home.Write("c/telvi/mplayer/mplayer.exe", "o meu"); },
       false},
      {"users_link",
       [](const TempHome& home) {
         home.Write("meu-player", "o meu");
         fs::create_directories(home.Path("c/telvi/mplayer"));
         // This is a link to a file of the user's own. Reading through it after the setup still
         // gives "o meu" only if the setup neither replaced the link nor wrote through it.
         fs::create_symlink(home.Path("meu-player"), home.Path("c/telvi/mplayer/mplayer.exe"));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    c.before(home);
    ASSERT_EQ(RunSetup(), 0);
    ASSERT_EQ(RunSetup(), 0);
    const fs::path installed = home.Path(player);
    if (c.ours_after) {
      EXPECT_FALSE(fs::is_symlink(installed));
      EXPECT_EQ(testing_support::ReadFile(installed), launcher);
      // The launcher has to be executable by its owner to be run as the player.
      EXPECT_NE(fs::status(installed).permissions() & fs::perms::owner_exec, fs::perms::none);
      EXPECT_NE(testing_support::ReadFile(home.Path("c/telvi/mplayer/teclas.conf"))
                    .find("ESC quit"),
                std::string::npos);
    } else {
      EXPECT_EQ(testing_support::ReadFile(installed), "o meu");
    }
  }
  // /usr/bin/mpv is the target of the old_link_to_mpv case's link, so copying the launcher through
  // that link would have changed its first bytes.
  EXPECT_NE(testing_support::ReadFile("/usr/bin/mpv").substr(0, 4), "#!/b");  // never written
}

TEST(SetupDriveTest, InstallsTheBrevoLibraryAndItsVoice) {
  namespace fs = std::filesystem;
  TempHome home;
  // This is the folder holding the built library. It is passed single-quoted in place of "build",
  // so a path with spaces stays one argument.
  const fs::path build = fs::path(ORAVEN_MBROLA_LIBRARY).parent_path();
  const std::string command =
      std::string(ORAVEN_SOURCE_DIR) + "/tools/setup-drive.sh '" + build.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The library and the br4 voice are both copied from that build folder into the engine's folder,
  // byte for byte.
  EXPECT_EQ(testing_support::ReadFile(home.Path("c/telmar/brevotts/libmbrola.so")),
            testing_support::ReadFile(ORAVEN_MBROLA_LIBRARY));
  EXPECT_EQ(testing_support::ReadFile(home.Path("c/telmar/brevotts/br4")),
            testing_support::ReadFile((build / "voice/brevotts/br4").string()));
}

}  // namespace
