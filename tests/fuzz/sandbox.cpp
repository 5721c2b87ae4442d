// The fuzz targets' interpreter: the safe command table, the confined temporary drive and the
// fixture every input starts from.
#include "tests/fuzz/sandbox.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "commands/arithmetic_commands.hpp"
#include "commands/byte_buffer.hpp"
#include "commands/encoding_commands.hpp"
#include "commands/file_channels.hpp"
#include "commands/file_commands.hpp"
#include "commands/list_commands.hpp"
#include "commands/program_commands.hpp"
#include "commands/text_commands.hpp"
#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "interpreter/assignment.hpp"
#include "interpreter/command_table.hpp"
#include "interpreter/control_flow.hpp"
#include "interpreter/decoded_line.hpp"
#include "interpreter/read_commands.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_loop.hpp"
#include "interpreter/screen_commands.hpp"
#include "interpreter/speech_commands.hpp"
#include "interpreter/write_commands.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "platform/files/path_mapper.hpp"
#include "tests/support/fresh_console.hpp"

namespace fuzz {
namespace {

namespace fs = std::filesystem;
using interpreter::CommandEntry;
using interpreter::CommandFamily;
using interpreter::State;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz sandbox: %s\n", what);
  std::abort();
}

// LE reads only from channels here: the console forms wait for keys.
bool ReadChannelOnly(State& state, std::string_view args) {
  args = interpreter::Trim(args);
  return !args.empty() && args[0] == '#' && interpreter::Le(state, args);
}

// The keywords of `family` named in `keywords`, each of which must be there, so a renamed
// keyword is noticed here instead of silently leaving the fuzzer.
void Pick(CommandFamily family, std::initializer_list<std::string_view> keywords,
          std::vector<CommandEntry>& into) {
  for (std::string_view keyword : keywords) {
    bool found = false;
    for (const CommandEntry& entry : family) {
      if (entry.keyword != keyword) continue;
      into.push_back(entry);
      found = true;
    }
    if (!found) Fail("a picked keyword is missing from its family");
  }
}

// The command table of the fuzz runs, built from an explicit list of what is safe: a family
// added to the programs reaches the fuzzer only once it is judged safe and named here. Left
// out: starting programs (EXECUTA...), the network, the menu, pictures, the desktop and the
// environment's devices (SINTCONFIG starts speech engines, SENSOR opens the parallel port),
// sound (BIPA, MENSAGEM and the sound family), and every wait for time or keys (ESPERA, the
// console forms of LE).
void InstallSafeCommands() {
  static std::vector<CommandEntry> picked;
  picked.clear();
  Pick(interpreter::SpeechCommands(), {"FALA", "SOLETRA", "FALAHORA"}, picked);
  Pick(interpreter::ScreenCommands(), {"TELA", "COR", "FUNDO", "TITULO", "T\xCDTULO"}, picked);
  picked.push_back({"LE", ReadChannelOnly});
  picked.push_back({"L\xCA", ReadChannelOnly});
  // CMD runs a statement it is given through this same table: nothing outside it.
  Pick(commands::ProgramCommands(), {"CMD"}, picked);
  const CommandFamily families[] = {
      interpreter::RunLoopCommands(),
      interpreter::AssignmentCommands(),
      interpreter::ControlFlowCommands(),
      interpreter::WriteCommands(),
      commands::ArithmeticCommands(),
      commands::TextCommands(),
      commands::EncodingCommands(),
      commands::FileChannelCommands(),
      commands::FileCommands(),
      commands::ByteBufferCommands(),
      commands::ListCommands(),
      picked,
  };
  interpreter::InstallCommandFamilies(families);
}

constexpr std::string_view kStoredLines[] = {
    "@inicio",    "SEJA a 1",    "SE a = 1",     "SEN\xC3O",   "FIM SE", "ENQUANTO a < 1",
    "FIM ENQUANTO", "REPETE $i 3", "FIM REPETE", "CHAMA @fim", "@fim",   "RETORNA",
};

struct Sandbox {
  fs::path root;
  fs::path drive;
  fs::path start = fs::current_path();

