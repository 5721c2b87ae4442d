// Tests of the wave output: block rules, the ring, fast and cut modes, stopping on a key, wave
// files good and bad, and the device's failure reports.
#include "console/wave_output.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "build_paths.hpp"
#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/console/fake_audio_device.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"

namespace console {
namespace {

using console_test::Completion;
using console_test::DeviceLog;
using console_test::FakeAudioDevice;
using ::testing::Each;
using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

// The folder of sample wave files, good and bad, under the source tree.
const std::string kCorpus = std::string(ORAVEN_SOURCE_DIR) + "/tests/data/wave/";

// Reads a whole file as bytes, so a missing file gives an empty vector.
Bytes testing_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test runs a headless console with a fake audio device. SetUp installs a device that
// completes every block as soon as it is given.
class WaveOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
    OpenConsole();
    UseDevice(Completion::kAtOnce);
  }
  // Resetting without a device drops the fake and whatever sound it was holding.
  void TearDown() override {
    DiscardQueuedKeys();
    ResetWaveOutputForTests();
  }

  // Makes a new log each time, so block counts, opens and resets start from zero. The padded
  // second name is listed back trimmed.
  void UseDevice(Completion completion) {
    log_ = std::make_shared<DeviceLog>();
    log_->names = {"Alto-falantes", "  Fones USB  "};
    ResetWaveOutputForTests(std::make_unique<FakeAudioDevice>(log_, completion));
  }

  // Returns PlayPcm's result, where 0 means the sound was accepted.
  int Play(const Bytes& samples, int rate, int channels, int bits) {
    return PlayPcm(samples.data(), samples.size(), rate, channels, bits);
  }

  // The ring index given to each block, in the order handed over.
  std::vector<int64_t> Tags() {
    std::vector<int64_t> tags;
    for (const auto& block : log_->blocks) tags.push_back(block.tag);
    return tags;
  }

  test_support::TempHome home_;
  std::shared_ptr<DeviceLog> log_;
};

// ---- the block rules ----

struct BlockCase {
  const char* name;
  size_t count;
  int channels;
  int bits;
  // This counts any padding the rules add.
  size_t played;         // bytes handed to the device
  bool last_at_silence;  // the last sample given is 128
};

// Only 8-bit mono is changed. 100 samples are padded with silence to 256, and a short sound's last
// sample becomes 128. A full 8192-sample block keeps its last sample. 16-bit and stereo blocks
// pass unchanged.
TEST_F(WaveOutputTest, BlockRulesPadShortEightBitMonoAndEndAtSilence) {
  const BlockCase cases[] = {
      {"100 samples, 8-bit mono", 100, 1, 8, 256, true},
      {"300 samples, 8-bit mono", 300, 1, 8, 300, true},
      {"a full block, 8-bit mono", 8192, 1, 8, 8192, false},
      {"100 bytes, 16-bit mono", 100, 1, 16, 100, false},
      {"100 bytes, 8-bit stereo", 100, 2, 8, 100, false},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device per case, so blocks[0] is this case's only block.
    UseDevice(Completion::kAtOnce);
    ASSERT_EQ(Play(Bytes(c.count, 200), 11025, c.channels, c.bits), 0);
    ASSERT_EQ(log_->blocks.size(), 1u);
    const Bytes& block = log_->blocks[0].bytes;
    ASSERT_EQ(block.size(), c.played);
    EXPECT_EQ(block[c.count - 1] == 128, c.last_at_silence);
    EXPECT_THAT(Bytes(block.begin(), block.begin() + static_cast<long>(c.count) - 1), Each(200));
    EXPECT_THAT(Bytes(block.begin() + static_cast<long>(c.count), block.end()), Each(128));
  }
}

