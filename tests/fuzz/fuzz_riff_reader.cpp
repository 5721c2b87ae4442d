// libFuzzer target of the RIFF/WAVE reader: whatever the bytes, it answers without reading
// outside them, and any data it finds lies inside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/audio/wave_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  const auto found = platform::LocateWaveData(image);
  if (found) {
    if (found->offset > size || found->size > size - found->offset) std::abort();
    if (found->format.format_tag != 1) std::abort();
  }
  return 0;
}
