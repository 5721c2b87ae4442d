// Tests of the capture audio device: the file's format, what is kept and in what order, the
// conversion of every input format, idle time left out, and a reset heard at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/capture/capture_converter.hpp"
#include "tests/audio/audio_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace platform {
namespace {

using audio_test::CaptureSamples;
using audio_test::DoneReports;
using ::testing::Each;
using ::testing::ElementsAre;

// Samples are written little-endian. The cast to uint16_t before the shift keeps the high byte of
// a negative value free of sign extension: -3 becomes 0xFD, 0xFF.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return bytes;
}

// Each test gets a fresh folder, and DoneReports holds the process's message queue for as long as
// the test runs.
class CaptureDeviceTest : public ::testing::Test {
 protected:
  std::filesystem::path Path(const char* name) { return dir_.path() / name; }

  testing_support::TempDir dir_;
  DoneReports done_;
};

TEST_F(CaptureDeviceTest, FileIsAValidEmptyWaveBeforeAnythingPlays) {
  // The header is checked right after creation, before Open.
  auto device = CreateCaptureAudioDevice(Path("vazio.wav"));
  const auto b = audio_test::ReadBytes(Path("vazio.wav"));
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  // The offsets follow the standard WAV header: channels at 22, rate at 24, bits at 34 and data
  // size at 40.
  EXPECT_EQ(audio_test::Le32(b, 24), 22050u);  // rate
  EXPECT_EQ(b[22], 1);                         // mono
  EXPECT_EQ(b[34], 16);                        // bits
  EXPECT_EQ(audio_test::Le32(b, 40), 0u);
}

// Two sounds with a pause between: both kept, in order, sample for sample, and the pause
// leaves nothing behind.
TEST_F(CaptureDeviceTest, KeepsEverySoundInOrderWithoutTheIdleTime) {
  auto device = CreateCaptureAudioDevice(Path("som.wav"));
  // The input is opened in the capture file's own format, so the samples must come through
  // unchanged.
  ASSERT_EQ(device->Open({22050, 16, 1}, -1), kAudioOk);
  std::vector<int16_t> first(2205), second(1500);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<int16_t>(i * 11);
  // The size_t product wraps, and the cast keeps its low 16 bits. That gives -3·i, down to -4497.
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<int16_t>(-3 * i);
  ASSERT_EQ(device->Queue(Pcm16(first), 1, Repeat::kOnce), kAudioOk);
  ASSERT_TRUE(done_.WaitFor(1));
  // The device sits idle here. The expected samples have no gap, so idle time must not be written
  // as silence.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_EQ(device->Queue(Pcm16(second), 2, Repeat::kOnce), kAudioOk);
  ASSERT_TRUE(done_.WaitFor(2));
  EXPECT_THAT(done_.tags, ElementsAre(1, 2));
  std::vector<int16_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(CaptureSamples(Path("som.wav")), expected);
}

struct ConversionCase {
  const char* name;
  PcmFormat format;
  std::vector<uint8_t> frame;  // repeated
  int16_t value;               // what each captured sample is
  // For example, 1 102 frames at 11 025 Hz become 2 204 samples at 22 050 Hz.
  size_t captured;             // samples kept from 1 102 input frames (within 2)
};

TEST_F(CaptureDeviceTest, EveryFormatBecomesSixteenBitMonoAt22050) {
  const ConversionCase cases[] = {
      {"8-bit mono 11 025", {11025, 8, 1}, {200}, 72 * 256, 2204},
      {"8-bit stereo 22 050", {22050, 8, 2}, {228, 28}, 0, 1102},
      {"16-bit stereo 44 100", {44100, 16, 2}, {0x00, 0x10, 0x00, 0x30}, 0x2000, 551},
      {"16-bit mono 8 000", {8000, 16, 1}, {0x9C, 0xFF}, -100, 3035},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each format writes its own file.
    const auto path = dir_.path() / (std::string(c.name) + ".wav");
    auto device = CreateCaptureAudioDevice(path);
    ASSERT_EQ(device->Open(c.format, -1), kAudioOk);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 1102; ++i) bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
    // Clearing the tags makes WaitFor(1) wait for this case's report and not count an earlier
    // case's.
    done_.tags.clear();
    ASSERT_EQ(device->Queue(bytes, 5, Repeat::kOnce), kAudioOk);
    ASSERT_TRUE(done_.WaitFor(1));
    const auto samples = CaptureSamples(path);
    EXPECT_NEAR(static_cast<double>(samples.size()), static_cast<double>(c.captured), 2.0);
    EXPECT_THAT(samples, Each(c.value));
  }
}