// 24 586 bytes make three full blocks plus one of 10 bytes. The 16-bit sound is not padded, and
// the device is opened only once.
TEST_F(WaveOutputTest, LongSoundIsCutIntoBlocksOfTheRing) {
  UseDevice(Completion::kAtOnce);
  Bytes sound(3 * 8192 + 10);
  // The bytes wrap from 0 to 255, so any reordering between blocks would show.
  std::iota(sound.begin(), sound.end(), 0);
  ASSERT_EQ(Play(sound, 22050, 1, 16), 0);
  ASSERT_EQ(log_->blocks.size(), 4u);
  EXPECT_THAT(Tags(), ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(log_->AllBytes(), sound);
  EXPECT_THAT(log_->opens, ElementsAre(platform::PcmFormat{22050, 16, 1}));
}

// A device that plays at its own pace: never more than 16 blocks are out, the ring indices
// wrap from 16 to 1, and every byte arrives in order.
TEST_F(WaveOutputTest, RingHoldsAtMostSixteenBlocksAndWraps) {
  // This device finishes blocks on its own, so the ring fills and drains as playing goes on.
  UseDevice(Completion::kBackground);
  constexpr int kBlocks = 40;
  Bytes sound(kBlocks * 8192);
  // Each byte holds its block's number, so order is checked across the ring's wrap.
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<uint8_t>(i / 8192);
  ASSERT_EQ(Play(sound, 22050, 1, 16), 0);
  while (WaveBusy()) WaitMessage();
  EXPECT_LE(log_->most_outstanding, 16u);
  EXPECT_EQ(log_->most_outstanding, 16u);
  ASSERT_EQ(log_->blocks.size(), static_cast<size_t>(kBlocks));
  // Block 16 gets index 16 and block 17 gets 1, then the cycle repeats.
  for (int i = 0; i < kBlocks; ++i) EXPECT_EQ(log_->blocks[i].tag, i % 16 + 1);
  EXPECT_EQ(log_->AllBytes(), sound);
  EXPECT_EQ(WaveQueuedBlocks(), 0);
}

// This device completes nothing until the test tells it to. The first 16 blocks fill the ring.
// With a key waiting, the next play resets the device once, empties the ring and still returns 0.
// The key is left for the script.
TEST_F(WaveOutputTest, FullRingWithAKeyWaitingStopsAtOnceAndKeepsTheKey) {
  UseDevice(Completion::kByTest);
  ASSERT_EQ(Play(Bytes(16 * 8192, 1), 22050, 1, 16), 0);
  EXPECT_EQ(WaveQueuedBlocks(), 16);
  PushKey('x');
  EXPECT_EQ(Play(Bytes(8192, 2), 22050, 1, 16), 0);
  EXPECT_EQ(log_->blocks.size(), 16u);  // the 17th never went out
  EXPECT_EQ(log_->resets, 1);
  EXPECT_EQ(WaveQueuedBlocks(), 0);
  EXPECT_EQ(QueuedKeyCount(), 1);
}

// A device that stops reporting must not hang the program: after 2 s the sound is dropped.
TEST_F(WaveOutputTest, StalledDeviceIsGivenUpAfterTwoSeconds) {
  // The 17th block finds no free slot and no block ever completes, so the device is reset and the
  // sound dropped. The call still returns 0.
  UseDevice(Completion::kByTest);
  ASSERT_EQ(Play(Bytes(17 * 8192, 1), 22050, 1, 16), 0);
  EXPECT_EQ(log_->blocks.size(), 16u);
  EXPECT_EQ(log_->resets, 1);
  EXPECT_EQ(WaveQueuedBlocks(), 0);
}

// ---- stopping on a key ----

TEST_F(WaveOutputTest, WaveBusyResetsWhenAKeyIsWaiting) {
  // Three blocks are queued and completing the oldest leaves two. The queued key then makes
  // WaveBusy reset the device and report idle.
  UseDevice(Completion::kByTest);
  ASSERT_EQ(Play(Bytes(3 * 8192, 1), 22050, 1, 16), 0);
  EXPECT_TRUE(WaveBusy());
  log_->CompleteOldest();
  EXPECT_TRUE(WaveBusy());
  EXPECT_EQ(WaveQueuedBlocks(), 2);
  PushKey(' ');
  EXPECT_FALSE(WaveBusy());
  EXPECT_EQ(log_->resets, 1);
  EXPECT_EQ(WaveQueuedBlocks(), 0);
  EXPECT_EQ(QueuedKeyCount(), 1);  // the key stays for the script
}

TEST_F(WaveOutputTest, WithoutStopOnKeyAWaitingKeyLetsTheSoundPlay) {
  UseDevice(Completion::kByTest);
  // With stopping on a key turned off, the reset is not done.
  SetWaveStopOnKey(false);
  ASSERT_EQ(Play(Bytes(2 * 8192, 1), 22050, 1, 16), 0);
  PushKey(' ');
  EXPECT_TRUE(WaveBusy());
  EXPECT_EQ(log_->resets, 0);
}

TEST_F(WaveOutputTest, KeyWaitingBeforeAFilePlaysNothing) {
  // Enter is already queued, so the file returns 0 and plays nothing. The key is not consumed.
  PushKey(13);
  EXPECT_EQ(PlayWaveFile(kCorpus + "good_8bit_mono.wav"), 0);
  EXPECT_TRUE(log_->blocks.empty());
  EXPECT_EQ(QueuedKeyCount(), 1);
}

// ---- fast and cut ----

TEST_F(WaveOutputTest, FastRateIsOneAndAHalfRoundedToEven) {
  // 1.5 times the rate, with halves rounded to even. 16 537.5 becomes 16 538 and 16 540.5 becomes
  // 16 540. In fast mode the device is opened at that rate.
  EXPECT_EQ(FastRate(11025), 16538);  // 16 537.5
  EXPECT_EQ(FastRate(11027), 16540);  // 16 540.5
  EXPECT_EQ(FastRate(22050), 33075);
  EXPECT_EQ(FastRate(8000), 12000);
  SetWaveFast(true);
  ASSERT_EQ(Play(Bytes(100, 1), 11025, 1, 8), 0);
  EXPECT_THAT(log_->opens, ElementsAre(platform::PcmFormat{16538, 8, 1}));
}

TEST_F(WaveOutputTest, CutPlaysSixteenBitMonoAsEightBitAndStereoUnchanged) {
  // Each 16-bit sample becomes its high byte with the top bit inverted. So 0x0000 gives 0x80,
  // 0x7FFF gives 0xFF and 0x8000 gives 0x00. The resulting four 8-bit samples are padded to 256.
  SetWaveCut(true);
  // 16-bit mono, under 1 000 samples: converted only (high byte, top bit inverted).
  const Bytes mono16 = {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12};
  ASSERT_EQ(Play(mono16, 11025, 1, 16), 0);
  EXPECT_THAT(log_->opens, ElementsAre(platform::PcmFormat{11025, 8, 1}));
  const Bytes& block = log_->blocks.at(0).bytes;
  ASSERT_EQ(block.size(), 256u);
  EXPECT_THAT(Bytes(block.begin(), block.begin() + 3), ElementsAre(0x80, 0xFF, 0x00));
  EXPECT_EQ(block[3], 128);  // the last sample is set to silence
  UseDevice(Completion::kAtOnce);
  // Cut is set again for the new device before the stereo case.
  SetWaveCut(true);
  const Bytes stereo(4000, 90);
  ASSERT_EQ(Play(stereo, 22050, 2, 16), 0);
  EXPECT_THAT(log_->opens, ElementsAre(platform::PcmFormat{22050, 16, 2}));
  EXPECT_EQ(log_->AllBytes(), stereo);
}

// Both A.wav and rapido\a.wav are found without regard to case. The fast file's 3000 samples are
// played whole, with only the last set to silence. The 500-sample file is never heard.
TEST_F(WaveOutputTest, CutPrefersTheFastRecordingAndDoesNotShortenIt) {
  // The same name in "rapido\" holds a different, long sound.
  Bytes fast_samples(3000);
  for (size_t i = 0; i < fast_samples.size(); ++i) fast_samples[i] = i % 100 == 30 ? 250 : 140;
  // Builds a 44-byte 8-bit mono 11 025 Hz header. The RIFF size is left at zero, and the data size
  // is appended little-endian.
  const auto wave = [](const Bytes& samples) {
    std::string image =
        "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x11\x2B\0\0\x11\x2B\0\0\x01\0\x08\0data"s;
    const auto n = static_cast<uint32_t>(samples.size());
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<char>(n >> (8 * i)));
    image.append(samples.begin(), samples.end());
    return image;
  };
  home_.Write("c/som/A.wav", wave(Bytes(500, 100)));
  home_.Write("c/som/rapido/a.wav", wave(fast_samples));
  SetWaveCut(true);
  EXPECT_EQ(PlayWaveFile("c:\\som\\a.wav"), 0);
  Bytes expected = fast_samples;
  expected.back() = 128;
  EXPECT_EQ(log_->AllBytes(), expected);
  EXPECT_TRUE(WaveCut());  // restored after the call
}

