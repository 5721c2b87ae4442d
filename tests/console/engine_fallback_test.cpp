// An engine that stops answering after it started: the text it could not take and every text
// after it are spoken by the built-in voice, which says once why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "console/speech_log.hpp"
#include "speech/engine_driver.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"

namespace console {
namespace {

// Takes `answered` texts, then is lost.
class FailingDriver final : public speech::EngineDriver {
 public:
  bool Start(int, int, int, std::string_view) override { return true; }
  void Speak(std::string_view text) override {
    if (answered-- > 0) {
      spoken.emplace_back(text);
    } else {
      lost = true;
    }
  }
  bool Busy(speech::BusyScope) override { return false; }
  void Stop() override {}
  void Close() override { ++closes; }
  bool Lost() const override { return lost; }
  std::string FailureReason() const override {
    return lost ? "O servidor de fala n\xE3o respondeu" : "";
  }

  int answered = 1;
  bool lost = false;
  int closes = 0;
  std::vector<std::string> spoken;
};

class EngineFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
    home_.MakeFolder("config/oraven");
    auto driver = std::make_unique<FailingDriver>();
    driver_ = driver.get();
    speech::UseEngineDriverForTests(speech::EngineKind::kSapi54, std::move(driver));
    ReconfigureSpeech(3, EngineUse::kEngine, 54, 0, 0, 1);
    ASSERT_TRUE(EngineActive());
    ObserveSpeechLog([this](char kind, std::string_view text) {
      said_.push_back(std::string(1, kind) + " " + std::string(text));
    });
  }
  void TearDown() override {
    ObserveSpeechLog(nullptr);
    ReconfigureSpeech(3, EngineUse::kBuiltIn, 0, 0, 0, 0);
    speech::UseEngineDriverForTests(speech::EngineKind::kSapi54, nullptr);
  }

  test_support::TempHome home_;
  FailingDriver* driver_ = nullptr;
  std::vector<std::string> said_;
};

TEST_F(EngineFallbackTest, TheBuiltInVoiceTakesOverAndSaysWhyOnce) {
  Speak("um");
  Speak("dois");
  Speak("tr\xEAs");
  WaitForSilence();
  EXPECT_EQ(driver_->spoken, std::vector<std::string>{"um"});
  EXPECT_EQ(driver_->closes, 1);
  EXPECT_FALSE(EngineActive());
  // "dois" is logged as the engine is given it, and again when the built-in voice says it.
  EXPECT_EQ(said_,
            (std::vector<std::string>{"T um", "T dois",
                                      "T O servidor de fala n\xE3o respondeu. Fala a voz interna.",
                                      "T dois", "T tr\xEAs"}));
}

}  // namespace
}  // namespace console
