// Writes voicegen's sounds as 11025 Hz, 8-bit, mono WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace voicegen {

bool WriteWave(const std::filesystem::path& path, const std::vector<uint8_t>& samples);

}  // namespace voicegen
