// The setup installs the Portuguese engine's data files into c:\telmar\brevotts\ and keeps the
// ones a user edited.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "build_paths.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace {

TEST(SetupBrevoData, InstallsTheDataFilesAndKeepsAUsersEdits) {
  test_support::TempHome home;
  const std::string command = std::string(ORAVEN_SOURCE_DIR) + "/tools/setup-drive.sh build";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Each of the five data files must come out byte for byte equal to its copy under data/brevo in
  // the source tree, and the streamed name tells which one differed.
  for (const char* name : {"portug.nrl", "portug.exc", "portug.abr", "portug.pro", "portug.dfn"}) {
    EXPECT_EQ(testing_support::ReadFile(home.Path(std::string("c/telmar/brevotts/") + name)),
              testing_support::ReadFile(std::string(ORAVEN_SOURCE_DIR) + "/data/brevo/" + name))
        << name;
  }
  // This stands in for a user's edit to one installed file, and the second run must leave it byte
  // for byte, so rerunning the setup cannot restore the shipped copy.
  home.Write("c/telmar/brevotts/portug.abr", "Sr=seu\r\n");
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing_support::ReadFile(home.Path("c/telmar/brevotts/portug.abr")), "Sr=seu\r\n");
}

}  // namespace
