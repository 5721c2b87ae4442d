// Tests of the choice of audio device by ORAVEN_AUDIO, and of the fallback when there is no
// sound card.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/audio_device.hpp"
#include "tests/audio/audio_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace platform {
namespace {

TEST(AudioFactory, OravenAudioNamesTheBackend) {
  test_support::TempHome home;
  home.Set("ORAVEN_AUDIO", "null");
  EXPECT_EQ(CreateAudioDevice()->Name(), "null");
  const std::string file = home.Path("saida.wav");
  home.Set("ORAVEN_AUDIO", "capture:" + file);
  EXPECT_EQ(CreateAudioDevice()->Name(), "capture");
  EXPECT_EQ(std::filesystem::file_size(file), 44u);
}

TEST(AudioFactory, NoSoundCardFallsBackToNullWithOneLine) {
  test_support::TempHome home;
  home.Set("SDL_AUDIODRIVER", "placa-inexistente");
  testing::internal::CaptureStderr();
  home.Set("ORAVEN_AUDIO", "sdl");
  const auto asked = CreateAudioDevice();
  home.Unset("ORAVEN_AUDIO");
  const auto by_default = CreateAudioDevice();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(asked->Name(), "null");
  EXPECT_EQ(by_default->Name(), "null");
  EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1);
}

TEST(AudioFactory, NullDeviceReportsEveryBlockAtOnce) {
  audio_test::DoneReports done;
  auto device = CreateNullAudioDevice();
  ASSERT_EQ(device->Open({11025, 8, 1}, -1), kAudioOk);
  device->Queue(std::vector<uint8_t>(100), 4, Repeat::kOnce);
  device->Queue(std::vector<uint8_t>(100), 5, Repeat::kLoop);
  device->Queue(std::vector<uint8_t>(100), 6, Repeat::kOnce);
  done.Pump();
  EXPECT_THAT(done.tags, ::testing::ElementsAre(4, 6));
  EXPECT_EQ(device->Open({11025, 24, 1}, -1), kAudioBadFormat);
}

}  // namespace
}  // namespace platform
