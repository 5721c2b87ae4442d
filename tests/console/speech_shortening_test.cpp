// Tests of the shortening of speech: alternate pitch periods of a periodic signal dropped
// without a glitch, short pieces kept, 16-bit samples made 8-bit.
#include "console/speech_shortening.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace console {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPeriod = 100;
constexpr size_t kPeakPhase = 30;

// A voiced-like signal: one clear peak per period on a slow wave around the silence level.
uint8_t Sample(size_t i) {
  const size_t phase = i % kPeriod;
  if (phase == kPeakPhase) return 250;
  return static_cast<uint8_t>(128 + std::lround(40 * std::sin(2 * M_PI * phase / kPeriod)));
}

Bytes Periodic(size_t n) {
  Bytes s(n);
  for (size_t i = 0; i < n; ++i) s[i] = Sample(i);
  return s;
}

TEST(SpeechShortening, DropsEveryOtherPeriodAndKeepsTheWaveContinuous) {
  const Bytes input = Periodic(8192);
  Bytes piece = input;
  const size_t n = ShortenSpeech(piece.data(), piece.size(), 11025, 8);
  piece.resize(n);
  // About half is left: the lead-in before the first peak plus one period in two.
  EXPECT_GT(n, 8192 / 2 - kPeriod);
  EXPECT_LT(n, 8192 / 2 + 2 * kPeriod);
  // The part before the first peak (at 230: searched from 200) stays as it was.
  EXPECT_TRUE(std::equal(input.begin(), input.begin() + 230, piece.begin()));
  // Every sample follows the one before it as in the original wave: no doubled or lost sample
  // at the joins, so the peaks stay exactly one period apart.
  for (size_t i = 1; i < n; ++i) {
    ASSERT_EQ(piece[i], Sample(i)) << "at " << i;
  }
  // The piece ends once the wave comes back near the silence level.
  EXPECT_LE(std::abs(piece[n - 1] - 128), 20);
  EXPECT_GT(std::abs(piece[n - 2] - 128), 20);
}

TEST(SpeechShortening, OtherRatesUseTheWideSearch) {
  // At 22 050 Hz periods are looked for from 320 samples on: a 400-sample period is halved.
  Bytes piece(8192);
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = i % 400 == 0 ? 240 : 128;
  const size_t n = ShortenSpeech(piece.data(), piece.size(), 22050, 8);
  EXPECT_GT(n, 8192 / 2 - 400);
  EXPECT_LT(n, 8192 / 2 + 800);
  for (size_t i = 800; i < n; ++i) ASSERT_EQ(piece[i], i % 400 == 0 ? 240 : 128) << i;
}

TEST(SpeechShortening, PiecesUnderAThousandSamplesStayWhole) {
  Bytes piece = Periodic(999);
  EXPECT_EQ(ShortenSpeech(piece.data(), piece.size(), 11025, 8), 999u);
  EXPECT_EQ(piece, Periodic(999));
}

TEST(SpeechShortening, SixteenBitSamplesBecomeTheirHighByteInOffsetForm) {
  Bytes piece = {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF, 0x7F};  // odd byte dropped
  EXPECT_EQ(ShortenSpeech(piece.data(), piece.size(), 11025, 16), 4u);
  EXPECT_THAT(Bytes(piece.begin(), piece.begin() + 4), ::testing::ElementsAre(128, 255, 0, 127));
}

TEST(SpeechShortening, SixteenBitPeriodicSpeechIsShortenedAfterConversion) {
  const Bytes wave8 = Periodic(4000);
  Bytes piece;
  for (uint8_t s : wave8) {
    piece.push_back(0x5A);
    piece.push_back(static_cast<uint8_t>(s ^ 0x80));
  }
  const size_t n = ShortenSpeech(piece.data(), piece.size(), 11025, 16);
  EXPECT_LT(n, 4000 / 2 + 2 * kPeriod);
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(piece[i], Sample(i)) << i;
}

}  // namespace
}  // namespace console
