// The one wait for the end of speech (ESCREVE, FALA, SOLETRA, FALAHORA and the speech front's
// own): it sleeps in the message queue between polls of the engine, so an engine whose busy
// poll posts itself a wake-up is asked a few times, not thousands, and a key still ends the
// wait at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "platform/message_queue.hpp"
#include "speech/engine_driver.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"

namespace console {
namespace {

using namespace std::chrono_literals;

// Busy from a text until `done`; each busy poll posts a wake-up, as the SAPI 5 and SAPI 5.4
// drivers do while their synthesizer works.
class SelfWakingDriver final : public speech::EngineDriver {
 public:
  bool Start(int, int, int, std::string_view) override { return true; }
  void Speak(std::string_view) override { speaking = true; }
  bool Busy(speech::BusyScope) override {
    ++polls;
    if (!speaking || done) return false;
    platform::Messages().Post({platform::MessageId::kWakeEngine});
    return true;
  }
  void Stop() override { speaking = false; }
  void Close() override {}

  std::atomic<bool> speaking = false;
  std::atomic<bool> done = false;
  std::atomic<int> polls = 0;
};

class WaitForSilenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
    home_.MakeFolder("config/oraven");
    auto driver = std::make_unique<SelfWakingDriver>();
    driver_ = driver.get();
    speech::UseEngineDriverForTests(speech::EngineKind::kSapi5, std::move(driver));
    ReconfigureSpeech(3, EngineUse::kEngine, 5, 0, 0, 1);
    ASSERT_TRUE(EngineActive());
  }
  void TearDown() override {
    ReconfigureSpeech(3, EngineUse::kBuiltIn, 0, 0, 0, 0);
    speech::UseEngineDriverForTests(speech::EngineKind::kSapi5, nullptr);
    DiscardQueuedKeys();
  }

  // Ends the speech from another thread after a while, with the wake-up an engine posts.
  std::thread FinishLater(std::chrono::milliseconds after) {
    return std::thread([this, after] {
      std::this_thread::sleep_for(after);
      driver_->done = true;
      platform::Messages().Post({platform::MessageId::kWakeEngine});
    });
  }

  test_support::TempHome home_;
  SelfWakingDriver* driver_ = nullptr;
};

TEST_F(WaitForSilenceTest, OwnWakeUpsDoNotMakeTheWaitPoll) {
  Speak("uma frase");
  driver_->polls = 0;
  std::thread engine = FinishLater(600ms);
  WaitForSilence();
  engine.join();
  EXPECT_TRUE(driver_->done) << "the wait ended only when the speech had";
  // A poll after the engine's news and at most one every quarter second besides; a wait
  // that took its own wake-ups for news would poll thousands of times.
  EXPECT_LT(driver_->polls, 20);
}

TEST_F(WaitForSilenceTest, AKeyEndsTheWaitAndStopsTheSpeech) {
  Speak("uma frase");
  std::thread typist([] {
    std::this_thread::sleep_for(100ms);
    platform::Messages().Post({platform::MessageId::kChar, 'x', 0});
  });
  WaitForSilence();
  typist.join();
  EXPECT_FALSE(driver_->done);
  EXPECT_FALSE(driver_->speaking) << "the key stopped the engine";
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyByte(), 'x');
}

}  // namespace
}  // namespace console
