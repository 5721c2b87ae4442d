// TOCA, MCI, MIDI and ALARME, in the interpreter and through rotalino, heard in the capture
// device.
#include "commands/sound_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/console.hpp"
#include "tests/audio/audio_test_support.hpp"
#include "tests/commands/command_test.hpp"
#include "tests/support/media_fixtures.hpp"

namespace commands {
namespace {

using namespace std::chrono_literals;

class SoundCommandsTest : public command_test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    CloseSoundDevices();
    capture_ = home_->Path("captura.wav");
    home_->Set("ORAVEN_AUDIO", "capture:" + capture_);
    ASSERT_TRUE(media_test::MakeTone(C("tom.wav"), 0.6, 440));
  }
  void TearDown() override {
    CloseSoundDevices();
    CommandTest::TearDown();
  }
  std::vector<int16_t> Captured() { return audio_test::CaptureSamples(capture_); }
  // Pumps for a while, as a script's ESPERA does.
  void Pump(int milliseconds) { console::WaitPumping(static_cast<uint16_t>(milliseconds)); }

  std::string capture_;
};

TEST_F(SoundCommandsTest, MciGivesTheAnswerToTheVariable) {
  ASSERT_FALSE(Run({"MCI $r \"open c:\\tom.wav alias som\""}).failed);
  EXPECT_EQ(Var("$r"), "1");
  SetVar("$cmd", "status som length");
  ASSERT_FALSE(Fails("MCI $r $cmd"));
  EXPECT_NEAR(std::stoi(Var("$r")), 600, 20);
  ASSERT_FALSE(Fails("MCI $r \"status nunca_aberto mode\""));
  EXPECT_EQ(Var("$r"), "");
  EXPECT_TRUE(Fails("MCI $r"));                         // no command
  EXPECT_TRUE(Fails("MCI $r \"close som\" \"extra\""));  // something follows
  EXPECT_TRUE(Fails("MCI"));
  SetVar("$r", "x");
  EXPECT_FALSE(Fails("MCI $r \"open " + std::string(2000, 'x') + "\""));
  EXPECT_EQ(Var("$r"), "");
}

TEST_F(SoundCommandsTest, TocaPlaysToTheEndAndClosesItsDevice) {
  ASSERT_FALSE(Fails("TOCA \"c:\\tom.wav\""));
  ASSERT_FALSE(Fails("MCI $r \"status myfile mode\""));
  EXPECT_EQ(Var("$r"), "");  // closed
  Pump(200);
  const auto samples = Captured();
  EXPECT_NEAR(samples.size() / 22050.0, 0.6, 0.15);
  EXPECT_NEAR(media_test::Pitch(samples), 440, 5);
  // A missing file ends at once and says nothing.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(Fails("TOCA \"c:\\nao_existe.wav\""));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(Screen(), "");
  EXPECT_TRUE(Fails("TOCA"));
  EXPECT_TRUE(Fails("TOCA \"a.wav\" \"b.wav\""));
}

TEST_F(SoundCommandsTest, TocaWithAmpersandGoesOnAtOnce) {
  ASSERT_TRUE(media_test::MakeTone(C("longo.wav"), 3, 440));
  ASSERT_FALSE(Fails("TOCA \"c:\\longo.wav\" &"));
  ASSERT_FALSE(Fails("MCI $r \"status c:\\longo.wav mode\""));
  EXPECT_EQ(Var("$r"), "playing");
  // The script's own devices still start at 1.
  ASSERT_FALSE(Fails("MCI $r \"open c:\\tom.wav alias musica\""));
  EXPECT_EQ(Var("$r"), "1");
}

