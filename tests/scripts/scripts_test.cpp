// Runs every script of tests/scripts through rotalino and compares the screen it leaves and
// what it said with NAME.screen and NAME.speech. NAME.keys, when present, is typed;
// NAME.args holds the command-line parameters, one per line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "build_paths.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(ORAVEN_SOURCE_DIR) / "tests" / "scripts";

std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kScripts)) {
    if (entry.path().extension() == ".rot") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Optional(const std::string& name, const char* extension) {
  const fs::path file = kScripts / (name + extension);
  return fs::exists(file) ? testing_support::ReadFile(file) : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Script : public testing::TestWithParam<std::string> {};

TEST_P(Script, LeavesTheExpectedScreenAndSpeech) {
  const std::string& name = GetParam();
  const auto run = testing_support::RunRotalino((kScripts / (name + ".rot")).string(),
                                                Optional(name, ".keys"), {},
                                                Lines(Optional(name, ".args")));
  // A run that ends in a run error exits 1, so a shell sees the failure.
  const std::string speech = Optional(name, ".speech");
  const bool run_error = speech.find("T Erro de execu\xC3\xA7\xC3\xA3o na linha") != std::string::npos;
  EXPECT_EQ(run.exit_code, run_error ? 1 : 0) << run.stderr_text;
  EXPECT_EQ(run.screen, Optional(name, ".screen"));
  EXPECT_EQ(run.speech, speech);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Script, testing::ValuesIn(ScriptNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
