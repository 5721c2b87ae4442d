// Writes voicegen's sounds as 11025 Hz, 8-bit, mono WAV files.
#include "tools/voicegen/wave_writer.hpp"

#include <fstream>

#include "speech/diphone/unit_synthesizer.hpp"

namespace voicegen {

bool WriteWave(const std::filesystem::path& path, const std::vector<uint8_t>& samples) {
  uint8_t header[speech::diphone::kWaveHeaderSize];
  // The data size in the header is the sample count. The function returns false when opening or
  // either write fails, because the stream stays failed after the first error.
  speech::diphone::WriteWaveHeader(header, static_cast<uint32_t>(samples.size()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size()));
  return bool(out);
}

}  // namespace voicegen
