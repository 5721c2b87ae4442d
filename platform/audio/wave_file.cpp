// WAV headers and the RIFF/WAVE reader: every size read from a file is checked against the
// bytes present.
#include "platform/audio/wave_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {
namespace {

// 12 bytes of RIFF header plus the 8-byte "fmt " chunk header.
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
    // Only a to z are folded; every other byte must match exactly.
    const auto a = static_cast<uint8_t>(at[i] >= 'a' && at[i] <= 'z' ? at[i] - 32 : at[i]);
    const auto b = static_cast<uint8_t>(id[i] >= 'a' && id[i] <= 'z' ? id[i] - 32 : id[i]);
    if (a != b) return false;
  }
  return true;
}

bool ReadExactly(const ByteReader& read, uint64_t offset, std::span<uint8_t> into) {
  // A short read counts as failure.
  return read(offset, into) == into.size();
}

// The caller guarantees 16 bytes: tag, channels, rate, bytes a second, block align and bits, at
// offsets 0, 2, 4, 8, 12 and 14.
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
std::optional<WaveData> FindData(const ByteReader& read, uint64_t total_size, uint64_t position,
                                 const WaveFormat& format) {
  std::array<uint8_t, 8> header{};
  // An 8-byte chunk header must fit in `total_size`, so body never exceeds total_size and the
  // subtraction below cannot wrap.
  while (position + header.size() <= total_size && ReadExactly(read, position, header)) {
    const uint64_t size = Le32(&header[4]);
    const uint64_t body = position + header.size();
    if (SameId(header.data(), "data")) {
      // A chunk declared longer than the file is clipped: with total 1000, body 44 and size 2000
      // the result is 956 bytes.
      return WaveData{format, body, std::min(size, total_size - body)};
    }
    // The pad byte follows an odd chunk: size 5 puts the next chunk at body + 6. In 64 bits this
    // cannot wrap, and a position past the end ends the loop.
    position = body + size + (size & 1);
  }
  return std::nullopt;
}

ByteReader ImageReader(std::span<const uint8_t> image) {
  // The span is captured as a view, so the image must outlive the reader.
  return [image](uint64_t offset, std::span<uint8_t> into) -> size_t {
    // Past the end gives 0; otherwise the count is clipped to what is left.
    if (offset >= image.size()) return 0;
    const size_t count = std::min<uint64_t>(into.size(), image.size() - offset);
    std::memcpy(into.data(), image.data() + offset, count);
    return count;
  };
}

void PutLe(uint8_t* at, uint32_t value, int bytes) {
  // Least significant byte first.
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

WaveFormat MonoPcm(uint32_t samples_per_second, uint16_t bits_per_sample) {
  WaveFormat f;
  f.format_tag = kPcm;
  f.channels = 1;
  f.samples_per_second = samples_per_second;
  // 16 bits give 2 bytes a sample, so 22 050 Hz makes 44 100 bytes a second.
  f.block_align = static_cast<uint16_t>(bits_per_sample / 8);
  f.bytes_per_second = samples_per_second * f.block_align;
  f.bits_per_sample = bits_per_sample;
  return f;
}

std::array<uint8_t, kWaveHeaderSize> WaveHeader(const WaveFormat& format, uint32_t data_bytes) {
  std::array<uint8_t, kWaveHeaderSize> h{};
  std::memcpy(&h[0], "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: 44 - 8 = 36 plus the samples.
  PutLe(&h[4], 36 + data_bytes, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  PutLe(&h[16], 16, 4);
  PutLe(&h[20], format.format_tag, 2);
  PutLe(&h[22], format.channels, 2);
  PutLe(&h[24], format.samples_per_second, 4);
  PutLe(&h[28], format.bytes_per_second, 4);
  PutLe(&h[32], format.block_align, 2);
  PutLe(&h[34], format.bits_per_sample, 2);
  std::memcpy(&h[36], "data", 4);
  PutLe(&h[40], data_bytes, 4);
  return h;
}

std::optional<WaveData> LocateWaveData(const ByteReader& read, uint64_t total_size) {
  std::array<uint8_t, 36> head{};  // RIFF header, "fmt " header and the PCM fields
  if (total_size < head.size() || !ReadExactly(read, 0, head)) return std::nullopt;
  if (!SameId(&head[0], "RIFF") || !SameId(&head[8], "WAVE") || !SameId(&head[12], "fmt ")) {
    return std::nullopt;
  }
  const uint64_t format_size = Le32(&head[16]);
  // ParseFormat reads 16 bytes, so a shorter format chunk cannot be used.
  if (format_size < 16) return std::nullopt;
  const WaveFormat format = ParseFormat(&head[kFormatBodyOffset]);
  if (format.format_tag != kPcm) return std::nullopt;
  // The search starts after the format chunk and its pad: size 16 gives 36 and size 18 gives 38,
  // so extension bytes are skipped unread.
  return FindData(read, total_size, kFormatBodyOffset + format_size + (format_size & 1), format);
}

std::optional<WaveData> LocateWaveData(std::span<const uint8_t> image) {
  const ByteReader read = ImageReader(image);
  return LocateWaveData(read, image.size());
}

std::optional<std::span<const uint8_t>> DataChunk(std::span<const uint8_t> image) {
  if (image.size() < 12 || !SameId(&image[0], "RIFF") || !SameId(&image[8], "WAVE")) {
    return std::nullopt;
  }
  const ByteReader read = ImageReader(image);
  // The walk starts right after "WAVE", so the format chunk is passed over like any other and the
  // format is left zero.
  const auto data = FindData(read, image.size(), 12, WaveFormat{});
  if (!data) return std::nullopt;
  // FindData clipped offset and size to the image, so the subspan stays inside it.
  return image.subspan(data->offset, data->size);
}

}  // namespace platform
