// The network commands: INTERNET, CONECTA, ATIVASSL, SERVE, OBSERVA, IP and TRAZDAREDE.
// Connections live on the channels "#0".."#9" beside files, so LE, ESCREVE, CHECA and FECHA
// work on them as on a file.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

bool Internet(interpreter::State& state, std::string_view args);
bool Conecta(interpreter::State& state, std::string_view args);
bool AtivaSsl(interpreter::State& state, std::string_view args);
bool Serve(interpreter::State& state, std::string_view args);
bool Observa(interpreter::State& state, std::string_view args);
bool Ip(interpreter::State& state, std::string_view args);
bool TrazDaRede(interpreter::State& state, std::string_view args);

// Whether CONECTA connects with TLS: set by CONECTA SSL, cleared when a connection channel is
// closed.
bool TlsChoice();

interpreter::CommandFamily NetworkCommands();

}  // namespace commands
