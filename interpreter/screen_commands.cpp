// TELA, COR, FUNDO and TITULO: the console window's screen, colours and title.
#include "interpreter/screen_commands.hpp"

#include "console/console.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

// The operand's text is parsed as it stands, with no trimming.
bool TakeInteger(State& state, std::string_view& args, int32_t& value) {
  Text text;
  return TakeOperand(state, args, text) && ParseIntegerText(text.view(), value);
}

}  // namespace

// The argument is upper-cased. A single letter A to Z stands for that variable, and its value is
// then compared as it is, without upper-casing. "@10,5" moves the cursor to column 10, row 5. Any
// other word fails.
bool Tela(State& state, std::string_view args) {
  if (args.empty()) return false;
  std::string word = UpperText(args);
  if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') {
    word = state.Variable(static_cast<uint8_t>(word[0])).str();
  }
  if (word == "LIMPA") {
    console::ClearScreen();
  } else if (word == "MINIMIZADA") {
    console::SetConsoleWindowState(platform::WindowState::kHidden);
  } else if (word == "NORMAL") {
    console::SetConsoleWindowState(platform::WindowState::kRestored);
  } else {
    if (word.empty() || word[0] != '@') return false;
    const std::string_view place = std::string_view(word).substr(1);
    const size_t comma = place.find(',');
    if (comma == std::string_view::npos) return false;
    int32_t column = 0, row = 0;
    if (!ParseIntegerText(Trim(place.substr(0, comma)), column) ||
        !ParseIntegerText(Trim(place.substr(comma + 1)), row)) {
      return false;
    }
    console::MoveCursor(column, row);
  }
  return true;
}

// Only the low four bits are used, so 17 gives colour 1.
bool Cor(State& state, std::string_view args) {
  int32_t colour = 0;
  if (!TakeInteger(state, args, colour)) return false;
  console::SetTextColour(colour & 15);
  return true;
}

bool Fundo(State& state, std::string_view args) {
  int32_t colour = 0;
  if (!TakeInteger(state, args, colour)) return false;
  console::SetBackColour(colour & 15);
  return true;
}

// Only an empty argument fails. An unreadable operand sets an empty title.
bool Titulo(State& state, std::string_view args) {
  if (args.empty()) return false;
  console::SetWindowTitle(OperandOrEmpty(state, args).view());
  return true;
}

// The keywords of this family.
constexpr CommandEntry kScreenCommands[] = {
    {"TELA", Tela}, {"COR", Cor}, {"FUNDO", Fundo}, {"TITULO", Titulo}, {"T\xCDTULO", Titulo},
};

CommandFamily ScreenCommands() {
  return kScreenCommands;
}

}  // namespace interpreter
