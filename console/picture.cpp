// The picture overlay: BMP decoding with the header rules the scripts' pictures follow, and
// the picture kept for the display.
#include "console/picture.hpp"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/jpeg/jpeg_decoder.hpp"

namespace console {
namespace {

// The single picture of the console with its placed position. It lives as a console part, so every
// call here shares it.
struct Overlay {
  std::optional<platform::Picture> picture;
  int x = 0;
  int y = 0;
};

Overlay& Current() {
  return ConsolePart<Overlay>();
}

// Little-endian read. The top byte is widened before its 24-bit shift so the shift does not run
// into the sign of an int. The caller must have checked that at + 3 lies within b.
uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Filled only by ReadLayout, which checks that every offset here lies within the bytes. ReadPixel
// therefore reads without bounds checks.
struct Layout {
  int width;
  int height;
  bool top_down;
  int bits;
  size_t stride;
  size_t pixels;   // offset of the pixel data
  size_t palette;  // offset of the colour table
  uint32_t palette_size;
};

// One pixel of row `row` (as stored) at column x, as R, G, B.
void ReadPixel(std::string_view b, const Layout& l, size_t row_start, int x, uint8_t* out) {
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(b[at]); };
  uint32_t index = 0;
  switch (l.bits) {
    case 24:
    case 32: {
      // Stored as blue, green, red. At 32 bits the fourth byte of each pixel is skipped.
      const size_t at = row_start + static_cast<size_t>(x) * (l.bits / 8);
      out[0] = byte(at + 2), out[1] = byte(at + 1), out[2] = byte(at);
      return;
    }
    case 16: {  // 5-5-5
      const uint16_t v = Le16(b, row_start + static_cast<size_t>(x) * 2);
      // Each 5-bit channel is scaled to 0–255: 31 gives 255 and 16 gives 131.
      out[0] = static_cast<uint8_t>((v >> 10 & 31) * 255 / 31);
      out[1] = static_cast<uint8_t>((v >> 5 & 31) * 255 / 31);
      out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
      return;
    }
    default: {
      // Palette depths pack pixels from the high bit down. At 4 bits, x = 3 is bit 12, so it reads
      // byte 1 with shift 0, the low nibble. At 1 bit, x = 2 uses shift 5.
      const size_t bit = static_cast<size_t>(x) * l.bits;
      const int shift = 8 - l.bits - static_cast<int>(bit % 8);
      index = byte(row_start + bit / 8) >> shift & ((1u << l.bits) - 1);
    }
  }
  // An index past the declared colour count gives black instead of a read beyond the table.
  if (index >= l.palette_size) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  // Each palette entry is four bytes: blue, green, red, unused.
  const size_t at = l.palette + index * 4;
  out[0] = byte(at + 2), out[1] = byte(at + 1), out[2] = byte(at);
}

std::optional<Layout> ReadLayout(std::string_view b) {
  // 54 bytes is the 14-byte file header plus the 40-byte information header. Any other information
  // header size is refused.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le32(b, 14) != 40) return std::nullopt;
  Layout l{};
  l.bits = Le16(b, 28);
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) {
    return std::nullopt;
  }
  // Width and height are the low 16 bits of their fields; a negative height is top-down.
  const auto height = static_cast<int32_t>(Le32(b, 22));
  l.top_down = height < 0;
  l.width = Le32(b, 18) & 0xFFFF;
  l.height = (l.top_down ? -height : height) & 0xFFFF;
  // Rows are padded to whole 4-byte words. For example, width 3 at 24 bits is 72 bits, which gives
  // 12 bytes.
  l.stride = ((static_cast<size_t>(l.width) * l.bits + 31) / 32) * 4;
  l.pixels = Le32(b, 10);
  // The colour table is taken right after the two headers, whatever the pixel offset says.
  l.palette = 14 + 40;
  l.palette_size = l.bits <= 8 ? Le32(b, 46) : 0;
  // A colour count of 0 means the full 2^bits, for example 256 at 8 bits.
  if (l.bits <= 8 && l.palette_size == 0) l.palette_size = 1u << l.bits;
  if (l.palette + static_cast<size_t>(l.palette_size) * 4 > b.size()) return std::nullopt;
  // Every stored row must fit within the bytes, which is what lets ReadPixel go unchecked.
  if (l.width == 0 || l.height == 0 || l.pixels + l.stride * l.height > b.size()) {
    return std::nullopt;
  }
  return l;
}

void PutLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

