// Media control strings played by mpv on real files and a local HTTP server: modes,
// positions, lengths, seeks, volumes, device numbers and the answers to bad input.
#include "platform/media/media_control.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "tests/audio/audio_test_support.hpp"
#include "tests/support/media_fixtures.hpp"
#include "tests/support/temp_home.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;
using media_test::WaitUntil;

class MediaControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<test_support::TempHome>();
    home_->Set("ORAVEN_AUDIO", "null");
    ASSERT_TRUE(media_test::MakeTone(home_->Path("c/tom.wav"), 3, 440));
    ASSERT_TRUE(media_test::MakeTone(home_->Path("c/tom.ogg"), 3, 440));
  }
  void TearDown() override {
    media_.reset();
    home_.reset();
  }

  // The control is made after the test has chosen its sound output.
  MediaControl& Media() {
    if (!media_) media_ = CreateMediaControl(CreateMediaBackend({}), {});
    return *media_;
  }
  std::string Send(const std::string& command) { return Media().Send(command); }
  int64_t Number(const std::string& command) {
    const std::string answer = Send(command);
    return answer.empty() ? -1 : std::stoll(answer);
  }

  std::unique_ptr<test_support::TempHome> home_;
  std::unique_ptr<MediaControl> media_;
};

TEST_F(MediaControlTest, LocalFilesPlayPauseResumeSeekAndClose) {
  for (const char* file : {"c:\\tom.wav", "c:\\TOM.OGG"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Send(std::string("open \"") + file + "\" alias som"), "1");
    EXPECT_NEAR(Number("status som length"), 3000, 30);
    EXPECT_EQ(Send("status som mode"), "stopped");
    EXPECT_EQ(Send("set som time format milliseconds"), "");
    EXPECT_EQ(Send("status som time format"), "milliseconds");

    EXPECT_EQ(Send("play som"), "");
    EXPECT_EQ(Send("status som mode"), "playing");
    EXPECT_TRUE(WaitUntil([&] { return Number("status som position") >= 300; }));

    Send("pause som");
    EXPECT_EQ(Send("status som mode"), "paused");
    const int64_t held = Number("status som position");
    std::this_thread::sleep_for(300ms);
    EXPECT_NEAR(Number("status som position"), held, 5);
    Send("resume som");
    EXPECT_EQ(Send("status som mode"), "playing");

    Send("seek som to 1000");
    EXPECT_EQ(Send("status som mode"), "stopped");
    EXPECT_EQ(Number("status som position"), 1000);
    Send("play som from 2500");
    EXPECT_GE(Number("status som position"), 2500);
    // It plays to the end and stops there.
    EXPECT_TRUE(WaitUntil([&] { return Send("status som mode") == "stopped"; }));
    EXPECT_NEAR(Number("status som position"), 3000, 60);
    // "play" at the end plays it again from the start.
    Send("play som");
    EXPECT_EQ(Send("status som mode"), "playing");
    EXPECT_LT(Number("status som position"), 2000);

    Send("close som");
    EXPECT_EQ(Send("status som mode"), "");
  }
}

TEST_F(MediaControlTest, DevicesAreNumberedFromOneAndNumbersAreReused) {
  EXPECT_EQ(Send("open c:\\tom.wav alias a"), "1");
  EXPECT_EQ(Send("open c:\\tom.ogg alias b"), "2");
  EXPECT_EQ(Send("open c:\\tom.ogg alias B"), "");  // aliases ignore case
  // Both play at once, each on its own.
  Send("play a");
  Send("play b from 1000");
  EXPECT_EQ(Send("status a mode"), "playing");
  EXPECT_EQ(Send("status B mode"), "playing");
  Send("pause A");
  EXPECT_EQ(Send("status a mode"), "paused");
  EXPECT_EQ(Send("status b mode"), "playing");
  EXPECT_GE(Number("status b position"), 1000);

  Send("close a");
  EXPECT_EQ(Send("open c:\\tom.wav alias c"), "1");
  Send("close all");
  EXPECT_EQ(Send("status b mode"), "");
  EXPECT_EQ(Send("open c:\\tom.wav alias musica"), "1");
  // Without an alias the element names the device.
  EXPECT_EQ(Send("open c:\\tom.ogg"), "2");
  EXPECT_EQ(Send("status c:\\tom.ogg length").empty(), false);
}

