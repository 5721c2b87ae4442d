// The rotalino program speaking a script as a user hears it: with the settings file choosing
// espeak-ng (engine mode) or the built-in voice, what it says reaches the speech log and
// sound reaches the audio device; a key typed while it talks silences it and is read next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/audio/audio_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

constexpr size_t kRate = 22050;  // the capture file's samples per second

// The settings file as the drive setup writes it, with or without the engine line.
std::string SettingsFile(bool engine_mode) {
  std::string ini = "[TRADUTOR]\r\n";
  if (engine_mode) ini += "SAPI=S\r\n";
  ini +=
      "dirLetras=c:\\telmar\\som\\letras\r\n"
      "DIRLETRAS=c:\\telmar\\som\\letras\r\n"
      "DIRDIFONES=c:\\telmar\\som\\difones\r\n\r\n";
  if (engine_mode) ini += "[SERVFALA]\r\nTIPOSAPI=5\r\nVOZ=1\r\n";
  return ini;
}

size_t LoudSamples(const std::vector<int16_t>& samples) {
  return static_cast<size_t>(
      std::count_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) > 1000; }));
}

struct Mode {
  const char* name;
  bool engine_mode;
};

class ProgramSpeech : public ::testing::TestWithParam<Mode> {
 protected:
  testing_support::ProgramRun Run(const std::string& script, const std::string& keys = "") {
    const std::string path = dir_.Write("fala.rot", testing_support::W(script));
    return testing_support::RunRotalino(path, keys, {"ORAVEN_AUDIO=capture:" + capture_.string()},
                                        {}, SettingsFile(GetParam().engine_mode));
  }
  std::vector<int16_t> Captured() const { return audio_test::CaptureSamples(capture_); }

  testing_support::TempDir dir_;
  std::filesystem::path capture_ = dir_.path() / "som.wav";
};

TEST_P(ProgramSpeech, WritesSpeaksSpellsAndTellsTheTime) {
  const auto run =
      Run("ESCREVE \"Bom dia\"\n"
          "FALA \"O canal está carregado\"\n"
          "SOLETRA \"ab\"\n"
          "FALAHORA \"09:30\"\n"
          "ESCREVE \"fim\"\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.screen, "Bom dia\nabfim\n");
  EXPECT_EQ(run.speech,
            "T Bom dia\nT O canal está carregado\nC 97\nC 98\nR _nove\nR _horas\nR _trinta\n"
            "R _minutos\nT fim\nT Fim do script\n");
  const auto samples = Captured();
  EXPECT_GT(samples.size(), kRate) << "over a second of sound";
  EXPECT_GT(LoudSamples(samples), kRate / 8) << "speech, not silence";
}

TEST_P(ProgramSpeech, TimedKeyCutsLongSpeechAndIsReadNext) {
  std::string sentence;
  for (int i = 0; i < 6; ++i) sentence += "Esta é uma frase comprida que o usuário interrompe. ";
  const auto run = Run("FALA \"" + sentence +
                           "\"\n"
                           "LE TECLA $k\n"
                           "ESCREVE MUDO \"tecla=\" $k\n"
                           "TERMINA MUDO\n",
                       "wait for: T Esta\nwait: 700\nx\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.screen, "tecla=000#120\n");
  const auto samples = Captured();
  EXPECT_GT(LoudSamples(samples), 0u) << "speech was heard before the key";
  // The sentences last about eighteen seconds and nothing is said after them; the key is
  // due 0.7 s after the start, and the sound stops with it.
  EXPECT_LT(samples.size(), 3 * kRate) << "sound went on after the key";
}

// The keys run out while the voice still talks: the console closes as if its window were
// closed, and the program must end cleanly with the voice's threads still about.
TEST_P(ProgramSpeech, ClosingWhileSpeakingEndsCleanly) {
  std::string sentence;
  for (int i = 0; i < 2; ++i) sentence += "Esta é uma frase comprida que ninguém interrompe. ";
  const auto run = Run("FALA \"" + sentence + "\" &\nLE TECLA $k\nESCREVE \"nunca\"\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.screen, "");
}

// Without a sound card the device is null and takes sound faster than it would play: engine
// speech must still end, not wait forever for a device report that never comes. Engines 5
// (SAPI 5) and 4 (SAPI 4 modes) both feed the device through the same feeder.
class ProgramSpeechWithoutSound : public ::testing::TestWithParam<int> {};

TEST_P(ProgramSpeechWithoutSound, EngineModeRunsToTheEnd) {
  std::string settings = SettingsFile(true);
  settings.replace(settings.find("TIPOSAPI=5"), 10, "TIPOSAPI=" + std::to_string(GetParam()));
  testing_support::TempDir dir;
  const std::string path =
      dir.Write("fala.rot", testing_support::W("FALA \"O canal está carregado\"\n"
                                               "FALA \"Segunda frase\"\n"
                                               "ESCREVE \"fim\"\n"));
  const auto run =
      testing_support::RunRotalino(path, "", {"ORAVEN_AUDIO=null"}, {}, settings);
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.screen, "fim\n");
  EXPECT_EQ(run.speech, "T O canal está carregado\nT Segunda frase\nT fim\nT Fim do script\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, ProgramSpeechWithoutSound, ::testing::Values(5, 4));

INSTANTIATE_TEST_SUITE_P(Modes, ProgramSpeech,
                         ::testing::Values(Mode{"Engine", true}, Mode{"BuiltIn", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace speech
