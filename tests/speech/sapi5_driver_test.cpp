// The SAPI 5 driver's rules against a fake voice: voice and rate choice, queued speech, the
// busy poll, purging, the samples handed on, and the output file.
#include "speech/sapi5/sapi5_driver.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "console/console.hpp"
#include "platform/message_queue.hpp"
#include "tests/speech/fake_voice.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

using testing::FakeVoice;
using testing::RecordingSink;

class Sapi5DriverTest : public ::testing::Test {
 protected:
  // Starts each test from fresh shared state and then empties the message queue, so a message left
  // over from earlier cannot satisfy a test that checks whether the driver posted one.
  void SetUp() override {
    testing_support::FreshState();
    console::PumpAllMessages();
  }
  // Close is called even when a test already closed or never started the driver.
  void TearDown() override { driver_.Close(); }

  // Shared with the driver so that each test can still change the fake's voices, results and
  // queued events after the driver has been built.
  std::shared_ptr<FakeVoice> voice_ = std::make_shared<FakeVoice>();
  RecordingSink sink_;
  // Declared after `voice_` and `sink_` because members are built in declaration order, and the
  // driver must get both of them already built.
  Sapi5Driver driver_{voice_, sink_};
};

// Rates are clamped to the range −10 to 10 before they are mapped, so −20 gives the same 80 as
// −10, and 11 gives the same 450 as 10; 0 gives 175.
TEST(Sapi5RateTest, RateStepsOntoWordsPerMinute) {
  const int cases[][2] = {{-20, 80}, {-10, 80}, {-5, 128}, {0, 175},
                          {1, 202},  {5, 312},  {10, 450}, {11, 450}};
  for (const auto& c : cases) EXPECT_EQ(Sapi5WordsPerMinute(c[0]), c[1]) << c[0];
}

// Voices are numbered 1 to the count of 3. Voices 0, −2 and 4 all fall back to the first voice,
// and their rates of 5, −5 and 10 are ignored in favour of rate 0, giving 175. A valid voice 1 at
// rate 10 keeps its rate and gives 450.
TEST_F(Sapi5DriverTest, VoiceOutOfRangeTakesTheFirstVoiceAtRateZero) {
  const struct {
    int voice, rate;
    const char* identifier;
    int words_per_minute;
  } cases[] = {{0, 5, "roa/pt-BR", 175},  {-2, -5, "roa/pt-BR", 175}, {4, 10, "roa/pt-BR", 175},
               {1, 10, "roa/pt-BR", 450}, {2, 5, "roa/pt", 312},      {3, -10, "gmw/en", 80}};
  for (const auto& c : cases) {
    voice_->selected.clear();
    ASSERT_TRUE(driver_.Start(c.voice, c.rate, 40, ""));
    ASSERT_EQ(voice_->selected.size(), 1u);
    EXPECT_EQ(voice_->selected[0], c.identifier) << c.voice;
    EXPECT_EQ(voice_->last_settings.words_per_minute, c.words_per_minute) << c.voice;
    EXPECT_EQ(voice_->last_settings.pitch, -1) << "the pitch is not used";
    EXPECT_EQ(driver_.VoiceCount(), 3);
    driver_.Close();
  }
}

// Two failures are checked in turn: an empty voice list, then a voice that does not open. After
// either one the driver stays unusable: a text is not queued and nothing is busy.
TEST_F(Sapi5DriverTest, NoVoiceOrNoSynthesizerIsAFailedStart) {
  voice_->voices.clear();
  EXPECT_FALSE(driver_.Start(1, 0, 0, ""));
  voice_->voices = {{"x", "x", "pt-br"}};
  voice_->open_result = false;
  EXPECT_FALSE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("nada");
  EXPECT_TRUE(voice_->queued.empty());
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
}

TEST_F(Sapi5DriverTest, EmptyTextSpeaksOneBlankAndARefusedTextBeeps) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  // An empty text is still sent to the voice, as one space.
  driver_.Speak("");
  driver_.Speak("bom dia");
  EXPECT_EQ(voice_->queued, (std::vector<std::string>{" ", "bom dia"}));
  voice_->queue_result = false;
  driver_.Speak("recusado");
  EXPECT_EQ(sink_.beeps, 1);
}

TEST_F(Sapi5DriverTest, BusyWhileSynthesisingPostsTheWakeUp) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  console::PumpAllMessages();
  // Keeps the fake synthesizing through every poll in this test.
  voice_->busy_polls_left = 1000;
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueAndAudio));
  EXPECT_FALSE(platform::Messages().Empty()) << "a waiting caller must be woken to poll again";
  console::PumpAllMessages();
  voice_->busy_polls_left = 0;
  sink_.busy = true;
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueOnly)) << "the device still plays";
  sink_.busy = false;
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
}

