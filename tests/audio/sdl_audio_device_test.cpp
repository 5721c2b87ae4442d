// Tests of the SDL audio device through SDL's own "disk" driver, which plays at the real-time
// pace into a raw file: what we queue is what the driver is fed, and a reset stops it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/audio/audio_device.hpp"
#include "tests/audio/audio_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace platform {
namespace {

using audio_test::DoneReports;
using ::testing::ElementsAre;

// SDL's disk driver writes what it plays to a raw file in the temporary home. The test is skipped
// when the device cannot be created.
class SdlAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.Set("SDL_AUDIODRIVER", "disk");
    home_.Set("SDL_DISKAUDIOFILE", raw_);
    auto device = CreateSdlAudioDevice();
    // CreateSdlAudioDevice returns either the device or an error, and the error's description goes
    // into the skip message.
    if (!device) GTEST_SKIP() << "SDL's disk audio driver is not available: " << device.error().Describe();
    device_ = std::move(device).value();
  }
  // The device is released before the fixture's home and message queue go.
  void TearDown() override { device_.reset(); }

  test_support::TempHome home_;
  std::string raw_ = home_.Path("sdlaudio.raw");
  DoneReports done_;
  std::unique_ptr<AudioDevice> device_;
};

TEST_F(SdlAudioDeviceTest, QueuedBlocksReachTheDriverInOrder) {
  EXPECT_EQ(device_->Name(), "sdl");
  ASSERT_EQ(device_->Open({11025, 8, 1}, -1), kAudioOk);
  std::vector<uint8_t> first(1500), second(700);
  // The two blocks use value ranges that do not overlap, 10–109 and 140–189.
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(10 + i % 100);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(140 + i % 50);
  ASSERT_EQ(device_->Queue(first, 1, Repeat::kOnce), kAudioOk);
  ASSERT_EQ(device_->Queue(second, 2, Repeat::kOnce), kAudioOk);
  ASSERT_TRUE(done_.WaitFor(2));
  EXPECT_THAT(done_.tags, ElementsAre(1, 2));
  device_->Close();
  std::vector<uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  const auto raw = audio_test::ReadBytes(raw_);
  // The raw file may begin with silence, so the joined blocks are looked for anywhere in it.
  EXPECT_NE(std::search(raw.begin(), raw.end(), both.begin(), both.end()), raw.end());
}

TEST_F(SdlAudioDeviceTest, ResetReportsEverythingAndStopsFeedingTheDriver) {
  ASSERT_EQ(device_->Open({22050, 16, 1}, -1), kAudioOk);
  // Five seconds of 16-bit mono at 22 050 Hz is 220 500 bytes, all 0x40.
  const std::vector<uint8_t> five_seconds(22050 * 2 * 5, 0x40);
  ASSERT_EQ(device_->Queue(five_seconds, 3, Repeat::kOnce), kAudioOk);
  // Reset once the driver has begun to play it.
  ASSERT_TRUE(audio_test::WaitUntil([&] {
    const auto raw = audio_test::ReadBytes(raw_);
    return std::find(raw.begin(), raw.end(), 0x40) != raw.end();
  }));
  device_->Reset();
  done_.Pump();
  // The one block is reported on the reset although it was only partly played.
  EXPECT_THAT(done_.tags, ElementsAre(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  device_->Close();
  const auto raw = audio_test::ReadBytes(raw_);
  // 44 100 bytes is one second, so the driver stopped being fed soon after the reset.
  EXPECT_LT(std::count(raw.begin(), raw.end(), 0x40), 22050 * 2);  // well under a second
}

TEST_F(SdlAudioDeviceTest, UnknownOutputNumberIsRefused) {
  const int count = static_cast<int>(device_->DeviceNames().size());
  // Output numbers count from 0, so `count` is one past the last output.
  EXPECT_EQ(device_->Open({11025, 8, 1}, count), kAudioBadDeviceId);
  // A 12-bit format is refused.
  EXPECT_EQ(device_->Open({11025, 12, 1}, -1), kAudioBadFormat);
}

}  // namespace
}  // namespace platform
