// TOCA, MCI, MIDI and ALARME, in the interpreter and through rotalino, heard in the capture
// device.
#include "build_paths.hpp"
#include "commands/sound_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/console.hpp"
#include "console/speech_front.hpp"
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

// Each start of a sound leaves an "M" line in the speech log with the name the script gave.
TEST_F(SoundCommandsTest, EachSoundStartedIsLoggedAsTheScriptNamedIt) {
  std::vector<std::string> logged;
  console::ObserveSpeechLog([&logged](char kind, std::string_view text) {
    if (kind == 'M') logged.emplace_back(text);
  });
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {{"MCI $r \"open c:\\tom.wav alias som\"", "MCI $r \"play som\""}, {"c:\\tom.wav"}},
      {{"TOCA \"C:\\TOM.WAV\" &"}, {"C:\\TOM.WAV"}},
      {{"TOCA \"c:\\tom.wav\""}, {"c:\\tom.wav"}},
      {{"TOCA \"c:\\nao_existe.wav\""}, {}},
      {{"MCI $r \"open c:\\tom.wav alias som\""}, {}},  // opened, never played
      // A second play of a device that plays on changes nothing; after a stop it starts again.
      {{"MCI $r \"open c:\\tom.wav alias som\"", "MCI $r \"play som\"", "MCI $r \"play som\"",
        "MCI $r \"stop som\"", "MCI $r \"play som from 0\""},
       {"c:\\tom.wav", "c:\\tom.wav"}},
  };
  for (const Case& c : cases) {
    logged.clear();
    for (const std::string& line : c.lines) ASSERT_FALSE(Fails(line)) << line;
    EXPECT_EQ(logged, c.logged) << c.lines.front();
    ASSERT_FALSE(Fails("MCI $r \"close all\""));
  }
  console::ObserveSpeechLog(nullptr);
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
  // The key comes 700 ms after the tone is first heard, however slowly the player started.
  const auto run = testing_support::RunRotalino(script, "wait for sound\nwait: 700\na\nb\n",
                                                {"ORAVEN_AUDIO=capture:" + capture});
  EXPECT_NE(run.screen.find("tecla b"), std::string::npos) << run.screen;
  EXPECT_NE(run.speech.find("M " + (dir.path() / "longo.wav").string() + "\n"), std::string::npos)
      << run.speech;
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

// The bell byte written to the console beeps through the program's audio device, once per
// byte, and the text around it is written as if it were not there.
TEST(SoundCommandsProgram, BellByteBeeps) {
  testing_support::TempDir dir;
  const std::string capture = (dir.path() / "captura.wav").string();
  const std::string script = dir.Write("sino.rot", "ESCREVE MUDO \"a\x07" "b\"\nTERMINA MUDO\n");
  const auto run = testing_support::RunRotalino(script, "", {"ORAVEN_AUDIO=capture:" + capture});
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.screen, "ab\n");
  EXPECT_EQ(run.speech, "S beep\n");
  const auto samples = audio_test::CaptureSamples(capture);
  EXPECT_GE(samples.size() / 22050.0, 0.07);
  EXPECT_GT(media_test::Rms(samples, 0, samples.size()), 1000);
  EXPECT_NEAR(media_test::Pitch(samples), 880, 10);
}

// The TV script's internal player, taken from the script itself, on a stream from a local
// server: open with "mpegvideo!", window, play, length, volume, seeks, pause and resume, Esc.
std::string InternalPlayerProcedure() {
  std::ifstream in(ORAVEN_SOURCE_DIR "/scripts/telvi.rot");
  std::string line, procedure;
  bool inside = false, last_label = false;
  while (std::getline(in, line)) {
    if (line == "@controlaplayerinterno") inside = true;
    if (!inside) continue;
    procedure += line + "\n";
    if (line == "@pi_posicao") last_label = true;
    if (last_label && line == "RETORNA") break;
  }
  return procedure;
}

TEST(SoundCommandsProgram, TheTvPlayerSequencePlaysAStream) {
  testing_support::TempDir dir;
  const std::string capture = (dir.path() / "captura.wav").string();
  ASSERT_TRUE(media_test::MakeTone((dir.path() / "canal.ogg").string(), 8, 440));
  media_test::HttpServer server({"serve", dir.path().string()});
  const std::string procedure = InternalPlayerProcedure();
  ASSERT_NE(procedure.find("mpegvideo!"), std::string::npos);
  for (const std::string& file : {std::string("canal.ogg"), std::string("sumiu.ts")}) {
    SCOPED_TRACE(file);
    const std::string script = dir.Write(
        "player.rot", "SEJA $aspas \"\"\"\"\nSEJA $urlcanal \"" + server.Url(file) +
                          "\"\nCHAMA @controlaplayerinterno\nMCI $m \"status musica mode\"\n"
                          "ESCREVE \"fim [\" $m \"] \" $duracao\nTERMINA\n" + procedure);
    // The stream is heard for 0.8 s before the keys; the missing one never sounds.
    const std::string start = file == "canal.ogg" ? "wait for sound\nwait: 800\n" : "wait: 800\n";
    const std::string keys = start + "Up\nDown\nRight\nLeft\nSpace\nwait: 400\nSpace\nwait: 400\nEsc\n";
    const auto run = testing_support::RunRotalino(script, keys, {"ORAVEN_AUDIO=capture:" + capture});
    if (file == "canal.ogg") {
      EXPECT_NE(run.screen.find("fim [] 8000"), std::string::npos) << run.screen;
      const auto samples = audio_test::CaptureSamples(capture);
      EXPECT_GT(samples.size() / 22050.0, 0.8);
      EXPECT_NEAR(media_test::Pitch(std::vector<int16_t>(samples.begin() + 2205, samples.end())), 440, 5);
    } else {
      EXPECT_NE(run.screen.find("conte\u00fado solicitado: " + server.Url(file)), std::string::npos)
          << run.screen;
    }
  }
}

}  // namespace
}  // namespace commands
