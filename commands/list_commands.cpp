// LISTA [name] CRIA / APAGA / TAMANHO / ITEM / ADICIONA / DELETA / PROCURA over the interpreter's
// 20 named lists. Names are the exact text between the brackets; the first free slot is used.
#include "commands/list_commands.hpp"

#include <algorithm>
#include <cstdint>

#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"

namespace commands {
namespace {

using interpreter::NamedList;
using interpreter::State;
using interpreter::Text;

NamedList* Find(State& state, std::string_view name) {
  // FindList answers a const pointer; the state is writable here, so the list may be changed.
  return const_cast<NamedList*>(state.FindList(name));
}

// Extra text after CRIA fails the line. The first slot with an empty name is taken, and its items
// are cleared so it starts empty.
bool Create(State& state, std::string_view name, std::string_view rest) {
  if (!rest.empty()) return false;
  if (Find(state, name) != nullptr) {
    console::WriteLineAndSpeak("A lista especificada j\xE1 existe");
    return false;
  }
  const auto free = std::find_if(state.lists.begin(), state.lists.end(),
                                 [](const NamedList& list) { return list.name.empty(); });
  if (free == state.lists.end()) {
    console::WriteLineAndSpeak("Muitas listas no programa (m\xE1ximo 20)");
    return false;
  }
  free->name = std::string(name);
  free->items.clear();
  return true;
}

bool Discard(State& state, std::string_view name, std::string_view rest) {
  NamedList* list = Find(state, name);
  if (!rest.empty() || list == nullptr) return false;
  *list = NamedList();
  return true;
}

bool Size(State& state, NamedList* list, std::string_view rest) {
  int slot;
  if (list == nullptr || !interpreter::TakeTarget(state, rest, slot)) return false;
  // The count is stored in the target variable as decimal text.
  state.Variable(slot) = Text(interpreter::Decimal(static_cast<int64_t>(list->items.size())));
  return true;
}

bool Item(State& state, NamedList* list, std::string_view rest) {
  int32_t index;
  int slot;
  if (list == nullptr || !interpreter::TakeIntegerOperand(state, rest, index) ||
      !interpreter::TakeTarget(state, rest, slot)) {
    return false;
  }
  // Indexes count from 0. For example, with 3 items, 3 fails and the variable is left unchanged.
  if (index < 0 || static_cast<size_t>(index) >= list->items.size()) return false;
  state.Variable(slot) = Text(list->items[static_cast<size_t>(index)]);
  return true;
}

bool Append(State& state, NamedList* list, std::string_view rest) {
  Text text;
  if (list == nullptr || !interpreter::TakeOperand(state, rest, text)) return false;
  // Duplicates are appended as well.
  list->items.push_back(text.view());
  return true;
}

// var := the number (from 0) of the first item equal to text, case and all; -1 when none.
// The index makes a membership test cost the same however long the list grows.
bool Search(State& state, NamedList* list, std::string_view rest) {
  Text text;
  int slot;
  if (list == nullptr || !interpreter::TakeOperand(state, rest, text) ||
      !interpreter::TakeTarget(state, rest, slot)) {
    return false;
  }
  state.Variable(slot) = Text::Number(list->items.Find(text.view()));
  return true;
}

// Unlike PROCURA, this compares without case, through LocaleUpper, and deletes only the first
// match. LocaleUpper keeps the length, so the size test skips most items before any upper-casing.
bool Remove(State& state, NamedList* list, std::string_view rest) {
  Text text;
  if (list == nullptr || !interpreter::TakeOperand(state, rest, text)) return false;
  const std::string key = LocaleUpper(text.view());
  for (size_t i = 0; i < list->items.size(); ++i) {
    const std::string_view item = list->items[i];
    if (item.size() == key.size() && LocaleUpper(item) == key) {
      list->items.erase(i);
      return true;
    }
  }
  return false;
}

}  // namespace

// Works byte for byte on Windows-1252. a..z and 0xE0..0xFE except 0xF7 lose 0x20; 0x9A, 0x9C and
// 0x9E lose 0x10; 0xFF becomes 0x9F. For example, 0xE9 gives 0xC9 and 0x9A gives 0x8A.
std::string LocaleUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    const auto byte = static_cast<uint8_t>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
      c = static_cast<char>(byte - 0x20);
    } else if (byte == 0x9A || byte == 0x9C || byte == 0x9E) {
      c = static_cast<char>(byte - 0x10);
    } else if (byte == 0xFF) {
      c = static_cast<char>(0x9F);
    }
  }
  return upper;
}

bool Lista(State& state, std::string_view args) {
  std::string_view name;
  if (!interpreter::TakeListName(args, name)) return false;
  args = interpreter::Trim(args);
  // CRIA and APAGA come before the lookup because they do their own check of whether the name
  // exists.
  if (interpreter::TakeKeyword(args, "CRIA")) return Create(state, name, args);
  if (interpreter::TakeKeyword(args, "APAGA")) return Discard(state, name, args);
  // A name that is not found gives nullptr, which makes every sub-command below fail.
  NamedList* list = Find(state, name);
  if (interpreter::TakeKeyword(args, "TAMANHO")) return Size(state, list, args);
  if (interpreter::TakeKeyword(args, "ITEM")) return Item(state, list, args);
  if (interpreter::TakeKeyword(args, "ADICIONA")) return Append(state, list, args);
  if (interpreter::TakeKeyword(args, "DELETA")) return Remove(state, list, args);
  if (interpreter::TakeKeyword(args, "PROCURA")) return Search(state, list, args);
  // An unknown sub-command fails the line.
  return false;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kListCommands[] = {
    {"LISTA", Lista},
};

interpreter::CommandFamily ListCommands() {
  return kListCommands;
}

}  // namespace commands