TEST_F(CaptureDeviceTest, ResetStopsTheSoundAndReportsEveryBlockAtOnce) {
  auto device = CreateCaptureAudioDevice(Path("parado.wav"));
  ASSERT_EQ(device->Open({22050, 8, 1}, -1), kAudioOk);
  // Two such blocks make about 88 200 samples of output.
  const std::vector<uint8_t> long_sound(22050 * 2, 200);  // two seconds
  ASSERT_EQ(device->Queue(long_sound, 1, Repeat::kOnce), kAudioOk);
  ASSERT_EQ(device->Queue(long_sound, 2, Repeat::kOnce), kAudioOk);
  // The reset waits until the device has written some samples.
  ASSERT_TRUE(audio_test::WaitUntil([&] { return !CaptureSamples(Path("parado.wav")).empty(); }));
  device->Reset();
  done_.Pump();
  EXPECT_THAT(done_.tags, ElementsAre(1, 2));  // reported before Reset returned
  const size_t at_reset = CaptureSamples(Path("parado.wav")).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const size_t later = CaptureSamples(Path("parado.wav")).size();
  EXPECT_EQ(later, at_reset);  // nothing of the dropped blocks is written after the reset
  // 22 050 samples is one second of output, far under the four seconds queued.
  EXPECT_LT(later, 22050u);    // far less than what was queued
  // After a reset the device takes blocks again.
  EXPECT_EQ(device->Queue(long_sound, 3, Repeat::kOnce), kAudioOk);  // plays again after
  device->Close();
}

TEST_F(CaptureDeviceTest, LoopPlaysUntilResetAndIsNeverReported) {
  auto device = CreateCaptureAudioDevice(Path("laco.wav"));
  ASSERT_EQ(device->Open({22050, 8, 1}, -1), kAudioOk);
  ASSERT_EQ(device->Queue(std::vector<uint8_t>(100, 255), 9, Repeat::kLoop), kAudioOk);
  // More than 500 samples from a 100-sample block means the block was repeated at least five
  // times.
  ASSERT_TRUE(audio_test::WaitUntil([&] { return CaptureSamples(Path("laco.wav")).size() > 500; }));
  device->Reset();
  done_.Pump();
  // The looping block gets no report, not even on a reset.
  EXPECT_TRUE(done_.tags.empty());
  EXPECT_GT(CaptureSamples(Path("laco.wav")).size(), 500u);  // the 100 samples many times over
}

TEST_F(CaptureDeviceTest, RefusesFormatsItCannotPlay) {
  auto device = CreateCaptureAudioDevice(Path("formato.wav"));
  EXPECT_EQ(device->Open({11025, 24, 1}, -1), kAudioBadFormat);
  EXPECT_EQ(device->Open({11025, 8, 3}, -1), kAudioBadFormat);
  EXPECT_EQ(device->Open({0, 8, 1}, -1), kAudioBadFormat);
  // A correct format with output number 4 is refused with a different code.
  EXPECT_EQ(device->Open({11025, 8, 1}, 4), kAudioBadDeviceId);
  // After all these refusals the device is still closed, so Queue reports a bad handle.
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(device->Queue(std::vector<uint8_t>(10), 1, Repeat::kOnce), kAudioInvalidHandle);
}

}  // namespace
}  // namespace platform
