// Sounds played in the background ("play FILE" without an open) over a backend that counts
// what it is asked: a script that plays the same short sound once per loaded entry must not
// make a new player, nor restart the sound, for every entry.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/media/media_control.hpp"
#include "tests/support/temp_home.hpp"

namespace platform {
namespace {

struct Counts {
  int players = 0;
  int seeks = 0;
  int unpauses = 0;
  bool ended = false;
};

class CountingPlayer : public MediaPlayer {
 public:
  explicit CountingPlayer(Counts& counts) : counts_(counts) {}
  Status Load(const std::string&) override { return Success(); }
  void SetPaused(bool paused) override {
    if (!paused) {
      ++counts_.unpauses;
      counts_.ended = false;
    }
  }
  void Seek(int64_t) override { ++counts_.seeks; }
  int64_t Position() override { return 0; }
  int64_t Length() override { return 500; }
  bool Ended() override { return counts_.ended; }
  void SetStopAt(std::optional<int64_t>) override {}
  void SetRepeat(bool) override {}
  void SetVolumes(int, int) override {}
  void SetSpeed(double) override {}
  void ShowVideo(uint64_t) override {}

 private:
  Counts& counts_;
};

class CountingBackend : public MediaBackend {
 public:
  explicit CountingBackend(Counts& counts) : counts_(counts) {}
  std::string_view Name() const override { return "contador"; }
  std::unique_ptr<MediaPlayer> NewPlayer() override {
    ++counts_.players;
    return std::make_unique<CountingPlayer>(counts_);
  }

 private:
  Counts& counts_;
};

class MediaBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(home_.Path("c/tique.wav")) << "RIFF";
    media_ = CreateMediaControl(std::make_unique<CountingBackend>(counts_), {});
  }
  std::string Send(const std::string& command) { return media_->Send(command); }

  test_support::TempHome home_;
  Counts counts_;
  std::unique_ptr<MediaControl> media_;
};

TEST_F(MediaBackgroundTest, PlayingAgainWhileItSoundsLeavesTheSoundAlone) {
  for (int entry = 0; entry < 1000; ++entry) EXPECT_EQ(Send("play c:\\tique.wav"), "");
  EXPECT_EQ(counts_.players, 1);
  EXPECT_EQ(counts_.unpauses, 1);
  EXPECT_EQ(counts_.seeks, 0);
  EXPECT_EQ(Send("status c:\\tique.wav mode"), "playing");
}

TEST_F(MediaBackgroundTest, AnEndedSoundPlaysAgainFromItsStartOnTheSamePlayer) {
  for (int entry = 0; entry < 100; ++entry) {
    Send("play c:\\tique.wav");
    EXPECT_EQ(Send("status c:\\tique.wav mode"), "playing");
    counts_.ended = true;  // the sound is over before the next entry
    EXPECT_EQ(Send("status c:\\tique.wav mode"), "stopped");
  }
  EXPECT_EQ(counts_.players, 1);
  EXPECT_EQ(counts_.seeks, 99);  // every play after the first starts over
  EXPECT_EQ(counts_.unpauses, 100);
}

TEST_F(MediaBackgroundTest, APlayWithAnEndOrRepeatIsNotSkipped) {
  Send("play c:\\tique.wav");
  Send("play c:\\tique.wav from 100 to 400");
  EXPECT_EQ(counts_.seeks, 1);
  // The earlier play had an end: a plain play must clear it, so it is not skipped either.
  Send("play c:\\tique.wav");
  EXPECT_EQ(counts_.unpauses, 3);
  Send("play c:\\tique.wav");
  EXPECT_EQ(counts_.unpauses, 3);
  EXPECT_EQ(counts_.players, 1);
}

}  // namespace
}  // namespace platform
