// IMAGEM: a BMP or JPEG picture shown over the console's text, or the picture removed.
#pragma once

#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

bool Imagem(interpreter::State& state, std::string_view args);

interpreter::CommandFamily PictureCommands();

}  // namespace commands
