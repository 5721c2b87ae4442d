// Portuguese number words for the recorded voice: the words of a number and the recording
// that holds each word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

constexpr int64_t kLargestSpokenNumber = 999'999'999'999'999;

// Words of `value` (0 to kLargestSpokenNumber; others are clamped), separated by blanks;
// scale words keep their trailing blank ("mil ", "um milh\xE3o ").
std::string NumberWords(int64_t value);

enum class Gender { kMasculine, kFeminine };

// Name of the recording of one number word ("_" + the word cut to 8 characters, with the
// nasal vowels plain); feminine applies to a last word "um" or "dois".
std::string NumberWordRecording(std::string_view word, Gender gender, bool last_word);

}  // namespace console
