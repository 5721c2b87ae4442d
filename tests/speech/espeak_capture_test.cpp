// espeak-ng through the wave output onto the capture device, as a user hears it: a sentence is
// sound from its first sample, and a key cuts long speech at once and stays queued.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/wave_output.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "speech/engine_driver.hpp"
#include "speech/engine_switch.hpp"
#include "tests/audio/audio_test_support.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

constexpr size_t kRate = 22050;

class EspeakCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
    console::OpenConsole();
    console::ResetWaveOutputForTests(platform::CreateCaptureAudioDevice(capture_.string()));
    UseEngineDriverForTests(EngineKind::kSapi5, nullptr);
    ASSERT_TRUE(StartEngine(1, 0, 0, "", 5));
  }
  void TearDown() override {
    StopSpeaking();
    CloseEngine();
    console::DiscardQueuedKeys();
    console::ResetWaveOutputForTests();
  }

  std::vector<int16_t> Captured() { return audio_test::CaptureSamples(capture_); }

  // Waits as the speech front does: poll, then sleep in the message queue until woken.
  // `until` ends the wait early; bounded so a broken device fails instead of hanging.
  template <typename Until>
  void WaitSpeech(Until until) {
    for (int i = 0; i < 2000 && IsSpeaking(speech::BusyScope::kQueueAndAudio) && !until(); ++i) {
      console::WaitMessage();
    }
  }

  testing_support::TempDir dir_;
  std::filesystem::path capture_ = dir_.path() / "fala.wav";
};

TEST_F(EspeakCaptureTest, SentenceIsHeard) {
  SpeakText("Bem-vindo ao Oraven. O canal est\xE1 carregado.");
  WaitSpeech([] { return false; });
  EXPECT_FALSE(IsSpeaking(speech::BusyScope::kQueueAndAudio));
  const std::vector<int16_t> samples = Captured();
  ASSERT_GT(samples.size(), kRate);  // over a second of speech
  EXPECT_GE(std::abs(samples.front()), 64) << "no lead-in silence";
  size_t loud = 0;
  for (int16_t s : samples) loud += std::abs(s) > 1000;
  EXPECT_GT(loud, kRate / 4);
}

TEST_F(EspeakCaptureTest, KeyCutsSpeechAtOnceAndStaysQueued) {
  for (int i = 0; i < 4; ++i) {
    SpeakText("Esta \xE9 uma frase comprida que o usu\xE1rio interrompe com uma tecla.");
  }
  WaitSpeech([this] { return Captured().size() > kRate / 2; });
  ASSERT_GT(Captured().size(), kRate / 2) << "speech was heard before the key";
  console::PushKey('x');
  IsSpeaking(speech::BusyScope::kQueueAndAudio);  // the wave output sees the key and goes silent
  StopSpeaking();
  const size_t at_key = Captured().size();
  console::WaitPumping(300);
  IsSpeaking(speech::BusyScope::kQueueAndAudio);
  EXPECT_LE(Captured().size(), at_key + 512) << "nothing more after the key";
  EXPECT_LT(at_key, 8 * kRate) << "far less than the four sentences";
  EXPECT_FALSE(IsSpeaking(speech::BusyScope::kQueueAndAudio));
  EXPECT_EQ(console::ReadKeyByte(), 'x');
}

}  // namespace
}  // namespace speech