// ---- wave files ----

struct FileCase {
  const char* file;
  // Zero means played, -1 means rejected silently, and kAudioBadFormat marks a format the device
  // refuses.
  int result;
  size_t played;  // bytes of samples handed over before block rules
};

// Good files play even with extra chunks, an 18-byte fmt, odd-case ids or cut-short data. A
// zero-sized data chunk returns 0 but plays nothing.
TEST_F(WaveOutputTest, WaveFileCorpusPlaysGoodFilesAndRejectsBadOnesSilently) {
  const FileCase cases[] = {
      {"good_8bit_mono.wav", 0, 300},
      {"good_16bit_stereo.wav", 0, 200},
      {"chunk_between.wav", 0, 300},
      {"fmt_18_bytes.wav", 0, 300},
      {"mixed_case_ids.wav", 0, 300},
      {"truncated_data.wav", 0, 300},
      {"odd_16bit.wav", 0, 300},
      {"data_size_zero.wav", 0, 0},
      {"not_riff.wav", -1, 0},
      {"not_wave.wav", -1, 0},
      {"non_pcm.wav", -1, 0},
      {"fmt_not_first.wav", -1, 0},
      {"short_fmt.wav", -1, 0},
      {"chunk_beyond_end.wav", -1, 0},
      {"empty.wav", -1, 0},
      {"header_only.wav", -1, 0},
      {"no_data_chunk.wav", -1, 0},
      {"missing.wav", -1, 0},
      {"bits_24.wav", platform::kAudioBadFormat, 0},
      {"zero_rate.wav", platform::kAudioBadFormat, 0},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    UseDevice(Completion::kAtOnce);
    EXPECT_EQ(PlayWaveFile(kCorpus + c.file), c.result);
    const Bytes played = log_->AllBytes();
    if (c.played == 0) {
      EXPECT_TRUE(played.empty());
      continue;
    }
    // Padding can make more bytes than the file holds.
    ASSERT_GE(played.size(), c.played);
    const Bytes file = testing_bytes(kCorpus + c.file);
    // The first 40 played bytes must occur in the file, which shows they are its samples.
    const auto data = std::search(file.begin(), file.end(), played.begin(), played.begin() + 40);
    EXPECT_NE(data, file.end()) << "the samples played are the file's";
  }
}

