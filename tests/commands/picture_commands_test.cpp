// IMAGEM: BMP and JPEG pictures handed to the display at their position, the picture removed,
// the failures and the "&" marker, and the converted file c:\$$$.bmp never left behind.
#include "commands/picture_commands.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "console/picture.hpp"
#include "platform/jpeg/jpeg_decoder.hpp"
#include "tests/commands/command_test.hpp"
#include "tests/support/jpeg_file.hpp"

namespace {

namespace fs = std::filesystem;
using command_test::CommandTest;
using testing_support::MakeJpeg;
using testing_support::PixelRgb;

// The headless display, keeping the picture the console hands it.
class PictureDisplay : public platform::HeadlessDisplay {
 public:
  PictureDisplay() : HeadlessDisplay(std::nullopt) {}
  // Keeps a copy of the picture when one is given and clears `shown` on null, so a test tells a
  // shown picture from a removal by has_value(); the position is stored either way.
  void SetPicture(const platform::Picture* picture, int x, int y) override {
    shown = picture != nullptr ? std::optional(*picture) : std::nullopt;
    at = {x, y};
  }
  std::optional<platform::Picture> shown;
  platform::Point at;
};

// Left half red, right half blue: a picture whose orientation and colours can be checked.
PixelRgb Halves(int x, int, int width) {
  // Red where x is below width / 2 and blue from there on: width 40 gives red for x 0 to 19, while
  // width 1 gives 1 / 2 = 0, so its only pixel is blue.
  return x < width / 2 ? PixelRgb{255, 0, 0} : PixelRgb{0, 0, 255};
}

std::string HalvesJpeg(int width, int height) {
  return MakeJpeg(width, height, [width](int x, int y) { return Halves(x, y, width); });
}

// Builds the raw picture row by row from the top, three bytes r, g, b per pixel with no row
// padding, so a 6 x 4 picture holds 72 bytes; the BMP tests compare decoded bytes with this
// exactly.
platform::Picture HalvesPicture(int width, int height) {
  platform::Picture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const PixelRgb c = Halves(x, y, width);
      p.rgb.insert(p.rgb.end(), {c.r, c.g, c.b});
    }
  }
  return p;
}

class PictureCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    auto display = std::make_unique<PictureDisplay>();
    // The pointer is taken before the move, which leaves `display` empty; from then on the console
    // owns the object.
    display_ = display.get();
    console::UseDisplay(std::move(display));
  }
  void TearDown() override {
    // Removes any picture the test left shown before the base fixture tears down.
    console::RemovePicture();
    CommandTest::TearDown();
  }

  // Near the colour on each channel (JPEG is lossy).
  static bool Near(const platform::Picture& p, int x, int y, PixelRgb c) {
    // Offset of pixel x, y in the packed rgb bytes: in a 40-wide picture, pixel 37, 2 starts at (2
    // * 40 + 37) * 3 = 351. The size_t cast keeps the product out of int.
    const uint8_t* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
    return std::abs(px[0] - c.r) < 40 && std::abs(px[1] - c.g) < 40 && std::abs(px[2] - c.b) < 40;
  }
  bool ConvertedFileLeft() const { return fs::exists(C("$$$.bmp")); }

  PictureDisplay* display_ = nullptr;
};

// The file is stored as fotos/Canal.JPG and asked for as c:\fotos\canal.jpg, so the name is
// matched regardless of case.
TEST_F(PictureCommandsTest, JpegIsShownAtItsPositionAndTheConvertedFileGoes) {
  WriteC("fotos/Canal.JPG", HalvesJpeg(40, 30));
  EXPECT_FALSE(Fails("IMAGEM \"c:\\fotos\\canal.jpg\" 10 20"));
  ASSERT_TRUE(display_->shown.has_value());
  const platform::Picture& p = *display_->shown;
  EXPECT_EQ(p.width, 40);
  EXPECT_EQ(p.height, 30);
  EXPECT_EQ(display_->at.x, 10);
  EXPECT_EQ(display_->at.y, 20);
  EXPECT_TRUE(Near(p, 2, 2, {255, 0, 0}));
  EXPECT_TRUE(Near(p, 2, 27, {255, 0, 0}));  // top and bottom rows not swapped
  EXPECT_TRUE(Near(p, 37, 2, {0, 0, 255}));
  EXPECT_FALSE(ConvertedFileLeft());
}

// A stale c:\$$$.bmp exists before the command and must be gone after it. The name comes from a
// variable in another case, and y is an expression, 3 * 2 = 6.
TEST_F(PictureCommandsTest, TheLongExtensionAndAnEarlierConvertedFile) {
  WriteC("$$$.bmp", "stale");
  WriteC("foto.jpeg", HalvesJpeg(8, 8));
  SetVar("$f", "FOTO.Jpeg");
  SetVar("X", "3");
  EXPECT_FALSE(Fails("IMAGEM $f X (X * 2)"));
  ASSERT_TRUE(display_->shown.has_value());
  EXPECT_EQ(display_->at.x, 3);
  EXPECT_EQ(display_->at.y, 6);
  EXPECT_FALSE(ConvertedFileLeft());
}

