// IMAGEM of a JPEG in the console's SDL window under a private Xvfb: rotalino shows the picture
// at pixel 10, 20, the window's pixels are read back, and no c:\$$$.bmp is left; HANDLE
// gives that window's id.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "build_paths.hpp"
#include "tests/support/jpeg_file.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/x_session.hpp"

namespace {

using namespace x_session;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kBlack{0, 0, 0};

bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

TEST(PictureWindow, JpegIsShownInTheSdlWindow) {
  Xvfb x;
  ASSERT_TRUE(x.Running()) << "Xvfb did not start (tools/install-packages.sh installs it)";
  test_support::TempHome home;
  home.Set("DISPLAY", x.Name());
  home.Set("ORAVEN_DISPLAY", "sdl");
  home.Set("ORAVEN_AUDIO", "null");
  home.Set("XDG_CACHE_HOME", home.Path("cache"));
  testing_support::InstallVoiceData(home.Path("c"));
  home.Write("config/oraven/Oraven.ini", "[VIDEO]\r\nLARGURALETRA=10\r\nALTURALETRA=20\r\n");
  // 40 x 30: the left half red, the right half blue.
  home.Write("c/imagens/Canal.jpg", testing_support::MakeJpeg(40, 30, [](int px, int) {
               return px < 20 ? testing_support::PixelRgb{255, 0, 0}
                              : testing_support::PixelRgb{0, 0, 255};
             }));
  home.Write("imagem.rot",
             "IMAGEM \"c:\\imagens\\canal.JPG\" 10 20\nLE TECLA $k\nHANDLE $h\nESCREVE $h\n");
  const pid_t program =
      Spawn({ORAVEN_ROTALINO, home.Path("imagem.rot")},
            {"SDL_RENDER_DRIVER=software", "ORAVEN_SCREEN_DUMP=" + home.Path("screen.txt")});
  const std::string xdotool = "DISPLAY=" + x.Name() + " xdotool ";
  const std::string window = Output(xdotool + "search --sync --name rotalino | head -1");
  ASSERT_FALSE(window.empty());
  const uint64_t id = std::stoull(window);
  const bool shown = Eventually([&] {
    const Screenshot shot(x.Name(), id);
    return shot.Valid() && Near(shot.At(12, 22), kRed);
  });
  EXPECT_TRUE(shown) << "the picture never appeared at 10, 20";
  const Screenshot shot(x.Name(), id);
  ASSERT_TRUE(shot.Valid());
  EXPECT_TRUE(Near(shot.At(10, 20), kRed));
  EXPECT_TRUE(Near(shot.At(10, 49), kRed));   // its bottom left
  EXPECT_TRUE(Near(shot.At(49, 20), kBlue));  // its top right
  EXPECT_EQ(shot.At(9, 20), kBlack);          // the window around it
  EXPECT_EQ(shot.At(50, 20), kBlack);
  EXPECT_EQ(shot.At(10, 50), kBlack);
  EXPECT_FALSE(std::filesystem::exists(home.Path("c/$$$.bmp")));
  Output(xdotool + "windowfocus --sync " + window);
  std::this_thread::sleep_for(500ms);  // keys in the first moments of the focus can be lost
  Output(xdotool + "key Return");
  EXPECT_EQ(WaitFor(program, 10s), 0);
  // HANDLE gave the window's X11 id.
  const std::string dump = testing_support::ReadFile(home.Path("screen.txt"));
  EXPECT_EQ(dump.substr(0, dump.find('\n')), std::to_string(id));
}

}  // namespace
