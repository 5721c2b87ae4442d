// Fixture of the command tests: a fresh interpreter, a fresh console on the headless display
// (its screen shows the messages) and a temporary home whose drive C is the current folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "commands/byte_buffer.hpp"
#include "commands/file_commands.hpp"
#include "console/console.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace command_test {

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
    state_ = &testing_support::FreshState();
    commands::ResetByteBuffer();
    commands::EndSearch();
    home_ = std::make_unique<test_support::TempHome>();
    ASSERT_EQ(chdir(home_->Path("c").c_str()), 0);
  }
  void TearDown() override {
    testing_support::FreshState();  // closes the channels before their files go
    commands::ResetByteBuffer();
    home_.reset();
  }

  interpreter::Outcome Run(std::initializer_list<std::string_view> lines) {
    return testing_support::RunLines(*state_, lines);
  }
  // Runs one line; true when it failed.
  bool Fails(std::string_view line) { return Run({line}).failed; }

  std::string Var(std::string_view name) { return testing_support::Var(*state_, name); }
  void SetVar(std::string_view name, std::string_view value) {
    testing_support::SetVar(*state_, name, value);
  }

  // Host path of a name in drive C, which is also the current folder.
  std::string C(const std::string& name) const { return home_->Path("c/" + name); }
  void WriteC(const std::string& name, const std::string& bytes) const {
    home_->Write("c/" + name, bytes);
  }
  std::string ReadC(const std::string& name) const { return testing_support::ReadFile(C(name)); }

  // The console's rows, without trailing blanks, up to the last row written.
  std::string Screen() const {
    std::string screen;
    for (int row = 1; row <= console::kRows; ++row) {
      std::string text = console::RowText(row);
      text.erase(text.find_last_not_of(' ') + 1);
      screen += text + "\n";
    }
    screen.erase(screen.find_last_not_of('\n') + 1);
    return screen;
  }

  interpreter::State* state_ = nullptr;
  std::unique_ptr<test_support::TempHome> home_;
};

}  // namespace command_test
