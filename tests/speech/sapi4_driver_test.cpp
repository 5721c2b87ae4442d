// The SAPI 4 driver's rules against a fake voice: engine modes, speed and pitch, the text
// rules, and the counts and flags that the notifications drive.
#include "speech/sapi4/sapi4_driver.hpp"

#include <gtest/gtest.h>

#include "console/keyboard.hpp"
#include "tests/speech/fake_voice.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

using testing::FakeVoice;
using testing::RecordingSink;

// One FakeVoice is shared between the test and the driver, so the test can read what the driver
// selected and queued and feed it events. Members are built in declaration order, so voice_ and
// sink_ exist before driver_ takes them.
class Sapi4DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::FreshState(); }
  void TearDown() override { driver_.Close(); }

  std::shared_ptr<FakeVoice> voice_ = std::make_shared<FakeVoice>();
  RecordingSink sink_;
  Sapi4Driver driver_{voice_, sink_};
};

TEST_F(Sapi4DriverTest, ModesAreTheVoicesThenTheFirstVoiceWithEachVariant) {
  // The modes are each voice's identifier, then the first voice's identifier joined by "+" to each
  // variant: 3 voices and 2 variants give 5 modes.
  EXPECT_EQ(Sapi4Modes(*voice_), (std::vector<std::string>{"roa/pt-BR", "roa/pt", "gmw/en",
                                                           "roa/pt-BR+f1", "roa/pt-BR+m2"}));
  const struct {
    int voice;
    const char* mode;
  } cases[] = {{0, "roa/pt-BR"}, {1, "roa/pt-BR"}, {3, "gmw/en"}, {5, "roa/pt-BR+m2"}};
  for (const auto& c : cases) {
    voice_->selected.clear();
    ASSERT_TRUE(driver_.Start(c.voice, 0, 0, ""));
    EXPECT_EQ(voice_->selected, std::vector<std::string>{c.mode}) << c.voice;
    driver_.Close();
  }
  EXPECT_FALSE(driver_.Start(6, 0, 0, "")) << "no mode at that position";
  EXPECT_FALSE(driver_.Start(-1, 0, 0, ""));
}

TEST_F(Sapi4DriverTest, SpeedAndPitchAreSetOnlyWhenGiven) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  // A rate or pitch of 0 leaves the setting at -1, so the voice keeps its own value.
  EXPECT_EQ(voice_->last_settings.words_per_minute, -1);
  EXPECT_EQ(voice_->last_settings.pitch, -1);
  driver_.Close();
  ASSERT_TRUE(driver_.Start(1, 220, 70, ""));
  EXPECT_EQ(voice_->last_settings.words_per_minute, 220);
  EXPECT_EQ(voice_->last_settings.pitch, 70);
}

TEST_F(Sapi4DriverTest, TextsAreTrimmedAndALoneDigitGetsAPoint) {
  // Speaking before Start must do no harm. Its effect goes unchecked, because queued is cleared in
  // each case.
  driver_.Speak(
      "antes do in\xED"
      "cio");
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  const struct {
    const char* text;
    const char* sent;  // null: nothing sent
  } cases[] = {{"7", "7."},       {"  ol\xE1  ", "ol\xE1"},
               {" \t ", nullptr}, {"", nullptr},
               {"77", "77"},      {"a", "a"}};
  for (const auto& c : cases) {
    voice_->queued.clear();
    driver_.Speak(c.text);
    const std::vector<std::string> expected =
        c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{};
    EXPECT_EQ(voice_->queued, expected) << c.text;
  }
}

TEST_F(Sapi4DriverTest, AWaitingKeySilencesTheText) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  console::PushKey('x');
  driver_.Speak("cortado");
  EXPECT_TRUE(voice_->queued.empty());
  EXPECT_EQ(console::ReadKeyByte(), 'x') << "the key stays queued";
}

TEST_F(Sapi4DriverTest, QueueOnlyIgnoresAudioStillPlaying) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("um texto");
  EXPECT_EQ(driver_.PendingTexts(), 1);
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueOnly));
  // MakeText gives a started, samples, done sequence. The next Busy takes these events, hands the
  // samples to the sink and ends the pending text, while sink_.busy alone keeps kQueueAndAudio
  // true.
  voice_->MakeText({800, 800});
  sink_.busy = true;
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueOnly)) << "the text was consumed";
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueAndAudio)) << "its audio still plays";
  EXPECT_TRUE(driver_.AudioPlaying());
  sink_.busy = false;
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  EXPECT_EQ(sink_.samples, (std::vector<int16_t>{800, 800}));
}

TEST_F(Sapi4DriverTest, StopWithNothingPlayingOnlyClearsTheCounts) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("na fila");
  // With the sink idle, Stop leaves the audio untouched, but still purges the voice and zeroes the
  // count.
  driver_.Stop();
  EXPECT_EQ(sink_.resets, 0);
  EXPECT_EQ(driver_.PendingTexts(), 0);
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  EXPECT_EQ(voice_->purges, 1) << "text not yet heard must not start after the stop";
}

TEST_F(Sapi4DriverTest, StopWhilePlayingResetsTheAudio) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("longo");
  // Without kTextDone, the text is still under way when Busy passes its 900 to the sink, so Stop
  // has audio to reset.
  voice_->events.push_back({platform::SynthEvent::Kind::kTextStarted, {}});
  voice_->events.push_back({platform::SynthEvent::Kind::kSamples, {900}});
  sink_.busy = true;
  ASSERT_TRUE(driver_.Busy(BusyScope::kQueueAndAudio));
  driver_.Stop();
  EXPECT_EQ(sink_.resets, 1);
  EXPECT_FALSE(driver_.AudioPlaying());
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
}

TEST_F(Sapi4DriverTest, RefusedTextStopsSpeech) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("primeiro");
  // A refused text drops the count of the earlier accepted one as well, and purges the voice.
  voice_->queue_result = false;
  driver_.Speak("segundo");
  EXPECT_EQ(driver_.PendingTexts(), 0);
  EXPECT_EQ(voice_->purges, 1);
}

TEST_F(Sapi4DriverTest, RejectedOutputFileIsAFailedStart) {
  // An output file in a folder that does not exist makes Start fail.
  EXPECT_FALSE(driver_.Start(1, 0, 0, "/sem/pasta/alguma/fala.wav"));
}

}  // namespace
}  // namespace speech