constexpr uint32_t kBmpHeaderSize = 14 + 40;

std::optional<std::string> ReadScriptFile(std::string_view script_path) {
  auto bytes = platform::ReadWholeFile(platform::MapPath(script_path));
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

std::optional<platform::Picture> DecodeBmp(std::string_view bytes) {
  const auto layout = ReadLayout(bytes);
  if (!layout) return std::nullopt;
  const Layout& l = *layout;
  platform::Picture picture{l.width, l.height, {}};
  // Output rows run top to bottom, three bytes (R, G, B) per pixel.
  picture.rgb.resize(static_cast<size_t>(l.width) * l.height * 3);
  for (int y = 0; y < l.height; ++y) {
    const int stored = l.top_down ? y : l.height - 1 - y;  // BMP rows run bottom to top
    const size_t row_start = l.pixels + l.stride * stored;
    for (int x = 0; x < l.width; ++x) {
      ReadPixel(bytes, l, row_start, x, &picture.rgb[(static_cast<size_t>(y) * l.width + x) * 3]);
    }
  }
  return picture;
}

std::string EncodeBmp(const platform::Picture& picture) {
  // The same 4-byte row padding as the reader, at a fixed 24 bits.
  const size_t stride = ((static_cast<size_t>(picture.width) * 24 + 31) / 32) * 4;
  const size_t size = kBmpHeaderSize + stride * picture.height;
  std::string b(size, '\0');
  b[0] = 'B', b[1] = 'M';
  PutLe32(b, 2, static_cast<uint32_t>(size));
  PutLe32(b, 10, kBmpHeaderSize);
  PutLe32(b, 14, 40);
  PutLe32(b, 18, static_cast<uint32_t>(picture.width));
  PutLe32(b, 22, static_cast<uint32_t>(picture.height));
  b[26] = 1;   // planes
  b[28] = 24;  // bits per pixel
  // The other header fields are left zero from the string's initial fill.
  PutLe32(b, 34, static_cast<uint32_t>(stride * picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const size_t row = kBmpHeaderSize + stride * (picture.height - 1 - y);  // bottom to top
    const uint8_t* rgb = &picture.rgb[static_cast<size_t>(y) * picture.width * 3];
    for (int x = 0; x < picture.width; ++x, rgb += 3) {
      // Written as blue, green, red, the order ReadPixel reads back.
      b[row + x * 3] = static_cast<char>(rgb[2]);
      b[row + x * 3 + 1] = static_cast<char>(rgb[1]);
      b[row + x * 3 + 2] = static_cast<char>(rgb[0]);
    }
  }
  return b;
}

bool ConvertJpegToBmp(std::string_view jpeg_file, std::string_view bmp_file) {
  const std::string bmp_path = platform::MapPath(bmp_file);
  (void)platform::RemoveFile(bmp_path);  // a stale picture must not stay behind a failure
  const auto bytes = ReadScriptFile(jpeg_file);
  if (!bytes) return false;
  const auto picture = platform::DecodeJpeg(*bytes);
  if (!picture) return false;
  if (platform::WriteWholeFile(bmp_path, EncodeBmp(*picture))) return true;
  (void)platform::RemoveFile(bmp_path);
  return false;
}

bool LoadPicture(std::string_view file_name) {
  const auto bytes = ReadScriptFile(file_name);
  if (!bytes) return false;
  auto picture = DecodeBmp(*bytes);
  if (!picture) return false;
  Overlay& overlay = Current();
  // Replaces the picture and resets the position to (0, 0). PlacePicture must be called to show
  // it.
  overlay = {std::move(picture), 0, 0};
  CurrentDisplay().SetPicture(nullptr, 0, 0);  // the old picture goes; the new one waits
  return true;
}

void PlacePicture(int x, int y) {
  Overlay& overlay = Current();
  if (!overlay.picture) return;
  overlay.x = x;
  overlay.y = y;
  // The display keeps a pointer into the overlay's picture. LoadPicture and RemovePicture hand it
  // nullptr whenever that picture is replaced.
  CurrentDisplay().SetPicture(&*overlay.picture, x, y);
}

void RemovePicture() {
  // Clears the position as well. The repaint and message pump make the removal visible at once.
  Current() = Overlay{};
  CurrentDisplay().SetPicture(nullptr, 0, 0);
  RepaintConsole();
  PumpAllMessages();
}

bool HasPicture() {
  return Current().picture.has_value();
}

}  // namespace console
