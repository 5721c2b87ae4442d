// The one picture drawn over the console's text: a BMP file with a 40-byte information
// header, shown at a window pixel position and drawn again after every repaint.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/display/display.hpp"

namespace console {

// Decodes a BMP image: false for a missing file, a header that is not 40 bytes long, an
// unsupported depth (1, 4, 8, 16, 24 and 32 bits are read) or pixel data cut short.
std::optional<platform::Picture> DecodeBmp(std::string_view bytes);

// A 24-bit bottom-up BMP file image (40-byte header) of the picture.
std::string EncodeBmp(const platform::Picture& picture);

// Decodes the JPEG file `jpeg_file` and writes it as a 24-bit BMP file `bmp_file` (script
// paths), replacing that file; false when the JPEG cannot be read or decoded or the BMP not
// written, and then no `bmp_file` is left.
bool ConvertJpegToBmp(std::string_view jpeg_file, std::string_view bmp_file);

// Loads a BMP file (script path); on success it replaces any earlier picture, placed at
// (0, 0) but not yet shown. On failure the earlier picture stays.
bool LoadPicture(std::string_view file_name);
// Shows the picture with its top-left corner at window pixel (x, y); nothing without one.
void PlacePicture(int x, int y);
// Deletes the picture and repaints the window.
void RemovePicture();
bool HasPicture();

}  // namespace console
