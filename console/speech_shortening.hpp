// Shortened playback of recorded speech: every other pitch period of a mono piece is dropped,
// which keeps the voice's pitch while the words go by faster.
#pragma once

#include <cstddef>
#include <cstdint>

namespace console {

// Shortens `byte_count` bytes of mono samples in place and answers the new byte count.
// 16-bit samples are first made 8-bit in place (the high byte, in offset form), so the result
// is always 8-bit. Pieces under 1 000 samples only get that conversion.
size_t ShortenSpeech(uint8_t* piece, size_t byte_count, int samples_per_second,
                     int bits_per_sample);

}  // namespace console
