// speech-dispatcher for real behind the SAPI 5.4 driver, on a private daemon.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/speechd/speech_service.hpp"
#include "speech/sapi54/sapi54_driver.hpp"
#include "tests/speech/fake_voice.hpp"
#include "tests/speech/speech_daemon.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

class SpeechDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshState();
    ASSERT_TRUE(daemon_.ready()) << "speech-dispatcher did not start";
    home_.Set("SPEECHD_ADDRESS", daemon_.address());
  }
  void TearDown() override {
    driver_.Stop();
    driver_.Close();
  }

  bool WaitSilent() {
    for (int i = 0; i < 500; ++i) {
      if (!driver_.Busy(BusyScope::kQueueAndAudio)) return true;
    }
    return false;
  }

  test_support::TempHome home_;
  testing::SpeechDaemon daemon_;
  testing::RecordingSink beeps_;
  Sapi54Driver driver_{platform::SpeechDispatcher(), beeps_};
};

TEST_F(SpeechDispatcherTest, VoiceOneIsBrazilianAndSpeaksUntilTheEnd) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  EXPECT_EQ(driver_.VoiceCount(), 3);
  driver_.Speak("Ol\xE1 voc\xEA");
  EXPECT_TRUE(driver_.Busy(BusyScope::kQueueAndAudio)) << "the module takes 0.3 s";
  ASSERT_TRUE(WaitSilent());
  // The module hands its command Latin-1: accents that arrive whole crossed as UTF-8.
  EXPECT_EQ(daemon_.Said(), "brasil:Ol\xE1 voc\xEA\n");
}

TEST_F(SpeechDispatcherTest, VoiceOutOfRangeSpeaksWithTheFirst) {
  ASSERT_TRUE(driver_.Start(9, 5, 0, ""));
  EXPECT_EQ(driver_.VoiceIndex(), 1);
  driver_.Close();
  ASSERT_TRUE(driver_.Start(3, 0, 0, ""));
  driver_.Speak("");
  driver_.Speak("fim");
  ASSERT_TRUE(WaitSilent());
  EXPECT_NE(daemon_.Said().find("ingles:fim"), std::string::npos) << daemon_.Said();
}

TEST_F(SpeechDispatcherTest, StopCancelsWhatIsQueued) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("um");
  driver_.Speak("dois");
  driver_.Speak("tr\xEAs");
  driver_.Stop();
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(daemon_.Said().find("tr"), std::string::npos) << daemon_.Said();
}

// A server that takes every text and never tells its end (speech-dispatcher whose audio
// cannot open): each wait for silence still ends, a bounded time after the last text.
class MuteService final : public platform::SpeechService {
 public:
  bool Open() override { return true; }
  std::vector<platform::VoiceEntry> Voices() override { return {{"v", "v", "pt-br"}}; }
  bool SelectVoice(const platform::VoiceEntry&) override { return true; }
  bool SetRate(int) override { return true; }
  bool Say(std::string_view) override { return true; }
  void Cancel() override {}
  bool WaitSilent(std::chrono::milliseconds limit) override {
    std::this_thread::sleep_for(limit);
    return false;
  }
  void Close() override {}
  uint64_t BeginCount() override { return 0; }
};

TEST(SpeechDispatcherMuteTest, AServerThatNeverAnswersIsTakenAsSilent) {
  testing_support::FreshState();
  testing::RecordingSink beeps;
  Sapi54Driver driver(std::make_unique<MuteService>(), beeps);
  ASSERT_TRUE(driver.Start(1, 0, 0, ""));
  const auto start = std::chrono::steady_clock::now();
  driver.Speak("Menu principal");
  EXPECT_TRUE(driver.Busy(BusyScope::kQueueAndAudio));
  while (driver.Busy(BusyScope::kQueueAndAudio)) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "never ended";
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, Sapi54Driver::kAnswerLimit);
}

TEST(SpeechDispatcherAbsentTest, NoDaemonIsAFailedStart) {
  testing_support::FreshState();
  test_support::TempHome home;
  home.Set("SPEECHD_ADDRESS", "unix_socket:" + home.Path("nenhum.sock"));
  testing::RecordingSink beeps;
  Sapi54Driver driver(platform::SpeechDispatcher(), beeps);
  EXPECT_FALSE(driver.Start(1, 0, 0, ""));
  driver.Speak("nada");
  EXPECT_FALSE(driver.Busy(BusyScope::kQueueAndAudio));
}

}  // namespace
}  // namespace speech
