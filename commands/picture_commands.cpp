// IMAGEM over the console's picture overlay. A JPEG is first written as a BMP file at the
// fixed path c:\$$$.bmp, which is removed again however the command ends.
#include "commands/picture_commands.hpp"

#include <cstdint>

#include "console/picture.hpp"
#include "interpreter/readers.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

constexpr std::string_view kConvertedPicture = "c:\\$$$.bmp";

bool EndsWithFolded(std::string_view text, std::string_view upper_suffix) {
  return text.size() >= upper_suffix.size() &&
         interpreter::EqualsFolded(text.substr(text.size() - upper_suffix.size()), upper_suffix);
}

bool IsJpegName(std::string_view name) {
  return EndsWithFolded(name, ".JPG") || EndsWithFolded(name, ".JPEG");
}

bool FileExists(std::string_view script_path) {
  return platform::IsRegularFile(platform::MapPath(script_path));
}

void RemoveConverted() {
  (void)platform::RemoveFile(platform::MapPath(kConvertedPicture));  // often there is none
}

// Loads and places the picture; false when it cannot be shown.
bool Show(std::string_view file, int x, int y) {
  if (IsJpegName(file) && FileExists(file)) {
    const bool converted = console::ConvertJpegToBmp(file, kConvertedPicture);
    const bool loaded = converted && console::LoadPicture(kConvertedPicture);
    RemoveConverted();
    if (loaded) console::PlacePicture(x, y);
    return loaded;
  }
  if (!console::LoadPicture(file)) return false;
  console::PlacePicture(x, y);
  return true;
}

}  // namespace

bool Imagem(State& state, std::string_view args) {
  args = interpreter::Trim(args);
  if (args.empty()) {
    console::RemovePicture();
    return true;
  }
  const bool no_fail = interpreter::TakeTrailingAmpersand(args);
  Text file;
  int32_t x = 0, y = 0;
  if (!interpreter::TakeOperand(state, args, file)) return false;
  if (!args.empty() && (!interpreter::TakeIntegerOperand(state, args, x) ||
                        !interpreter::TakeIntegerOperand(state, args, y) || !args.empty())) {
    return false;
  }
  console::RemovePicture();
  const std::string_view name = interpreter::Trim(file.view());
  if (name.empty()) return true;
  return Show(name, x, y) || no_fail;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kPictureCommands[] = {
    {"IMAGEM", Imagem},
};

interpreter::CommandFamily PictureCommands() {
  return kPictureCommands;
}

}  // namespace commands
