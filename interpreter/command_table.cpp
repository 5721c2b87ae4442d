// The command table: every keyword of the language and its handler. A keyword whose command
// is not built answers as an unknown word. Lookup is by exact equality with the folded word,
// so the order here does not matter.
#include <unordered_map>

#include "commands/arithmetic_commands.hpp"
#include "commands/byte_buffer.hpp"
#include "commands/encoding_commands.hpp"
#include "commands/file_channels.hpp"
#include "commands/file_commands.hpp"
#include "commands/text_commands.hpp"
#include "interpreter/assignment.hpp"
#include "interpreter/console_commands.hpp"
#include "interpreter/control_flow.hpp"
#include "interpreter/read_commands.hpp"
#include "interpreter/run_loop.hpp"
#include "interpreter/speech_commands.hpp"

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
    {"SOMA", commands::Soma},
    {"SUBTRAI", commands::Subtrai},
    {"MULTIPLICA", commands::Multiplica},
    {"DIVIDE", commands::Divide},
    {"CONCATENA", commands::Concatena},
    {"COPIA", commands::Copia},
    {"DELETA", commands::Deleta},
    {"SUBSTITUI", commands::Substitui},
    {"UTF8PARAANSI", commands::Utf8ParaAnsi},
    {"ANSIPARAUTF8", commands::AnsiParaUtf8},
    {"CODBASE64", commands::CodBase64},
    {"DECODBASE64", commands::DecodBase64},
    {"ADQUOTED", commands::AdQuoted},
    {"REMOVEQUOTED", commands::RemoveQuoted},
    {"HTTP", commands::Http},
    {"CODARQBASE64", commands::CodArqBase64},
    {"DECODARQBASE64", commands::DecodArqBase64},
    {"ABRE", commands::Abre},
    {"FECHA", commands::Fecha},
    {"CHECA", commands::Checa},
    {"REMOVE", commands::Remove},
    {"RENOMEIA", commands::Renomeia},
    {"REPLICA", commands::Replica},
    {"BUSCA", commands::Busca},
    {"TAMARQ", commands::TamArq},
    {"HTAMARQ", commands::HTamArq},
    {"DIR", commands::Dir},
    {"CRIABIN", commands::CriaBin},
    {"ESCREVEBYTE", commands::EscreveByte},
    {"LEBYTE", commands::LeByte},
    {"GRAVABYTES", commands::GravaBytes},
    {"LIMPABYTES", commands::LimpaBytes},
    {"FECHABIN", commands::FechaBin},
    {"FALA", Fala},
    {"SOLETRA", Soletra},
    {"FALAHORA", FalaHora},
    {"TELA", Tela},
    {"COR", Cor},
    {"FUNDO", Fundo},
    {"TITULO", Titulo},
    {"T\xCDTULO", Titulo},
    {"BIPA", Bipa},
    {"MENSAGEM", Mensagem},
    {"ESPERA", Espera},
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
