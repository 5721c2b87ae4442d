// The command table: every keyword of the language and its handler. A keyword whose command
// is not built answers as an unknown word. Lookup is by exact equality with the folded word,
// so the order here does not matter.
#include <unordered_map>

#include "interpreter/assignment.hpp"
#include "interpreter/console_commands.hpp"
#include "interpreter/control_flow.hpp"
#include "interpreter/read_commands.hpp"
#include "interpreter/run_loop.hpp"

namespace interpreter {
namespace {

struct Entry {
  std::string_view keyword;
  Handler handler;
};

constexpr Entry kCommands[] = {
    {"DEBUG", Debug},
    {"SEJA", Seja},
    {"RANDOMIZA", Randomiza},
    {"DESVIA", Desvia},
    {"SE", Se},
    {"SENAO", Senao},
    {"SEN\xC3O", Senao},
    {"ENQUANTO", Enquanto},
    {"REPETE", Repete},
    {"FIM", Fim},
    {"TERMINA", Termina},
    {"CHAMA", Chama},
    {"RETORNA", Retorna},
    {"ESCREVE", Escreve},
    {"LE", Le},
    {"L\xCA", Le},
};

}  // namespace

Handler FindCommand(std::string_view folded_word) {
  static const auto table = [] {
    std::unordered_map<std::string_view, Handler> map;
    for (const auto& e : kCommands) map.emplace(e.keyword, e.handler);
    return map;
  }();
  const auto found = table.find(folded_word);
  return found == table.end() ? nullptr : found->second;
}

}  // namespace interpreter