// Pieces of 8 192 bytes, but never a last piece under 256 bytes unless the chunk is.
TEST_F(WaveOutputTest, DataChunkIsReadInPiecesThatLeaveNoShortTail) {
  // If a full piece would leave a tail under 256 bytes, it is cut 256 shorter. 8193 gives 7936 and
  // 257. 8447 gives 7936 and 511. 8448 already leaves a tail of exactly 256.
  const std::pair<size_t, std::vector<size_t>> cases[] = {
      {8192, {8192}},      {8193, {7936, 257}},         {8447, {7936, 511}},
      {8448, {8192, 256}}, {20000, {8192, 8192, 3616}},
  };
  for (const auto& [size, pieces] : cases) {
    SCOPED_TRACE(size);
    UseDevice(Completion::kAtOnce);
    std::string image =
        "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x11\x2B\0\0\x11\x2B\0\0\x01\0\x08\0data"s;
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<char>(size >> (8 * i)));
    image.append(size, '\x11');
    home_.Write("c/peca.wav", image);
    EXPECT_EQ(PlayWaveFile("c:\\peca.wav"), 0);
    std::vector<size_t> sizes;
    for (const auto& block : log_->blocks) sizes.push_back(block.bytes.size());
    EXPECT_EQ(sizes, pieces);
  }
}

