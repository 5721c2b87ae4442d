// Helpers shared by the tests: a fresh interpreter, running script lines in process, temporary
// folders, and running the rotalino program on a script file.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/run_loop.hpp"
#include "interpreter/state.hpp"

namespace testing_support {

// The process's interpreter state, reset, with the console on the headless display.
interpreter::State& FreshState();

// Value of a variable ("A", "$nome") in `state`.
std::string Var(interpreter::State& state, std::string_view name);
void SetVar(interpreter::State& state, std::string_view name, std::string_view value);

// Stores the lines (UTF-8 in the test source, converted) and runs them.
interpreter::Outcome RunLines(interpreter::State& state,
                              std::initializer_list<std::string_view> lines);

// Windows-1252 from a UTF-8 literal, and back.
std::string W(std::string_view utf8);
std::string U(std::string_view cp1252);

// A temporary folder removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string Write(const std::string& name, std::string_view contents) const;

 private:
  std::filesystem::path path_;
};

// What a run of the rotalino program left behind.
struct ProgramRun {
  int exit_code = -1;
  std::string screen;  // the screen dump, trailing empty rows removed
  std::string speech;  // the speech log
  std::string files;   // every file the run left in drive C: path, size and contents
  std::string stderr_text;
};

// Runs rotalino on `script` with the given keys file contents and extra environment
// ("NAME=value"), in a temporary home of its own. A non-empty `oraven_ini` (Windows-1252,
// CR LF lines as a user's file has them) becomes the settings file of that home.
ProgramRun RunRotalino(const std::string& script_path, const std::string& keys = "",
                       const std::vector<std::string>& environment = {},
                       const std::vector<std::string>& args = {},
                       const std::string& oraven_ini = "");

std::string ReadFile(const std::filesystem::path& path);

// Makes the voice data the build generated reachable in `drive_c` where the settings default
// to (telmar/som/letras, telmar/som/difones, telvi/som), so a program started there speaks.
void InstallVoiceData(const std::filesystem::path& drive_c);

}  // namespace testing_support
