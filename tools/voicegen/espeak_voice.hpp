// The Brazilian Portuguese voice of libespeak-ng, as voicegen uses it: text or phoneme
// strings in, 16-bit samples at the library's rate out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voicegen {

enum class Input { Text, Phonemes };

// Where a phoneme begins in the samples of one Speak call, by its espeak-ng mnemonic.
struct PhonemeEvent {
  std::string name;
  int sample = 0;
};

class EspeakVoice {
 public:
  // False when the library or its Brazilian Portuguese voice cannot be loaded.
  bool Open();
  int sample_rate() const { return sample_rate_; }
  // Speaks UTF-8 text (or "[[...]]" phoneme mnemonics) at `words_per_minute`.
  std::vector<int16_t> Speak(const std::string& utf8, Input input, int words_per_minute,
                             int pitch = 50);
  // Switches to another espeak-ng voice ("pt-br+f2"); false when it cannot be loaded.
  bool SelectVoice(const std::string& name);
  // Speaks "[[...]]" mnemonics on one flat pitch (no intonation), noting each phoneme's start.
  std::vector<int16_t> SpeakFlat(const std::string& mnemonics, int words_per_minute, int pitch,
                                 std::vector<PhonemeEvent>& events);

 private:
  int sample_rate_ = 0;
};

}  // namespace voicegen
