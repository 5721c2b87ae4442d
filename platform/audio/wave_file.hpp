// WAV files: the 44-byte header that every PCM file we write starts with, and where the samples
// of a RIFF/WAVE file or image lie (the PCM format of its "fmt " chunk and its first "data"
// chunk, clipped to the bytes that are really there).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace platform {

struct WaveFormat {
  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t samples_per_second = 0;
  uint32_t bytes_per_second = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
};

constexpr size_t kWaveHeaderSize = 44;

// PCM of one channel at `samples_per_second`, 8 (unsigned) or 16 (signed) bits a sample.
WaveFormat MonoPcm(uint32_t samples_per_second, uint16_t bits_per_sample);

// "RIFF", "WAVE", a 16-byte "fmt " chunk of `format` and the header of a "data" chunk of
// `data_bytes`.
std::array<uint8_t, kWaveHeaderSize> WaveHeader(const WaveFormat& format, uint32_t data_bytes);

struct WaveData {
  WaveFormat format;
  uint64_t offset = 0;  // of the first sample byte
  uint64_t size = 0;    // sample bytes present (a truncated chunk gives what exists)
};

// Reads up to `into.size()` bytes at `offset`; answers how many it read.
using ByteReader = std::function<size_t(uint64_t offset, std::span<uint8_t> into)>;

// Nothing when the bytes are not "RIFF" .. "WAVE" with a "fmt " chunk of PCM (format tag 1)
// right after, or when no "data" chunk header lies within `total_size`. Identifiers compare
// without case; a chunk of odd size is followed by its pad byte, as RIFF requires.
std::optional<WaveData> LocateWaveData(const ByteReader& read, uint64_t total_size);
std::optional<WaveData> LocateWaveData(std::span<const uint8_t> image);

// The bytes of the first "data" chunk of a RIFF/WAVE image, whatever its format chunk says
// (recorded voice files may carry others first); nothing when the image is no RIFF/WAVE or has
// no "data" chunk within its bytes.
std::optional<std::span<const uint8_t>> DataChunk(std::span<const uint8_t> image);

}  // namespace platform