TEST_F(SoundCommandsTest, MidiChecksItsOperandsAndState) {
  struct Case {
    const char* line;
    bool fails;
  };
  const Case cases[] = {
      {"MIDI NL 1 60 100", true},  // not opened yet
      {"MIDI TERMINA", true},
      {"MIDI PANE", true},
      {"MIDI INICIA", false},
      {"MIDI inicia", true},  // already open
      {"MIDI NL 17 60 100", true},
      {"MIDI NL 0 60 100", true},
      {"MIDI NL 1 128 100", true},
      {"MIDI NL 1 60 128", true},
      {"MIDI NL 1 60", true},
      {"MIDI NL 1 60 100 5", true},
      {"MIDI NL", true},
      {"MIDI NL um 60 100", true},
      {"MIDI XX 1 60", true},
      {"MIDI TT 1 128", true},
      {"MIDI ND 1 60 100", true},
      {"MIDI TT 1 0", false},
      {"MIDI nd 1 60", false},
      {"MIDI PANE", false},
      {"MIDI TERMINA", false},
      {"MIDI TERMINA", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Fails(c.line), c.fails) << c.line;
  EXPECT_EQ(Screen(), "");
}

TEST_F(SoundCommandsTest, MidiNoteIsHeardAtItsPitch) {
  SetVar("$nota", "60");
  ASSERT_FALSE(Run({"MIDI INICIA", "MIDI TT 1 73", "MIDI NL 1 $nota 100"}).failed);  // a flute
  Pump(700);
  ASSERT_FALSE(Fails("MIDI ND 1 60"));
  Pump(300);
  const auto samples = Captured();
  ASSERT_GT(samples.size(), 22050u / 2);
  EXPECT_GT(media_test::Rms(samples, 2205, 4410), 300);
  EXPECT_NEAR(media_test::Pitch(std::vector<int16_t>(samples.begin() + 2205, samples.end())), 261.6, 4);
}

TEST_F(SoundCommandsTest, AlarmeSoundsItsToneForItsTime) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_FALSE(Fails("ALARME 440 200"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 195ms);  // it blocks for the tone
  const auto samples = Captured();
  EXPECT_NEAR(static_cast<double>(samples.size()), 0.2 * 22050, 0.2 * 22050 * 0.05);
  EXPECT_NEAR(media_test::Pitch(samples), 440, 3);

  EXPECT_TRUE(Fails("ALARME 30000 100"));
  EXPECT_TRUE(Fails("ALARME 440 20001"));
  EXPECT_TRUE(Fails("ALARME -1 100"));
  EXPECT_TRUE(Fails("ALARME alto 100"));
  EXPECT_TRUE(Fails("ALARME 440"));
  EXPECT_FALSE(Fails("ALARME 0 50"));  // a pause, silent
  EXPECT_FALSE(Fails("ALARME 440 0 resto ignorado"));
  EXPECT_EQ(Captured().size(), samples.size());
}

TEST(AlarmSamples, AreASineWithQuietEnds) {
  const auto samples = AlarmSamples(1000, 100);
  ASSERT_EQ(samples.size(), 2205u);
  EXPECT_EQ(samples.front(), 0);
  EXPECT_LT(std::abs(samples.back()), 200);
  EXPECT_NEAR(media_test::Rms(samples, 200, 1800), 32767 * 0.5 / std::sqrt(2.0), 300);
  EXPECT_TRUE(AlarmSamples(0, 100).empty());
}

// TOCA stops at a key typed while it plays, and takes the key: the next read gets the next.
TEST(SoundCommandsProgram, TocaIsCutByAKeyThatIsTaken) {
  testing_support::TempDir dir;
  const std::string capture = (dir.path() / "captura.wav").string();
  ASSERT_TRUE(media_test::MakeTone((dir.path() / "longo.wav").string(), 4, 440));
  const std::string script = dir.Write("toca.rot",
                                       "TOCA \"" + (dir.path() / "longo.wav").string() +
                                           "\"\nLE $k MUDO &\nESCREVE \"tecla \" $k\n");
  const auto run = testing_support::RunRotalino(script, "wait: 700\na\nb\n", {"ORAVEN_AUDIO=capture:" + capture});
  EXPECT_NE(run.screen.find("tecla b"), std::string::npos) << run.screen;
  // The tone leads the capture (the program's last words follow it): 20 ms windows at its
  // steady level, counted from the start.
  const auto samples = audio_test::CaptureSamples(capture);
  const double level = media_test::Rms(samples, 2205, 2205);
  size_t tone = 0;
  while (tone + 441 <= samples.size() && std::abs(media_test::Rms(samples, tone, 441) - level) < 0.2 * level) {
    tone += 441;
  }
  EXPECT_GT(level, 5000);
  EXPECT_GT(tone / 22050.0, 0.4);
  EXPECT_LT(tone / 22050.0, 1.5);
}

}  // namespace
}  // namespace commands
