// What the console hands the Portuguese engine through the speech host: a data file's message
// as a console line (and standard error), and plain playback that sets the recorded voice's
// speed-up and shortening aside for an utterance and gives them back after it.
#include <gtest/gtest.h>

#include <string>

#include "console/console.hpp"
#include "console/speech_host.hpp"
#include "console/wave_output.hpp"
#include "speech/speech_host.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"

namespace console {
namespace {

class EngineHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
    OpenConsole();
    InstallSpeechHost();
  }
  void TearDown() override {
    SetWaveFast(false);
    SetWaveCut(false);
  }
};

TEST_F(EngineHostTest, AMessageIsAConsoleLineAndALineOnStandardError) {
  const std::string message =
      "portug.pro:2: Configura\xE7\xE3o da pros\xF3"
      "dia: fonema errado: a";
  testing::internal::CaptureStderr();
  speech::Host().show_message(message);
  const std::string error = testing::internal::GetCapturedStderr();
  EXPECT_EQ(RowText(1).substr(0, message.size()), message);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(error,
            "portug.pro:2: Configura\xC3\xA7\xC3\xA3o da pros\xC3\xB3"
            "dia: fonema errado: a\n");
}

TEST_F(EngineHostTest, PlainPlaybackSetsTheRecordedVoiceModesAsideAndRestoresThem) {
  for (const bool on : {false, true}) {
    SetWaveFast(on);
    SetWaveCut(on);
    speech::Host().plain_playback(true);
    EXPECT_FALSE(WaveFast());
    EXPECT_FALSE(WaveCut());
    speech::Host().plain_playback(false);
    EXPECT_EQ(WaveFast(), on);
    EXPECT_EQ(WaveCut(), on);
  }
}

}  // namespace
}  // namespace console
