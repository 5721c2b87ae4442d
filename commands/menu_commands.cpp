// MENU CRIA / ADICIONA / EXECUTA / TERMINA over the console's selection menu. A sub-command on
// a menu that was never created (or already ended) fails the line.
#include "commands/menu_commands.hpp"

#include <cstdint>

#include "console/key_codes.hpp"
#include "console/menu.hpp"
#include "interpreter/read_commands.hpp"
#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

// Where EXECUTA starts when its number variable holds no integer; CRIA sets it to 1.
int menu_start = 1;

bool Create(State& state, std::string_view args) {
  int32_t left, top, right, bottom;
  if (!interpreter::TakeIntegerOperand(state, args, left) ||
      !interpreter::TakeIntegerOperand(state, args, top) ||
      !interpreter::TakeIntegerOperand(state, args, right) ||
      !interpreter::TakeIntegerOperand(state, args, bottom)) {
    return false;
  }
  console::MenuCreate(left, top, right, bottom);
  menu_start = 1;
  return args.empty();
}

bool Add(State& state, std::string_view args) {
  Text item;
  if (!console::MenuExists() || !interpreter::TakeOperand(state, args, item)) return false;
  console::MenuAdd(item.view());
  return args.empty();
}

bool End(std::string_view args) {
  if (!console::MenuExists()) return false;
  console::MenuErase();
  console::MenuFree();
  return args.empty();
}

// Runs the menu until a plain key or a function key ends it; the side arrows and the other
// extended keys that end a run start it again at the start item.
console::MenuOutcome RunUntilChosen(const Text& number) {
  for (;;) {
    int32_t start;
    if (interpreter::ParseIntegerText(interpreter::Trim(number.view()), start)) {
      menu_start = start <= 0 ? 1 : start;
    }
    const console::MenuOutcome outcome = console::MenuRun(menu_start, console::SpeakFirst::kYes);
    if (outcome.key != 0 ||
        (outcome.extended >= console::kF1 && outcome.extended <= console::kF12)) {
      return outcome;
    }
  }
}

bool Execute(State& state, std::string_view args) {
  int number, key, text;
  if (!interpreter::TakeTarget(state, args, number) || !interpreter::TakeTarget(state, args, key) ||
      !interpreter::TakeTarget(state, args, text) || !console::MenuExists()) {
    return false;
  }
  const console::MenuOutcome outcome = RunUntilChosen(state.Variable(number));
  state.Variable(number) = Text(interpreter::Decimal(outcome.item));
  state.Variable(key) = Text(
      interpreter::KeyCodeText(outcome.key, outcome.extended, 0, interpreter::KeyFlags::kWithout));
  state.Variable(text) = Text(console::MenuItem(outcome.item).text);
  return args.empty();
}

}  // namespace

bool Menu(State& state, std::string_view args) {
  args = interpreter::Trim(args);
  if (interpreter::TakeKeyword(args, "CRIA")) return Create(state, args);
  if (interpreter::TakeKeyword(args, "ADICIONA")) return Add(state, args);
  if (interpreter::TakeKeyword(args, "EXECUTA")) return Execute(state, args);
  if (interpreter::TakeKeyword(args, "TERMINA")) return End(args);
  return false;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kMenuCommands[] = {
    {"MENU", Menu},
};

interpreter::CommandFamily MenuCommands() {
  return kMenuCommands;
}

}  // namespace commands
