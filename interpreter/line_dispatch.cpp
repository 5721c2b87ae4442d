// A line's text read as a command: its word found in the command tables and its handler run.
#include "interpreter/line_dispatch.hpp"

#include <array>
#include <exception>

#include "console/console.hpp"
#include "console/speech_front.hpp"

namespace interpreter {

bool IsBlockKeyword(std::string_view word) {
  static constexpr std::array<std::string_view, 5> kBlockWords = {"REPETE", "ENQUANTO", "SENAO",
                                                                  "SEN\xC3O", "FIM"};
  for (auto w : kBlockWords) {
    if (EqualsFolded(word, w)) return true;
  }
  return false;
}

bool ExecuteLine(State& state, std::string_view text, bool one_line) {
  text = Trim(text);
  if (text.empty() || text[0] == '*' || text[0] == '@') return true;
  const size_t space = text.find(' ');
  const std::string_view word = text.substr(0, space);
  const std::string_view args =
      space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  state.command_word.resize(word.size());
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    state.command_word[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  if (one_line && IsBlockKeyword(state.command_word)) return false;
  const bool done = Dispatch(state, state.command_word, args);
  state.run_failure = !done;
  return done;
}

namespace {
int command_nesting = 0;  // levels of CommandNesting entered
}  // namespace

CommandNesting::CommandNesting() : entered_(command_nesting < kMaxCommandNesting) {
  if (entered_) ++command_nesting;
}

CommandNesting::~CommandNesting() {
  if (entered_) --command_nesting;
}

bool ExecuteCommandText(State& state, std::string_view text) {
  // A command that runs a command recurses once per level: bounded, so that a line of nested
  // SEs fails instead of exhausting the stack.
  const CommandNesting level;
  return level.entered() && ExecuteLine(state, text, true);
}

bool Dispatch(State& state, std::string_view word, std::string_view args) {
  args = Trim(args);
  if (state.debug) {
    std::string echo(word);
    echo.push_back(' ');
    echo.append(args);
    console::WriteLineAndSpeak(echo);
  }
  const Handler handler = FindCommandWord(word);
  if (handler == nullptr) {
    console::WriteLineAndSpeak("Comando inv\xE1lido: " + UpperText(word));
    return false;
  }
  return CallHandler(state, handler, args);
}

Handler FindCommandWord(std::string_view word) {
  std::array<char, 24> folded;
  if (word.size() > folded.size()) return nullptr;  // longer than every keyword
  for (size_t i = 0; i < word.size(); ++i) folded[i] = UpperChar(word[i]);
  return FindCommand(std::string_view(folded.data(), word.size()));
}

bool CallHandler(State& state, Handler handler, std::string_view args) {
  // A fault that escapes a command ends the run as a failure of its line, never a crash.
  try {
    return handler(state, args);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace interpreter
