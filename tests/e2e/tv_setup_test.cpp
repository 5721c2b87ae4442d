// The setup's layout of drive C for the TV programs, and telvi's own default settings file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "build_paths.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TvDrive;

int RunSetup(const test_support::TempHome& home) {
  const std::string command = std::string(ORAVEN_SOURCE_DIR) + "/tools/setup-drive.sh " +
                              fs::path(ORAVEN_VOICE_DIR).parent_path().string() +
                              " >/dev/null 2>&1";
  return WEXITSTATUS(std::system(command.c_str()));
}

// The setup makes the folders telvi writes into and a settings file with the five settings;
// a second setup keeps the user's own telvi.cfg.
TEST(TvSetup, LaysOutFoldersAndKeepsTheUsersSettings) {
  test_support::TempHome home;
  ASSERT_EQ(RunSetup(home), 0);
  for (const char* folder : {"c/telvi/listas", "c/telvi/downloads", "c/telvi/som"}) {
    EXPECT_TRUE(fs::is_directory(home.Path(folder))) << folder;
  }
  const std::string settings = ReadFile(home.Path("c/telvi/telvi.cfg"));
  for (const char* key : {"LSTURL=", "PLAYER=", "UPAUTO=", "PORGRUPO=", "RIPDIR="}) {
    EXPECT_TRUE(settings.starts_with(key) ||
                settings.find(std::string("\r\n") + key) != std::string::npos)
        << key;
  }
  home.Write("c/telvi/telvi.cfg", "PLAYER=Meu player@mpv\r\n");
  ASSERT_EQ(RunSetup(home), 0);
  EXPECT_EQ(ReadFile(home.Path("c/telvi/telvi.cfg")), "PLAYER=Meu player@mpv\r\n");
}

// telvi started without telvi.cfg speaks at once, shows the main menu and writes the same
// default file as the setup, so that the settings menu can always open.
TEST(TvSetup, FirstStartWritesTheSetupsDefaultSettings) {
  TvDrive drive;
  const auto run = drive.RunTelvi({"Esc", "s"});
  testing_support::ExpectSaidInOrder(
      run.speech, {"Telvi - versão 8.1", "Menu principal.", "Escolha sua opção:"});
  ASSERT_TRUE(drive.Exists("telvi/telvi.cfg"));

  test_support::TempHome home;
  ASSERT_EQ(RunSetup(home), 0);
  EXPECT_EQ(drive.Read("telvi/telvi.cfg"), ReadFile(home.Path("c/telvi/telvi.cfg")));
}

}  // namespace
