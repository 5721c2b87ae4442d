// Sounds voicegen makes without a voice: the touch tones and the short chimes of the scripts.
#pragma once

#include <string>
#include <string_view>

#include "tools/voicegen/signal.hpp"

namespace voicegen {

constexpr int kOutputRate = 11025;

// The touch tone of a key "0" to "9", "#" or "X" (for "*"); empty for any other key.
Signal TouchTone(char key);

// The chime of a script sound by name (carregando, carregou, entrou, saiu, repor, baixar,
// baixou); empty for an unknown name.
Signal Chime(std::string_view name);

}  // namespace voicegen