TEST_F(PictureCommandsTest, BmpWithoutPositionAndRemoval) {
  WriteC("p.bmp", console::EncodeBmp(HalvesPicture(6, 4)));
  EXPECT_FALSE(Fails("IMAGEM \"p.bmp\""));
  ASSERT_TRUE(display_->shown.has_value());
  EXPECT_EQ(display_->shown->rgb, HalvesPicture(6, 4).rgb);
  EXPECT_EQ(display_->at.x, 0);
  EXPECT_EQ(display_->at.y, 0);
  // IMAGEM with no operands is no failure and hands the display a null picture.
  EXPECT_FALSE(Fails("IMAGEM"));
  EXPECT_FALSE(display_->shown.has_value());
  EXPECT_FALSE(console::HasPicture());
  EXPECT_FALSE(Fails("IMAGEM \"p.bmp\" 1 1"));
  EXPECT_FALSE(Fails("IMAGEM \"  \""));  // an empty name only removes
  EXPECT_FALSE(console::HasPicture());
}

TEST_F(PictureCommandsTest, UnreadablePicturesFailUnlessMarked) {
  const std::string jpeg = HalvesJpeg(64, 64);
  WriteC("cortada.jpg", jpeg.substr(0, jpeg.size() / 2));
  WriteC("lixo.jpg", "isto nao e uma foto");
  WriteC("vazia.jpg", "");
  WriteC("lixo.bmp", "BM nada");
  WriteC("p.bmp", console::EncodeBmp(HalvesPicture(2, 2)));
  const char* names[] = {"cortada.jpg", "lixo.jpg",  "vazia.jpg",
                         "lixo.bmp",    "falta.bmp", "falta.jpg"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Each round shows a good picture first, so the check below proves that the failing command
    // removed it.
    ASSERT_FALSE(Fails("IMAGEM \"p.bmp\""));
    EXPECT_TRUE(Fails(std::string("IMAGEM \"") + name + "\" 5 5"));
    EXPECT_FALSE(console::HasPicture());  // the earlier picture went first
    // With & after the position, or right after the name, the same unreadable or missing file is
    // no failure.
    EXPECT_FALSE(Fails(std::string("IMAGEM \"") + name + "\" 5 5 &"));
    EXPECT_FALSE(Fails(std::string("IMAGEM \"") + name + "\"&"));
    EXPECT_FALSE(ConvertedFileLeft());
  }
  EXPECT_EQ(Screen(), "");  // no message of its own
}

TEST_F(PictureCommandsTest, OperandFaults) {
  WriteC("p.bmp", console::EncodeBmp(HalvesPicture(2, 2)));
  const char* failing[] = {
      "IMAGEM \"p.bmp\" 10",
      "IMAGEM \"p.bmp\" 10 x",
      "IMAGEM \"p.bmp\" 10 \"2a\"",
      "IMAGEM \"p.bmp\" 1 2 3",
      "IMAGEM &",
  };
  for (const char* line : failing) EXPECT_TRUE(Fails(line)) << line;
  EXPECT_FALSE(console::HasPicture());
}

TEST(JpegDecoder, DecodesWhatTheEncoderWroteAndRefusesDamage) {
  const auto picture = platform::DecodeJpeg(HalvesJpeg(17, 9));
  ASSERT_TRUE(picture.ok()) << picture.error().Describe();
  EXPECT_EQ(picture->width, 17);
  EXPECT_EQ(picture->height, 9);
  EXPECT_EQ(picture->rgb.size(), 17u * 9 * 3);
  const std::string jpeg = HalvesJpeg(32, 32);
  // Cuts at 0, 2 and 100 bytes, and one that drops only the last two bytes; every truncation must
  // be refused.
  for (size_t cut : {size_t{0}, size_t{2}, size_t{100}, jpeg.size() - 2}) {
    EXPECT_FALSE(platform::DecodeJpeg(jpeg.substr(0, cut)).ok()) << cut;
  }
}

TEST(BmpEncoder, RoundTripsThroughTheDecoderWithPaddedRows) {
  // Widths 1, 2, 3 and 5 give rows of 3, 6, 9 and 15 bytes, none a multiple of four, so each row
  // is padded to 4, 8, 12 and 16 bytes in the BMP.
  for (int width : {1, 2, 3, 5}) {
    const platform::Picture p = HalvesPicture(width, 3);
    const auto back = console::DecodeBmp(console::EncodeBmp(p));
    ASSERT_TRUE(back.has_value()) << width;
    EXPECT_EQ(back->rgb, p.rgb) << width;
  }
}

}  // namespace
