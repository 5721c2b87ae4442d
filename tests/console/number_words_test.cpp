// Tests of the Portuguese number words and the recordings that hold them.
#include "console/number_words.hpp"

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

namespace console {
namespace {

using testing_support::W;

// Each expected reading is UTF-8 text, passed through W before it is compared with what
// NumberWords returns.
struct WordsCase {
  int64_t value;
  const char* words;  // UTF-8
};

// The cases show the joining rules: 100 alone is "cem" but "cento" when more follows, and a number
// ending on a round scale keeps a trailing space ("mil ", "um milhão "). "e" comes after a scale
// only before the last group: 1000001 gives "um milhão e um", while 1234567 puts no "e" after
// "milhão".
TEST(NumberWords, ReadsEachGroupWithItsScaleAndJoiningWords) {
  const WordsCase cases[] = {
      {0, "zero"},
      {7, "sete"},
      {10, "dez"},
      {17, "dezessete"},
      {20, "vinte"},
      {21, "vinte e um"},
      {100, "cem"},
      {101, "cento e um"},
      {115, "cento e quinze"},
      {200, "duzentos"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1100, "mil e cem"},
      {2300, "dois mil e trezentos"},
      {10000, "dez mil "},
      {21000, "vinte e um mil "},
      {1000000, "um milhão "},
      {2000000, "dois milhões "},
      {1000001, "um milhão e um"},
      {1234567, "um milhão duzentos e trinta e quatro mil e quinhentos e sessenta e sete"},
      {1000000000, "um bilhão "},
      {1000000000000, "um trilhão "},
      {kLargestSpokenNumber,
       "novecentos e noventa e nove trilhões novecentos e noventa e nove bilhões novecentos e "
       "noventa e nove milhões novecentos e noventa e nove mil e novecentos e noventa e nove"},
  };
  // Streaming the value makes a failing case name its number.
  for (const auto& c : cases) EXPECT_EQ(NumberWords(c.value), W(c.words)) << c.value;
}

// A negative value reads as zero, and a value above kLargestSpokenNumber reads like the largest
// one.
TEST(NumberWords, ClampsValuesOutsideTheSpokenRange) {
  EXPECT_EQ(NumberWords(-5), "zero");
  EXPECT_EQ(NumberWords(kLargestSpokenNumber + 1), NumberWords(kLargestSpokenNumber));
}

// `last` says whether the word ends the number, which decides whether a feminine form applies.
struct RecordingCase {
  const char* word;  // UTF-8
  Gender gender;
  bool last;
  const char* recording;
};

// Names are "_" plus the word with plain vowels, cut to eight characters in all. For example,
// "trilhões" becomes "_trilhoes" (nine characters) and is cut to "_trilhoe". Only a last "um" or
// "dois" takes the feminine.
TEST(NumberWordRecording, CutsToEightCharactersWithPlainVowelsAndFeminineEndings) {
  const RecordingCase cases[] = {
      {"sete", Gender::kMasculine, true, "_sete"},
      {"quatrocentos", Gender::kMasculine, true, "_quatroc"},
      {"dezesseis", Gender::kMasculine, true, "_dezesse"},
      {"dezessete", Gender::kMasculine, true, "_dezeset"},  // apart from dezesseis
      {"milhão", Gender::kMasculine, false, "_milhao"},
      {"milhões", Gender::kMasculine, false, "_milhoes"},
      {"trilhões", Gender::kMasculine, false, "_trilhoe"},
      {"um", Gender::kFeminine, true, "_uma"},
      {"dois", Gender::kFeminine, true, "_duas"},
      {"um", Gender::kFeminine, false, "_um"},  // "um mil..." never takes the feminine
      {"um", Gender::kMasculine, true, "_um"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberWordRecording(W(c.word), c.gender, c.last), c.recording) << c.word;
  }
}

}  // namespace
}  // namespace console
