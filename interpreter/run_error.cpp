// The reasons of failed runs, in the words a user of the program understands.
#include "interpreter/run_error.hpp"

#include <cerrno>

namespace interpreter {

// Some errors share one text, such as EACCES and EPERM, EMFILE and ENFILE, and EBUSY and ETXTBSY.
// Any other value is reported by its number.
std::string ReasonOfError(int error) {
  switch (error) {
    case ENOSPC:
      return "disco cheio";
    case EDQUOT:
      return "cota de disco esgotada";
    case EROFS:
      return "somente leitura";
    case EACCES:
    case EPERM:
      return "acesso negado";
    case ENOENT:
      return "arquivo n\xE3o encontrado";
    case ENOTDIR:
      return "pasta n\xE3o encontrada";
    case EISDIR:
      return "\xE9 uma pasta";
    case EEXIST:
      return "o arquivo j\xE1 existe";
    case EMFILE:
    case ENFILE:
      return "arquivos abertos demais";
    case EFBIG:
      return "arquivo grande demais";
    case ENAMETOOLONG:
      return "nome longo demais";
    case EBUSY:
    case ETXTBSY:
      return "arquivo em uso";
    case EIO:
      return "erro de leitura ou grava\xE7\xE3o no disco";
    case EMSGSIZE:
      return "linha longa demais";
    default:
      return "erro do sistema n\xFAmero " + std::to_string(error);
  }
}

// ABRE on dados.txt with ENOENT gives "ABRE dados.txt: arquivo não encontrado". An empty file name
// leaves out the file part, and an error of 0 leaves out the reason. Each call replaces the
// previous failure_reason.
void NoteFailure(State& state, std::string_view command, std::string_view file, int error) {
  std::string reason(command);
  if (!file.empty()) reason.append(" ").append(file);
  if (error != 0) reason.append(": ").append(ReasonOfError(error));
  state.failure_reason = std::move(reason);
}

}  // namespace interpreter
