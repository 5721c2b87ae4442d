// JPEG pictures decoded into RGB rows (libjpeg-turbo), for the console's picture overlay.
#pragma once

#include <string_view>

#include "platform/display/display.hpp"
#include "platform/result.hpp"

namespace platform {

// Decodes a whole JPEG file image; grey and CMYK pictures come out as RGB too. A damaged or
// truncated file is an error, never a partial picture.
Result<Picture> DecodeJpeg(std::string_view bytes);

}  // namespace platform
