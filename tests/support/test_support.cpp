// Helpers shared by the tests.
#include "tests/support/test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "build_paths.hpp"
#include "commands/command_families.hpp"
#include "console/console_setup.hpp"
#include "interpreter/readers.hpp"
#include "platform/text/codepage.hpp"

namespace testing_support {

namespace {
// Every test runs against a console connected as the programs' entry connects it, whether or
// not it starts from a fresh console of its own (fresh_console.hpp).
const bool kConsoleConnected = (console::ConnectConsole(), true);
}  // namespace

// Every call returns the one process-wide interpreter, so whatever an earlier test stored there is
// gone only because of ResetState; seed, debug and plain_reading are set after the reset, so they
// hold whatever ResetState restores.
interpreter::State& FreshState() {
  // The last argument 1 overwrites any display the caller's environment chose, while the audio
  // setting below uses 0 and keeps a value already set.
  setenv("ORAVEN_DISPLAY", "headless", 1);
  setenv("ORAVEN_AUDIO", "null", 0);  // in-process sound stays silent unless a test asks
  commands::InstallAllCommands();
  interpreter::State& state = interpreter::Interpreter();
  interpreter::ResetState(state);
  state.seed = 0;
  state.debug = false;
  state.plain_reading = false;
  return state;
}

namespace {
// For "$nome" (a '$' and at least one more character) the slot is looked up by the upper-cased
// name without the '$'; any other name uses its first character upper-cased, so "a" and "A" are
// the same slot and a lone "$" takes the '$' itself. The name must not be empty.
int SlotOf(interpreter::State& state, std::string_view name) {
  if (name.size() > 1 && name[0] == '$') {
    return interpreter::NamedSlot(state, interpreter::UpperText(name.substr(1)));
  }
  return interpreter::UpperChar(name[0]);
}
}  // namespace

std::string Var(interpreter::State& state, std::string_view name) {
  return state.Variable(SlotOf(state, name)).str();
}

// The value is stored as given, without the W conversion that RunLines applies to program lines.
void SetVar(interpreter::State& state, std::string_view name, std::string_view value) {
  state.Variable(SlotOf(state, name)) = interpreter::Text(value);
}

interpreter::Outcome RunLines(interpreter::State& state,
                              std::initializer_list<std::string_view> lines) {
  // Lines get the numbers 1, 2, 3... in the order they are listed, so a test writes them without
  // numbers.
  int number = 0;
  for (auto line : lines) interpreter::StoreLine(state, W(line), ++number);
  return interpreter::RunProgram(state);
}

std::string W(std::string_view utf8) {
  return platform::Utf8ToCp1252(utf8);
}
std::string U(std::string_view cp1252) {
  return platform::Cp1252ToUtf8(cp1252);
}

TempDir::TempDir() {
  std::random_device random;
  // The process id plus a random number keeps folders apart across test processes running side by
  // side and across several TempDirs in one process.
  path_ = std::filesystem::temp_directory_path() /
          ("oraven-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
  // Without an error_code this throws when the folder can't be made, so a test never runs with a
  // missing folder.
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are ignored so that a destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

// `name` may hold subfolders, which are made first; the bytes are written as they are, and the
// full path is returned for use in commands or arguments.
std::string TempDir::Write(const std::string& name, std::string_view contents) const {
  const auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << contents;
  return file.string();
}

void InstallVoiceData(const std::filesystem::path& drive_c) {
  namespace fs = std::filesystem;
  const fs::path voice = ORAVEN_VOICE_DIR;
  const std::pair<const char*, const char*> links[] = {{"letras", "telmar/som/letras"},
                                                       {"difones", "telmar/som/difones"},
                                                       {"telvi-som", "telvi/som"}};
  std::error_code ignored;
  for (const auto& [from, to] : links) {
    // For "telmar/som/letras" this makes drive_c/telmar/som, so that the link can be created
    // inside it; a link that already exists fails quietly and is left as it is.
    fs::create_directories((drive_c / to).parent_path(), ignored);
    fs::create_directory_symlink(voice / from, drive_c / to, ignored);
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  // A file that can't be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

// All trailing LFs go and exactly one comes back: "A\nB\n\n\n" becomes "A\nB\n", and text of only
// LFs becomes "". CRs are kept.
std::string TrimTrailingEmptyLines(std::string text) {
  while (!text.empty() && (text.back() == '\n')) text.pop_back();
  return text.empty() ? text : text + "\n";
}

}  // namespace

namespace {

// Files under `root` in name order, each with its size and contents.
std::string DriveListing(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // Directory symlinks, such as the voice data links, are not followed, and an error ends the walk
  // with what was found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && !it->is_symlink()) files.push_back(it->path());
  }
  // Sorting gives the same listing for the same files whatever order the file system returns them
  // in.
  std::sort(files.begin(), files.end());
  std::string listing;
  for (const auto& file : files) {
    const std::string contents = ReadFile(file);
    // Each entry is its relative path, its size, then its contents: "a/b.txt 3\nabc\n".
    listing += file.lexically_relative(root).string() + " " + std::to_string(contents.size()) +
               "\n" + contents + "\n";
  }
  return listing;
}

}  // namespace

ProgramRun RunRotalino(const std::string& script_path, const std::string& keys,
                       const std::vector<std::string>& environment,
                       const std::vector<std::string>& args, const std::string& oraven_ini) {
  TempDir home;
  // This lands where XDG_CONFIG_HOME below points.
  if (!oraven_ini.empty()) home.Write("config/oraven/Oraven.ini", oraven_ini);
  const std::string keys_file = home.Write("keys.txt", keys);
  const auto screen_file = home.path() / "screen.txt";
  const auto speech_file = home.path() / "speech.txt";
  const auto stderr_file = home.path() / "stderr.txt";
  // The child gets only these variables, the sanitizer options and the caller's extras, so the
  // tester's own environment can't change a run.
  std::vector<std::string> env = {
      "HOME=" + home.path().string(),
      "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
      "XDG_DATA_HOME=" + (home.path() / "data").string(),
      "ORAVEN_C=" + (home.path() / "c").string(),
      "ORAVEN_DISPLAY=headless",
      "ORAVEN_AUDIO=null",
      "ORAVEN_KEYS=" + keys_file,
      "ORAVEN_SCREEN_DUMP=" + screen_file.string(),
      "ORAVEN_SPEECH_LOG=" + speech_file.string(),
      "PATH=/usr/bin:/bin",
  };
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  }
  // A caller's variable replaces the default of the same name: with both present the child
  // would read whichever comes first.
  for (const std::string& extra : environment) {
    // The name keeps its '=', so "ORAVEN_AUDIO=sdl" removes the default "ORAVEN_AUDIO=null" but
    // not a variable whose name only begins the same way.
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(extra);
  }
  InstallVoiceData(home.path() / "c");
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv = {const_cast<char*>(ORAVEN_ROTALINO),
                               const_cast<char*>(script_path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // 126 marks a failed setup and 127 a failed exec, so a test can tell these from the program's
    // own exit codes.
    if (chdir(home.path().c_str()) != 0) _exit(126);
    if (!freopen(stderr_file.c_str(), "w", stderr)) _exit(126);
    if (!freopen("/dev/null", "r", stdin)) _exit(126);
    execve(ORAVEN_ROTALINO, argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ProgramRun run;
  // A run ended by a signal reports 128 plus its number, so a segmentation fault (signal 11) gives
  // 139.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // A file the run never wrote reads as an empty string.
  run.screen = TrimTrailingEmptyLines(ReadFile(screen_file));
  run.speech = ReadFile(speech_file);
  run.files = DriveListing(home.path() / "c");
  run.stderr_text = ReadFile(stderr_file);
  return run;
}

}  // namespace testing_support
