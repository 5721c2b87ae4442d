// The RIFF/WAVE reader: every size read from the file is checked against the bytes present.
#include "console/riff_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace console {
namespace {

// The "fmt " body starts after the 12-byte RIFF header and the 8-byte chunk header.
constexpr uint64_t kFormatBodyOffset = 20;
constexpr uint32_t kPcm = 1;

uint32_t Le32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint16_t Le16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

bool SameId(const uint8_t* at, const char* id) {
  for (int i = 0; i < 4; ++i) {
    // Folds ASCII lower case to upper on both sides, so "DATA" matches "data".
    const auto a = static_cast<uint8_t>(at[i] >= 'a' && at[i] <= 'z' ? at[i] - 32 : at[i]);
    const auto b = static_cast<uint8_t>(id[i] >= 'a' && id[i] <= 'z' ? id[i] - 32 : id[i]);
    if (a != b) return false;
  }
  return true;
}

bool ReadExactly(const ReadAt& read, uint64_t offset, std::span<uint8_t> into) {
  // A short read counts as failure, the same as an error.
  return read(offset, into) == into.size();
}

WaveFormat ParseFormat(const uint8_t* body) {
  WaveFormat f;
  f.format_tag = Le16(body);
  f.channels = Le16(body + 2);
  f.samples_per_second = Le32(body + 4);
  f.bytes_per_second = Le32(body + 8);
  f.block_align = Le16(body + 12);
  f.bits_per_sample = Le16(body + 14);
  return f;
}

// Walks the chunks from `position` to the first "data" chunk.
std::optional<WaveData> FindData(const ReadAt& read, uint64_t total_size, uint64_t position,
                                 const WaveFormat& format) {
  std::array<uint8_t, 8> header{};
  // Stops when no whole chunk header fits before total_size, or when reading it fails.
  while (position + header.size() <= total_size && ReadExactly(read, position, header)) {
    const uint64_t size = Le32(&header[4]);
    const uint64_t body = position + header.size();
    if (SameId(header.data(), "data")) {
      // The declared size is clipped to the bytes after the header. With total 1000, body 44 and
      // size 2000, it gives 956.
      return WaveData{format, body, std::min(size, total_size - body)};
    }
    // Odd sizes skip their pad byte: a size of 5 puts the next chunk at body + 6.
    position = body + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<WaveData> LocateWaveData(const ReadAt& read, uint64_t total_size) {
  // 36 bytes: 12 for RIFF/WAVE, 8 for the "fmt " header, and 16 for the PCM fields ParseFormat
  // reads.
  std::array<uint8_t, 36> head{};  // RIFF header, "fmt " header and the PCM fields
  if (total_size < head.size() || !ReadExactly(read, 0, head)) return std::nullopt;
  if (!SameId(&head[0], "RIFF") || !SameId(&head[8], "WAVE") || !SameId(&head[12], "fmt ")) {
    return std::nullopt;
  }
  const uint64_t format_size = Le32(&head[16]);
  // Fewer than 16 bytes cannot hold the PCM fields. A larger chunk has its extra bytes skipped.
  if (format_size < 16) return std::nullopt;
  const WaveFormat format = ParseFormat(&head[kFormatBodyOffset]);
  if (format.format_tag != kPcm) return std::nullopt;
  // The chunk walk starts after the whole "fmt " chunk and its pad: offset 36 for size 16, 38 for
  // size 18.
  return FindData(read, total_size, kFormatBodyOffset + format_size + (format_size & 1), format);
}

std::optional<WaveData> LocateWaveData(std::span<const uint8_t> image) {
  // Copies whatever lies within the image. An offset past the end reads 0 bytes, which ReadExactly
  // treats as failure.
  const ReadAt read = [image](uint64_t offset, std::span<uint8_t> into) -> size_t {
    if (offset >= image.size()) return 0;
    const size_t count = std::min<uint64_t>(into.size(), image.size() - offset);
    std::memcpy(into.data(), image.data() + offset, count);
    return count;
  };
  return LocateWaveData(read, image.size());
}

}  // namespace console
