// tlvrip on its own: started as telvi starts it, with missing parameters, and against lists
// whose names try to leave the series folder. Downloads come from a local HTTP server.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/local_http_server.hpp"
#include "tests/e2e/tv_drive.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::ExpectSaidInOrder;
using testing_support::LocalHttpServer;
using testing_support::TvDrive;
namespace fs = std::filesystem;

struct SilentStart {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const SilentStart& start, std::ostream* out) { *out << start.name; }

class TlvripSilentStart : public testing::TestWithParam<SilentStart> {};

// Without a folder, a list or a list path the program ends at once without a word: not even
// the closing "Fim do script".
TEST_P(TlvripSilentStart, EndsWithoutSpeaking) {
  TvDrive drive;
  const auto run = drive.RunTlvrip(GetParam().args);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(testing_support::SpokenTexts(run.speech).empty()) << run.speech.front();
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, TlvripSilentStart,
    testing::Values(SilentStart{"none", {}}, SilentStart{"no_list", {"-", "-d=c:\\telvi"}},
                    SilentStart{"no_folder", {"-", "-l=c:\\telvi\\x.txt"}},
                    SilentStart{"empty_list_path", {"-", "-d=c:\\telvi", "-l="}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
