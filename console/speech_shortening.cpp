// Dropping alternate pitch periods: peaks are found in windows one least period apart, the
// period before each kept one is dropped, and the tail is copied until the signal is near
// silence, so the piece ends near the silence level.
#include "console/speech_shortening.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace console {
namespace {

struct PeriodSearch {
  size_t start;  // where the first peak is looked for
  size_t least;  // shortest pitch period, in samples
  size_t width;  // how far past the least period a peak may lie
};

// Tuned for 11 025 Hz recordings; other rates use the wide search.
PeriodSearch SearchFor(int samples_per_second) {
  if (samples_per_second == 11025) return {200, 80, 50};
  return {800, 320, 200};
}

// Position of the largest sample in [from, to]; the first one on ties.
size_t Peak(const uint8_t* s, size_t from, size_t to) {
  size_t best = from;
  for (size_t i = from + 1; i <= to; ++i) {
    if (s[i] > s[best]) best = i;
  }
  return best;
}

size_t ToEightBit(uint8_t* piece, size_t byte_count) {
  const size_t n = byte_count / 2;
  for (size_t i = 0; i < n; ++i) piece[i] = static_cast<uint8_t>(piece[2 * i + 1] ^ 0x80);
  return n;
}

}  // namespace

size_t ShortenSpeech(uint8_t* piece, size_t byte_count, int samples_per_second,
                     int bits_per_sample) {
  const size_t n = bits_per_sample == 16 ? ToEightBit(piece, byte_count) : byte_count;
  if (n < 1000) return n;
  const PeriodSearch search = SearchFor(samples_per_second);
  const size_t f = search.least + search.width;
  size_t p = Peak(piece, search.start, std::min(search.start + f, n - 1));
  size_t out = p;  // everything before the first peak stays
  while (p + 2 * f < n) {
    const size_t q = Peak(piece, p + search.least, p + f);
    const size_t next = Peak(piece, q + search.least, q + f);
    // The period [p, q) is dropped and [q, next) kept; `next` starts the following period,
    // so it is not copied twice.
    std::memmove(piece + out, piece + q, next - q);
    out += next - q;
    p = next;
  }
  while (p < n) {
    piece[out++] = piece[p++];
    if (std::abs(piece[out - 1] - 128) <= 20) break;
  }
  return out;
}

}  // namespace console
