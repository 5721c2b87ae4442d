// The one WAV module: every header we write is read back by the reader with its format, and
// the reader refuses what is not PCM or not RIFF/WAVE.
#include "platform/audio/wave_file.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

std::vector<uint8_t> Image(const WaveFormat& format, const std::vector<uint8_t>& samples) {
  const auto header = WaveHeader(format, static_cast<uint32_t>(samples.size()));
  std::vector<uint8_t> image(kWaveHeaderSize + samples.size());
  std::copy(header.begin(), header.end(), image.begin());
  std::copy(samples.begin(), samples.end(), image.begin() + kWaveHeaderSize);
  return image;
}

TEST(WaveFile, HeadersWeWriteAreReadBackWithTheirFormat) {
  struct Case {
    uint32_t rate;
    uint16_t bits;
  };
  for (const Case c : {Case{11025, 8}, Case{16000, 16}, Case{22050, 16}}) {
    SCOPED_TRACE(c.rate);
    const auto image = Image(MonoPcm(c.rate, c.bits), std::vector<uint8_t>(100, 7));
    const auto data = LocateWaveData(image);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->offset, kWaveHeaderSize);
    EXPECT_EQ(data->size, 100u);
    EXPECT_EQ(data->format.format_tag, 1);
    EXPECT_EQ(data->format.channels, 1);
    EXPECT_EQ(data->format.samples_per_second, c.rate);
    EXPECT_EQ(data->format.bits_per_sample, c.bits);
    EXPECT_EQ(data->format.block_align, c.bits / 8);
    EXPECT_EQ(data->format.bytes_per_second, c.rate * (c.bits / 8));
    // The RIFF size counts everything after its own field.
    EXPECT_EQ(image[4] | image[5] << 8, static_cast<int>(image.size() - 8));
  }
}

TEST(WaveFile, ATruncatedDataChunkGivesTheBytesPresent) {
  auto image = Image(MonoPcm(11025, 8), std::vector<uint8_t>(100, 7));
  image.resize(kWaveHeaderSize + 10);
  ASSERT_TRUE(LocateWaveData(image));
  EXPECT_EQ(LocateWaveData(image)->size, 10u);
  const auto chunk = DataChunk(image);
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->size(), 10u);
}

TEST(WaveFile, NonPcmOrNonRiffIsRefused) {
  WaveFormat adpcm = MonoPcm(8000, 8);
  adpcm.format_tag = 2;
  EXPECT_FALSE(LocateWaveData(Image(adpcm, {1, 2, 3})));
  // DataChunk reads voice files whatever their format says.
  EXPECT_TRUE(DataChunk(Image(adpcm, {1, 2, 3})));
  auto not_riff = Image(MonoPcm(8000, 8), {1, 2, 3});
  not_riff[0] = 'X';
  EXPECT_FALSE(LocateWaveData(not_riff));
  EXPECT_FALSE(DataChunk(not_riff));
  EXPECT_FALSE(DataChunk(std::vector<uint8_t>{'R', 'I', 'F', 'F'}));
}

}  // namespace
}  // namespace platform
