// JPEG decoding over libjpeg-turbo. The library reports fatal errors through error_exit, which
// must not return: it jumps back to the setjmp of Decode, whose frame owns nothing that needs
// a destructor, so the jump skips only the library's own C frames.
#include "platform/jpeg/jpeg_decoder.hpp"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Sides larger than this cannot be written into the BMP fields the overlay reads.
constexpr JDIMENSION kLargestSide = 65535;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnFatalError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a corrupt stretch the library would paper over) count as damage as well: a
// picture with grey blocks is not the picture the script named.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0) OnFatalError(info);
}

// Adobe writes CMYK inverted; each pixel becomes RGB by the usual multiplication.
void CmykRowToRgb(const uint8_t* cmyk, JDIMENSION width, uint8_t* rgb) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const int k = cmyk[3];
    rgb[0] = static_cast<uint8_t>(cmyk[0] * k / 255);
    rgb[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
    rgb[2] = static_cast<uint8_t>(cmyk[2] * k / 255);
  }
}

// Fills `picture`; false with `errors.message` set when the data is not a whole JPEG image.
// `row` and `picture` live in the caller so that nothing here needs unwinding.
bool Decode(jpeg_decompress_struct& info, ErrorManager& errors, std::string_view bytes,
            std::vector<uint8_t>& row, Picture& picture) {
  if (setjmp(errors.jump) != 0) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width > kLargestSide || info.output_height > kLargestSide) {
    std::snprintf(errors.message, sizeof errors.message, "picture too large");
    return false;
  }
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  picture.rgb.resize(stride * info.output_height);
  row.resize(static_cast<size_t>(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    uint8_t* target = &picture.rgb[stride * info.output_scanline];
    JSAMPROW line = cmyk ? row.data() : target;
    jpeg_read_scanlines(&info, &line, 1);
    if (cmyk) CmykRowToRgb(row.data(), info.output_width, target);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

Result<Picture> DecodeJpeg(std::string_view bytes) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnFatalError;
  errors.base.emit_message = OnMessage;
  std::vector<uint8_t> row;
  Picture picture;
  const bool decoded = Decode(info, errors, bytes, row, picture);
  jpeg_destroy_decompress(&info);
  if (!decoded) return Error::WithCode(0, std::string("JPEG: ") + errors.message);
  return picture;
}

}  // namespace platform