TEST_F(WaveOutputTest, NoWaitReturnsWithTheSoundStillQueued) {
  UseDevice(Completion::kByTest);
  // The file returns while its block is still queued on a device that has not finished it.
  SetWaveNoWait(true);
  EXPECT_EQ(PlayWaveFile(kCorpus + "good_8bit_mono.wav"), 0);
  EXPECT_EQ(WaveQueuedBlocks(), 1);
}

// An in-memory image plays only its data chunk. Bad images play nothing and report no error.
TEST_F(WaveOutputTest, WaveImagePlaysItsDataChunkAndIgnoresBadImages) {
  const Bytes file = testing_bytes(kCorpus + "chunk_between.wav");
  PlayWaveImage(file);
  ASSERT_EQ(log_->blocks.size(), 1u);
  EXPECT_EQ(log_->blocks[0].bytes.size(), 300u);
  UseDevice(Completion::kAtOnce);
  for (const char* bad : {"not_riff.wav", "non_pcm.wav", "empty.wav", "chunk_beyond_end.wav"}) {
    PlayWaveImage(testing_bytes(kCorpus + bad));
  }
  EXPECT_TRUE(log_->blocks.empty());
}

// The 8-bit sound waits for the 16-bit one to end, then the device is opened again in the new
// format, giving three blocks in all.
TEST_F(WaveOutputTest, AnotherFormatReopensTheDeviceAfterTheSoundEnds) {
  UseDevice(Completion::kBackground);
  ASSERT_EQ(Play(Bytes(2 * 8192, 1), 22050, 1, 16), 0);
  ASSERT_EQ(Play(Bytes(500, 1), 11025, 1, 8), 0);
  EXPECT_THAT(log_->opens,
              ElementsAre(platform::PcmFormat{22050, 16, 1}, platform::PcmFormat{11025, 8, 1}));
  EXPECT_EQ(log_->blocks.size(), 3u);
}

// ---- devices ----

TEST_F(WaveOutputTest, BlockTheDeviceCouldNotPlayIsReportedInEnglish) {
  // The device reports a failed block with kAudioNoDriver. The report appears on row 1 and takes
  // the queued Enter, which leaves the ring and the key queue empty.
  UseDevice(Completion::kByTest);
  ASSERT_EQ(Play(Bytes(500, 1), 11025, 1, 8), 0);
  log_->CompleteOldest(platform::kAudioNoDriver);
  PushKey(13);  // the Enter that the report waits for
  PumpAllMessages();
  EXPECT_THAT(RowText(1), ::testing::StartsWith("No device driver is present."));
  EXPECT_EQ(WaveQueuedBlocks(), 0);
  EXPECT_EQ(QueuedKeyCount(), 0);
}

// SAIDADEAUDIO in [TRADUTOR] matches "Fones USB" without regard to case, giving device 1. An
// unknown name gives -1. Each StartWaveOutput call reads the setting again.
TEST_F(WaveOutputTest, SettingNamesTheOutputWithoutCase) {
  EXPECT_THAT(WaveDeviceNames(), ElementsAre("Alto-falantes", "Fones USB"));
  home_.Write("config/oraven/Oraven.ini", "[TRADUTOR]\r\nSAIDADEAUDIO=fones usb\r\n");
  StartWaveOutput();
  EXPECT_EQ(WaveDeviceNumber(), 1);
  home_.Write("config/oraven/Oraven.ini", "[TRADUTOR]\r\nSAIDADEAUDIO=HDMI\r\n");
  StartWaveOutput();
  EXPECT_EQ(WaveDeviceNumber(), -1);
}

}  // namespace
}  // namespace console