// In the first text the leading 0, 3 and −5 are dropped, but the 0 after 1000 is kept; in the
// second text the 0 and 0 are dropped. Only the start of each text is trimmed.
TEST_F(Sapi5DriverTest, WakeUpsHandTheSamplesOnWithoutTheLeadInSilence) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  voice_->MakeText({0, 3, -5, 1000, 0, -2000});
  voice_->MakeText({0, 0, 700});
  platform::Messages().Post({platform::MessageId::kWakeEngine});
  console::PumpAllMessages();  // any loop that pumps delivers, not only busy polls
  EXPECT_EQ(sink_.samples, (std::vector<int16_t>{1000, 0, -2000, 700}));
}

// Ten pieces of 11025 samples make 110250 samples. The only multiple of 4096 between 33075 and
// 37171 is 9 × 4096 = 36864, so the device must hold exactly that many. After Stop, none of the
// rest is handed on.
TEST_F(Sapi5DriverTest, DeviceIsFedOnlyALittleAheadOfWhatItPlays) {
  sink_.real_time = true;
  sink_.busy = true;  // a real device still plays what it was given
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  // Five seconds of speech in half-second pieces, all made at once.
  voice_->events.push_back({platform::SynthEvent::Kind::kTextStarted, {}});
  for (int i = 0; i < 10; ++i) {
    voice_->events.push_back(
        {platform::SynthEvent::Kind::kSamples, std::vector<int16_t>(11025, 500)});
  }
  voice_->events.push_back({platform::SynthEvent::Kind::kTextDone, {}});
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueAndAudio)) << "the rest waits for the device";
  // About a second and a half handed, in blocks of at most 4 096 samples, not five seconds.
  const size_t handed = sink_.samples.size();
  EXPECT_GE(handed, 33075u);
  EXPECT_LE(handed, 33075u + 4096);
  EXPECT_EQ(handed % 4096, 0u) << "the pieces are joined into whole blocks";
  driver_.Stop();
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  EXPECT_EQ(sink_.samples.size(), handed);
}

// With the device never busy, the whole 110250 samples are handed over within the single Busy
// call, and that call already reports the end of speech.
TEST_F(Sapi5DriverTest, DeviceThatTakesSoundAtOnceGetsAllOfItAndSpeechEnds) {
  sink_.real_time = true;  // busy stays false: the null device, with no sound card
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  voice_->events.push_back({platform::SynthEvent::Kind::kTextStarted, {}});
  for (int i = 0; i < 10; ++i) {
    voice_->events.push_back(
        {platform::SynthEvent::Kind::kSamples, std::vector<int16_t>(11025, 500)});
  }
  voice_->events.push_back({platform::SynthEvent::Kind::kTextDone, {}});
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio)) << "no report would ever wake a waiter";
  EXPECT_EQ(sink_.samples.size(), 110250u);
}

// The text is never pumped, so none of its samples reach the device before Stop throws them away.
TEST_F(Sapi5DriverTest, StopPurgesTheVoiceAndTheDevice) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  voice_->MakeText({900, 900});
  driver_.Stop();
  EXPECT_EQ(voice_->purges, 1);
  EXPECT_EQ(sink_.resets, 1);
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  EXPECT_TRUE(sink_.samples.empty());
}

// Close keeps polling the voice until it is idle, handing the samples on as it goes. It does not
// purge.
TEST_F(Sapi5DriverTest, CloseWaitsForTheEndOfSpeech) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  voice_->MakeText({500, 600});
  voice_->busy_polls_left = 3;
  driver_.Close();
  EXPECT_EQ(voice_->busy_polls_left, 0);
  EXPECT_EQ(sink_.samples, (std::vector<int16_t>{500, 600}));
  EXPECT_EQ(voice_->purges, 0);
}

// The DOS-style path is resolved under the temporary home as c/fala.wav. Three 16-bit samples take
// 6 data bytes after the 44-byte header, and byte 40 is the low byte of the data size.
TEST_F(Sapi5DriverTest, OutputFileReceivesAWaveImage) {
  test_support::TempHome home;
  ASSERT_TRUE(driver_.Start(1, 0, 0, "c:\\fala.wav"));
  voice_->MakeText({100, -100, 300});
  driver_.Close();
  const std::string image = testing_support::ReadFile(home.Path("c/fala.wav"));
  ASSERT_EQ(image.size(), 44u + 6u);
  EXPECT_EQ(image.substr(0, 4), "RIFF");
  EXPECT_EQ(image.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(static_cast<uint8_t>(image[40]), 6) << "data size";
  EXPECT_TRUE(sink_.samples.empty()) << "nothing goes to the device";
}

// The folders in the path do not exist under the temporary home, so the file cannot be created.
TEST_F(Sapi5DriverTest, UnwritableOutputFileIsAFailedStart) {
  test_support::TempHome home;
  EXPECT_FALSE(driver_.Start(1, 0, 0, "c:\\sem\\pasta\\fala.wav"));
}

}  // namespace
}  // namespace speech