  Sandbox() {
    // In memory where the host has it: the drive is rebuilt before every input.
    std::error_code shm_error;
    const fs::path base =
        fs::is_directory("/dev/shm", shm_error) && access("/dev/shm", W_OK) == 0
            ? fs::path("/dev/shm")
            : fs::temp_directory_path();
    std::string pattern = (base / "oraven-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("no temporary folder");
    root = fs::canonical(pattern);
    drive = root / "c";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      unsetenv((std::string("ORAVEN_") + letter).c_str());
    }
    for (const char* seam : {"ORAVEN_KEYS", "ORAVEN_SPEECH_LOG", "ORAVEN_SCREEN_DUMP"}) {
      unsetenv(seam);
    }
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("ORAVEN_C", drive.c_str(), 1);
    setenv("ORAVEN_DISPLAY", "headless", 1);
    setenv("ORAVEN_AUDIO", "null", 1);
    platform::ConfinePaths(root.string());
    InstallSafeCommands();
    // Speech is heard by nobody here: its pauses would only slow the fuzzer down.
    console::SkipSpeechPauses();
    std::atexit([] {
      std::error_code error;
      fs::remove_all(Instance().root, error);
    });
  }

  static Sandbox& Instance() {
    static Sandbox sandbox;
    return sandbox;
  }

  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream(drive / name, std::ios::binary).write(bytes.data(),
                                                        static_cast<std::streamsize>(bytes.size()));
  }

  void RebuildDrive() const {
    std::error_code error;
    if (chdir(root.c_str()) != 0) Fail("no temporary folder");
    fs::remove_all(drive, error);
    fs::create_directories(drive / "pasta", error);
    Write("lista.txt", "um\r\ndois\r\ntr\xEAs\r\n");
    Write("base64.txt", "YWJj\r\nZGVm\r\n");
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    Write("Dados.bin", bytes);
    Write("pasta/Item.TXT", "item\r\n");
    if (chdir(drive.c_str()) != 0) Fail("no drive C");
  }
};

}  // namespace

interpreter::State& FreshSandbox(Drive drive) {
  const Sandbox& sandbox = Sandbox::Instance();
  if (drive == Drive::kRebuild) sandbox.RebuildDrive();
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  commands::ResetByteBuffer();
  commands::EndSearch();
  State& state = interpreter::Interpreter();
  interpreter::ResetState(state);
  state.seed = 1;
  state.debug = false;
  state.params = {"-d=c:\\pasta", "lista.txt"};
  int number = 0;
  for (std::string_view line : kStoredLines) interpreter::StoreLine(state, line, ++number);
  interpreter::IndexLabels(state);
  state.current_line = 1;
  const struct {
    std::string_view name;
    std::string_view value;
  } variables[] = {{"A", "5"},
                   {"B", "texto com espa\xE7os"},
                   {"N", "-12"},
                   {"$NOME", "c:\\lista.txt"},
                   {"$LISTA", "um|dois|tr\xEAs|"},
                   {"$VAZIO", ""}};
  for (const auto& v : variables) {
    const int slot = v.name[0] == '$' ? interpreter::NamedSlot(state, v.name.substr(1))
                                      : static_cast<int>(v.name[0]);
    state.Variable(slot) = interpreter::Text(v.value);
  }
  state.lists[0].name = "canais";
  state.lists[0].items = {interpreter::Text("Globo"), interpreter::Text("Band"),
                          interpreter::Text("10")};
  return state;
}

void LeaveSandbox() {
  if (chdir(Sandbox::Instance().start.c_str()) != 0) Fail("the starting folder is gone");
}

int FixtureLines() { return static_cast<int>(std::size(kStoredLines)); }

bool RunStored(State& state, std::string_view line) {
  const int number = state.line_count + 1;
  interpreter::StoreLine(state, line, number);
  interpreter::IndexLabels(state);
  state.decoded.clear();
  state.decoded.resize(static_cast<size_t>(state.line_count));
  state.current_line = number;
  state.run_failure = false;
  const bool done = interpreter::ExecuteStoredLine(state, number);
  state.decoded.clear();
  return done;
}

void CheckInvariants(const State& state) {
  if (state.return_depth < 0 || state.return_depth > interpreter::kReturnStackDepth) {
    Fail("return stack out of bounds");
  }
  if (state.variable_names.size() > static_cast<size_t>(interpreter::kNamedVariables)) {
    Fail("more named variables than slots");
  }
  if (state.current_line < 0 || state.current_line > state.line_count + 1) {
    Fail("current line outside the store");
  }
  for (const auto& name : state.variable_names) {
    if (name.empty()) Fail("an empty variable name");
  }
}

}  // namespace fuzz
