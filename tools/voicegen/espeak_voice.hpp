// The Brazilian Portuguese voice of libespeak-ng, as voicegen uses it: text or phoneme
// strings in, 16-bit samples at the library's rate out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicegen {

enum class Input { Text, Phonemes };

class EspeakVoice {
 public:
  // False when the library or its Brazilian Portuguese voice cannot be loaded.
  bool Open();
  int sample_rate() const { return sample_rate_; }
  // Speaks UTF-8 text (or "[[...]]" phoneme mnemonics) at `words_per_minute`.
  std::vector<int16_t> Speak(const std::string& utf8, Input input, int words_per_minute);

 private:
  int sample_rate_ = 0;
};

}  // namespace voicegen
