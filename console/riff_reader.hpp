// Finds the samples in a RIFF/WAVE file or image: the PCM format of its "fmt " chunk and
// where its first "data" chunk lies, clipped to the bytes that are really there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace console {

struct WaveFormat {
  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t samples_per_second = 0;
  uint32_t bytes_per_second = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
};

struct WaveData {
  WaveFormat format;
  uint64_t offset = 0;  // of the first sample byte
  uint64_t size = 0;    // sample bytes present (a truncated chunk gives what exists)
};

// Reads up to `into.size()` bytes at `offset`; answers how many it read.
using ReadAt = std::function<size_t(uint64_t offset, std::span<uint8_t> into)>;

// Nothing when the bytes are not "RIFF" .. "WAVE" with a "fmt " chunk of PCM (format tag 1)
// right after, or when no "data" chunk header lies within `total_size`. Identifiers compare
// without case; a chunk of odd size is followed by its pad byte, as RIFF requires.
std::optional<WaveData> LocateWaveData(const ReadAt& read, uint64_t total_size);
std::optional<WaveData> LocateWaveData(std::span<const uint8_t> image);

}  // namespace console