TEST_F(MediaControlTest, PlayWithoutOpenPlaysInTheBackgroundOutsideTheNumbering) {
  EXPECT_EQ(Send("play c:\\tom.wav"), "");
  EXPECT_EQ(Send("status c:\\tom.wav mode"), "playing");
  // A script's own open still answers 1 while the sound plays.
  EXPECT_EQ(Send("open c:\\tom.ogg alias musica"), "1");
  Send("seek c:\\tom.wav to 2900");
  Send("play c:\\tom.wav");
  // Once it has ended it is closed by itself, a few seconds later.
  EXPECT_TRUE(WaitUntil([&] { return Send("status c:\\tom.wav mode").empty(); }, 20s));
  // An unquoted file name with blanks.
  ASSERT_TRUE(media_test::MakeTone(home_->Path("c/dois sons.wav"), 1, 440));
  EXPECT_EQ(Send("play c:\\dois sons.wav"), "");
  EXPECT_EQ(Send("status \"c:\\dois sons.wav\" mode"), "playing");
}

// A script that plays a short sound per loaded entry hears it start again only once it has
// had the time to sound: mpv's null output reaches the end of a short file at once, and the
// sound was started anew for every entry.
TEST_F(MediaControlTest, AShortSoundPlayedPerEntryStartsAgainOnlyOnceItHasSounded) {
  ASSERT_TRUE(media_test::MakeTone(home_->Path("c/tique.wav"), 0.3, 880, 11025, 1));
  int plays = 0;
  MediaHost host;
  host.played = [&](std::string_view) { ++plays; };
  media_ = CreateMediaControl(CreateMediaBackend({}), host);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitUntil([&] {
    Send("play c:\\tique.wav");
    return plays >= 3;
  }, 20s));
  // Two whole soundings lie between the first start and the third.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms);
}

TEST_F(MediaControlTest, AStreamFromALocalServerPlaysAndSeeks) {
  media_test::HttpServer server({"serve", home_->Path("c")});
  ASSERT_NE(server.port(), 0);
  const std::string open = "open \"mpegvideo!" + server.Url("tom.ogg") + "\" alias musica";
  ASSERT_EQ(Send(open), "1");
  EXPECT_NEAR(Number("status musica length"), 3000, 30);
  EXPECT_EQ(Send("window musica handle 0"), "");  // no window: sound only
  Send("play musica");
  EXPECT_TRUE(WaitUntil([&] { return Number("status musica position") >= 200; }));
  Send("seek musica to 2000");
  Send("play musica");
  EXPECT_GE(Number("status musica position"), 2000);
  Send("setaudio musica left volume to 980");
  Send("setaudio musica right volume to 980");
  EXPECT_EQ(Send("status musica volume"), "980");
  EXPECT_EQ(Send("status musica mode"), "playing");
  Send("close musica");
  // The same stream as a WAV file.
  ASSERT_EQ(Send("open \"mpegvideo!" + server.Url("tom.wav") + "\" alias musica"), "1");
  EXPECT_NEAR(Number("status musica length"), 3000, 30);
}

