// Tests of the console tone: the bytes of its WAV image, and the looped square wave heard on
// the audio device until it is stopped.
#include "console/tone.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "console/console.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/audio/audio_test_support.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"

namespace console {
namespace {

using audio_test::Le32;
using Bytes = std::vector<uint8_t>;

TEST(Tone, ImageOfAThousandHertz) {
  const Bytes image = BuildToneImage(1000);
  ASSERT_EQ(image.size(), 11071u);
  const std::string header(image.begin(), image.begin() + 16);
  EXPECT_EQ(header, std::string("RIFF\x08\x2B\0\0WAVEfmt ", 16));  // 36 + 10 980
  EXPECT_EQ(Le32(image, 16), 16u);
  EXPECT_THAT(Bytes(image.begin() + 20, image.begin() + 36),
              ::testing::ElementsAre(1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0));
  EXPECT_EQ(std::string(image.begin() + 36, image.begin() + 40), "data");
  // P = 11; periods start at k * 11.025; the last one written starts at 10 969 (44 + 10 969
  // is at most 11 025 - 11) and ends where period 996 would start, 10 980.
  EXPECT_EQ(Le32(image, 40), 10980u);
  const uint8_t* s = image.data() + 44;
  EXPECT_THAT(Bytes(s, s + 12),
              ::testing::ElementsAre(96, 96, 96, 96, 96, 160, 160, 160, 160, 160, 160, 96));
  // Period 39 starts at 429 and is 12 samples long: the 12th is the rest, at 160.
  EXPECT_EQ(s[429 + 4], 96);
  EXPECT_EQ(s[429 + 5], 160);
  EXPECT_EQ(s[429 + 11], 160);
  EXPECT_EQ(s[441], 96);
  EXPECT_EQ(s[10979], 128);  // the last sample written is at silence
  EXPECT_EQ(s[10978], 160);
  EXPECT_EQ(s[10980], 0);  // beyond the data nothing is written
}

TEST(Tone, DataSizeFollowsTheFrequency) {
  const std::pair<int, uint32_t> cases[] = {{100, 10914}, {400, 10969}, {1600, 10976}};
  for (const auto& [frequency, data_size] : cases) {
    SCOPED_TRACE(frequency);
    const Bytes image = BuildToneImage(frequency);
    EXPECT_EQ(Le32(image, 40), data_size);
    EXPECT_EQ(Le32(image, 4), data_size + 36);
    EXPECT_EQ(image[44 + data_size - 1], 128);
  }
  EXPECT_TRUE(BuildToneImage(0).empty());
  EXPECT_TRUE(BuildToneImage(-5).empty());
  EXPECT_EQ(BuildToneImage(50000).size(), 11071u);  // no crash far above the sample rate
}

TEST(Tone, PlaysInALoopOnTheAudioDeviceUntilStopped) {
  test_support::TempHome home;
  const std::string file = home.Path("tom.wav");
  home.Set("ORAVEN_AUDIO", "capture:" + file);
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  StartTone(1000);
  WaitPumping(1300);  // longer than one image: the loop goes round
  StopTone();
  const size_t at_stop = audio_test::CaptureSamples(file).size();
  WaitPumping(50);
  const auto samples = audio_test::CaptureSamples(file);
  EXPECT_EQ(samples.size(), at_stop);
  EXPECT_GT(samples.size(), 22050u);  // over a second: more than one pass of the image
  EXPECT_LT(samples.size(), 22050u * 2);
  // A square wave of 96 and 160 becomes -8 192 and +8 192 (with the joins in between).
  const auto high = std::count(samples.begin(), samples.end(), 8192);
  const auto low = std::count(samples.begin(), samples.end(), -8192);
  EXPECT_GT(high + low, static_cast<long>(samples.size()) * 8 / 10);
  EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(low), 12.0 / 10.0, 0.15);
  StopTone();  // a second stop does nothing
}

}  // namespace
}  // namespace console
