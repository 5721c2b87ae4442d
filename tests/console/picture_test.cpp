// Tests of the picture overlay's BMP rules and of the clipboard without a host clipboard.
#include "console/picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "console/clipboard.hpp"
#include "console/console.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"

namespace console {
namespace {

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// A BMP of `width` x `height` (negative: top-down) with `bits` per pixel and the given
// information-header size; pixels left zero, to be filled by the caller.
std::string Bmp(int width, int height, int bits, uint32_t header = 40, uint32_t colours = 0) {
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  const size_t palette = bits <= 8 ? (colours ? colours : 1u << bits) * 4 : 0;
  const size_t offset = 14 + 40 + palette;
  std::string b(offset + stride * std::abs(height), '\0');
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, static_cast<uint32_t>(offset));
  Put32(b, 14, header);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<char>(bits);
  Put32(b, 46, colours);
  return b;
}

std::string Pixel(const platform::Picture& p, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * p.width + x) * 3;
  return std::to_string(p.rgb[at]) + "," + std::to_string(p.rgb[at + 1]) + "," +
         std::to_string(p.rgb[at + 2]);
}

TEST(PictureTest, TwentyFourBitRowsRunBottomToTop) {
  std::string b = Bmp(2, 2, 24);
  const size_t pixels = 54;
  b[pixels + 2] = static_cast<char>(255);  // bottom row, first pixel: blue-green-red order, red
  b[pixels + 8 + 3] =
      static_cast<char>(200);  // top row (after 8 bytes of padded row), 2nd pixel blue
  const auto picture = DecodeBmp(b);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 2);
  EXPECT_EQ(Pixel(*picture, 0, 1), "255,0,0");
  EXPECT_EQ(Pixel(*picture, 1, 0), "0,0,200");
  EXPECT_EQ(Pixel(*picture, 0, 0), "0,0,0");
}

TEST(PictureTest, TopDownAndPalettedPictures) {
  std::string b = Bmp(3, -1, 8, 40, 2);
  b[54 + 4] = 10, b[54 + 5] = 20, b[54 + 6] = 30;  // colour 1: blue 10, green 20, red 30
  b[62 + 1] = 1;
  const auto picture = DecodeBmp(b);
  ASSERT_TRUE(picture);
  EXPECT_EQ(Pixel(*picture, 1, 0), "30,20,10");
  EXPECT_EQ(Pixel(*picture, 0, 0), "0,0,0");
  std::string mono = Bmp(9, 1, 1);
  mono[54 + 4] = static_cast<char>(255), mono[54 + 5] = static_cast<char>(255),
            mono[54 + 6] = static_cast<char>(255);
  mono[62] = static_cast<char>(0x80);  // the first pixel is colour 1
  const auto one_bit = DecodeBmp(mono);
  ASSERT_TRUE(one_bit);
  EXPECT_EQ(Pixel(*one_bit, 0, 0), "255,255,255");
  EXPECT_EQ(Pixel(*one_bit, 1, 0), "0,0,0");
}

TEST(PictureTest, RefusedPictures) {
  std::string cut = Bmp(4, 4, 24);
  cut.resize(cut.size() - 1);
  const std::string refused[] = {
      Bmp(2, 2, 24, 124),  // a version 5 header
      Bmp(2, 2, 24, 12),   // an OS/2 header
      Bmp(2, 2, 2),        // no such depth
      cut,                 // pixels cut short
      "BM",
      "",
  };
  for (const std::string& b : refused) EXPECT_FALSE(DecodeBmp(b)) << b.size();
}

class PictureOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
    OpenConsole();
  }
  void Write(const std::string& name, std::string_view contents) {
    std::ofstream(home_.Path("c/" + name), std::ios::binary) << contents;
  }
  test_support::TempHome home_;
};

TEST_F(PictureOverlayTest, AFailedLoadKeepsTheEarlierPicture) {
  Write("boa.bmp", Bmp(2, 2, 24));
  Write("ruim.bmp", Bmp(2, 2, 24, 124));
  EXPECT_TRUE(LoadPicture("c:\\BOA.BMP"));  // names compare without case
  EXPECT_FALSE(LoadPicture("c:\\ruim.bmp"));
  EXPECT_FALSE(LoadPicture("c:\\falta.bmp"));
  EXPECT_TRUE(HasPicture());
  RemovePicture();
  EXPECT_FALSE(HasPicture());
}

TEST_F(PictureOverlayTest, InProcessClipboardCutsToTheBufferSize) {
  CopyToClipboard(std::string("abc\0def", 7));
  EXPECT_EQ(PasteFromClipboard(100), "abc");
  EXPECT_EQ(PasteFromClipboard(3), "ab");
  EXPECT_EQ(PasteFromClipboard(1), "");
  EXPECT_EQ(PasteFromClipboard(0), "");
}

}  // namespace
}  // namespace console