TEST_F(MediaControlTest, BadInputAnswersEmptyAtOnce) {
  std::string noise(20000, '\0');
  std::mt19937 random(7);
  for (char& c : noise) c = static_cast<char>(random());
  home_->Write("c/ruido.mp3", noise);
  home_->MakeFolder("c/pasta");
  media_test::HttpServer closing({"close"});
  media_test::HttpServer missing({"404"});
  const std::string cases[] = {
      "open c:\\nao_existe.wav alias x",
      "open c:\\ruido.mp3 alias x",
      "open c:\\pasta alias x",
      "open \"mpegvideo!" + closing.Url("tv.ts") + "\" alias x",
      "open \"mpegvideo!" + missing.Url("tv.ts") + "\" alias x",
      "open c:\\tom.wav alias " + std::string(2000, 'a'),
      "status x mode",
      "play x from 10",
      "seek x to 10",
      "close x",
      "abrir c:\\tom.wav",
      "play c:\\nao_existe.wav",
  };
  for (const std::string& command : cases) {
    SCOPED_TRACE(command.substr(0, 80));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(command), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
  }
  // After all that, the first open is still device 1.
  EXPECT_EQ(Send("open c:\\tom.wav alias x"), "1");
  EXPECT_EQ(Send("open c:\\tom.wav alias x"), "");  // the alias is taken
  EXPECT_EQ(Send("setaudio x volume to 1001"), "");
  EXPECT_EQ(Send("play x from 2000 to 1000"), "");
}

TEST_F(MediaControlTest, ADeadStreamGivesUpWithinSeconds) {
  media_test::HttpServer silent({"silent"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send("open \"mpegvideo!" + silent.Url("tv.ts") + "\" alias musica"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 12s);
  EXPECT_EQ(Send("open c:\\tom.wav alias musica"), "1");
}

TEST_F(MediaControlTest, WithoutABackendEveryAnswerIsEmpty) {
  auto none = CreateMediaControl(CreateNullMediaBackend(), {});
  EXPECT_EQ(none->Send("open c:\\tom.wav alias som"), "");
  EXPECT_EQ(none->Send("status som mode"), "");
  EXPECT_EQ(none->BackendName(), "null");
}

// The capture device keeps what the media played, mixed at its format (16-bit mono 22 050 Hz).
TEST_F(MediaControlTest, CapturedSoundFollowsPlayAndVolume) {
  const std::string capture = home_->Path("captura.wav");
  home_->Set("ORAVEN_AUDIO", "capture:" + capture);
  ASSERT_TRUE(media_test::MakeTone(home_->Path("c/longo.wav"), 2, 440));
  ASSERT_EQ(Send("open c:\\longo.wav alias som"), "1");
  Send("play som");
  ASSERT_TRUE(WaitUntil([&] { return Number("status som position") >= 900; }));
  Send("setaudio som left volume to 500");
  Send("setaudio som right volume to 500");
  ASSERT_TRUE(WaitUntil([&] { return Send("status som mode") == "stopped"; }));
  // The stop is the player's; the last blocks still go through the device into the file.
  ASSERT_TRUE(
      WaitUntil([&] { return audio_test::CaptureSamples(capture).size() >= 22050 * 19 / 10; }));
  Send("close som");

  const auto samples = audio_test::CaptureSamples(capture);
  // About two seconds of the tone, at its pitch.
  EXPECT_NEAR(samples.size() / 22050.0, 2.0, 0.25);
  ASSERT_GT(samples.size(), 22050u);
  EXPECT_NEAR(media_test::Pitch(std::vector<int16_t>(samples.begin() + 2000, samples.end())), 440, 5);
  // The second second is about half as loud as the first.
  const double loud = media_test::Rms(samples, 2205, 11025);
  const double soft = media_test::Rms(samples, samples.size() - 11025, 8820);
  EXPECT_GT(loud, 1000);
  EXPECT_NEAR(soft / loud, 0.5, 0.08);
}

TEST_F(MediaControlTest, CaptureKeepsNothingAfterPauseOrStop) {
  const std::string capture = home_->Path("captura.wav");
  home_->Set("ORAVEN_AUDIO", "capture:" + capture);
  ASSERT_EQ(Send("open c:\\tom.wav alias som"), "1");
  Send("play som");
  ASSERT_TRUE(WaitUntil([&] { return Number("status som position") >= 500; }));
  Send("pause som");
  const size_t at_pause = audio_test::CaptureSamples(capture).size();
  std::this_thread::sleep_for(400ms);
  // At most a block or two that was already on its way.
  EXPECT_LT(audio_test::CaptureSamples(capture).size(), at_pause + 22050 / 10);
  Send("close som");
}

}  // namespace
}  // namespace platform
