// The Portuguese engine through the rotalino program, as a user hears it: with engine 3 in the
// settings file, texts are spoken by the chain and the synthesis library into the capture
// device, a key cuts a long text, and a missing voice or data file leaves the built-in voice
// speaking. The library is the build's libmbrola beside the program, where the engine looks
// first; its voice br4 is in c:\telmar\brevotts\ as the setup installs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "tests/audio/audio_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

namespace fs = std::filesystem;
constexpr size_t kRate = 22050;  // the capture file's samples per second

std::string Settings(const std::string& extra = "") {
  return "[TRADUTOR]\r\nSAPI=S\r\ndirLetras=c:\\telmar\\som\\letras\r\n"
         "DIRLETRAS=c:\\telmar\\som\\letras\r\nDIRDIFONES=c:\\telmar\\som\\difones\r\n\r\n"
         "[SERVFALA]\r\nTIPOSAPI=3\r\n" +
         extra;
}

size_t LoudSamples(const std::vector<int16_t>& samples) {
  return static_cast<size_t>(
      std::count_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) > 1000; }));
}

class BrevoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drive C as the setup lays it out: the voice data, the engine's files and its voice.
    testing_support::InstallVoiceData(drive_);
    const fs::path brevotts = drive_ / "telmar/brevotts";
    fs::create_directories(brevotts);
    for (const char* ext : {"nrl", "exc", "abr", "pro", "dfn"}) {
      fs::copy_file(fs::path(ORAVEN_SOURCE_DIR) / "data/brevo" / (std::string("portug.") + ext),
                    brevotts / (std::string("portug.") + ext));
    }
    fs::create_symlink(fs::path(ORAVEN_VOICE_DIR) / "brevotts/br4", brevotts / "br4");
  }

  testing_support::ProgramRun Run(const std::string& script, const std::string& keys = "",
                                  const std::string& settings = Settings()) {
    const std::string path = dir_.Write("fala.rot", testing_support::W(script));
    return testing_support::RunRotalino(
        path, keys, {"ORAVEN_AUDIO=capture:" + capture_.string(), "ORAVEN_C=" + drive_.string()},
        {}, settings);
  }
  std::vector<int16_t> Captured() const { return audio_test::CaptureSamples(capture_); }

  testing_support::TempDir dir_;
  fs::path drive_ = dir_.path() / "c";
  fs::path capture_ = dir_.path() / "som.wav";
};

TEST_F(BrevoProgram, SpeaksTheMenuMessageWithVoicedSoundOfPlausibleLength) {
  const auto run = Run("FALA \"Menu principal. Carregando lista de canais.\"\nTERMINA MUDO\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.speech, "T Menu principal. Carregando lista de canais.\n");
  const auto samples = Captured();
  // Eleven syllables and a full stop: between one and a half and six seconds of sound.
  EXPECT_GT(samples.size(), kRate * 3 / 2);
  EXPECT_LT(samples.size(), kRate * 6);
  EXPECT_GT(LoudSamples(samples), kRate / 2) << "voiced sound, not silence";
}

TEST_F(BrevoProgram, ATimedKeyCutsALongText) {
  std::string text;
  for (int i = 0; i < 6; ++i)
    text += "Esta \xC3\xA9 uma frase comprida que o usu\xC3\xA1rio interrompe. ";
  const auto run =
      Run("FALA \"" + text + "\"\nLE TECLA $k\nESCREVE MUDO \"tecla=\" $k\nTERMINA MUDO\n",
          "wait for: T Esta\nwait: 700\nx\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.screen, "tecla=000#120\n");
  const auto samples = Captured();
  EXPECT_GT(LoudSamples(samples), 0u) << "speech was heard before the key";
  // The text lasts over twenty seconds; the key is due 0.7 s after the start.
  EXPECT_LT(samples.size(), 3 * kRate) << "sound went on after the key";
}

// The built-in voice says once why the engine did not start, then speaks instead of it.
TEST_F(BrevoProgram, WithoutItsVoiceOrDataTheEngineFailsAndTheBuiltInVoiceSaysWhy) {
  const struct {
    const char* name;
    const char* removed;  // under drive C
    const char* reason;   // UTF-8
  } cases[] = {{"voice database", "telmar/brevotts/br4", "Voz br4 não encontrada"},
               {"rules", "telmar/brevotts/portug.nrl", "Erro na base de dados de português"},
               {"abbreviations", "telmar/brevotts/portug.abr", "Erro no arquivo de abreviaturas"},
               {"diphone list", "telmar/brevotts/portug.dfn", "Erro no arquivo de prosódia"}};
  for (const auto& c : cases) {
    const fs::path removed = drive_ / c.removed;
    fs::rename(removed, dir_.path() / "kept");
    const auto run = Run("ESCREVE \"ok\"\nTERMINA MUDO\n");
    fs::rename(dir_.path() / "kept", removed);
    EXPECT_EQ(run.exit_code, 0) << c.name << run.stderr_text;
    EXPECT_EQ(run.screen, "ok\n") << c.name;
    EXPECT_EQ(run.speech,
              "T O Brevo não iniciou. " + std::string(c.reason) + ". Fala a voz interna.\nT ok\n")
        << c.name;
    EXPECT_GT(Captured().size(), 0u) << c.name << ": the built-in voice spoke";
  }
}

// At start-up the console is cleared after the engine started, so standard error keeps the
// line's message and the built-in voice says why it speaks.
TEST_F(BrevoProgram, ABadProsodyLineIsReportedWithFileAndLine) {
  std::ofstream(drive_ / "telmar/brevotts/portug.pro", std::ios::trunc)
      << "[DURA\xC7\xC3O]\r\na\r\n[CHAVES]\r\n[PROS\xD3"
         "DIA]\r\n";
  const auto run = Run("ESCREVE \"ok\"\nTERMINA MUDO\n");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  const std::string message =
      "portug.pro:2: Configura\xC3\xA7\xC3\xA3o da pros\xC3\xB3"
      "dia: fonema errado: a";
  EXPECT_EQ(run.screen, "ok\n");
  EXPECT_EQ(run.speech,
            "T O Brevo não iniciou. Erro no arquivo de prosódia. Fala a voz interna.\nT ok\n");
  EXPECT_NE(run.stderr_text.find(message), std::string::npos) << run.stderr_text;
}

}  // namespace
}  // namespace speech
