// Tests of the voice data that voicegen made in the build: well-formed recordings and
// database, every unit the rules write for the scripts' words present, and a word rendered
// from exactly the units it must contain.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "build_paths.hpp"
#include "speech/diphone/diphone_index.hpp"
#include "speech/diphone/exception_words.hpp"
#include "speech/diphone/letter_rules.hpp"
#include "speech/diphone/phonetic_translator.hpp"
#include "speech/diphone/unit_synthesizer.hpp"

namespace speech::diphone {
namespace {

namespace fs = std::filesystem;
// The voice folder that the build passes in as a macro.
const fs::path kVoice = ORAVEN_VOICE_DIR;

struct WaveInfo {
  bool ok = false;
  // Taken from the header's data size field; at 8 bits per sample, bytes and samples are the same
  // count.
  size_t samples = 0;
};

// A file too short for a full header yields `{false, 0}`. The header must say PCM, mono, 11025 Hz
// and 8 bits, and its data size plus the header size must equal the file size.
WaveInfo Inspect(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> h(kWaveHeaderSize);
  in.read(reinterpret_cast<char*>(h.data()), std::streamsize(h.size()));
  if (!in) return {};
  // Little-endian read of `n` bytes starting at `at`: the bytes 0x11, 0x2B give 0x2B11, which is
  // 11025.
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | h[at + size_t(k)];
    return v;
  };
  const bool ok = std::string(h.begin(), h.begin() + 4) == "RIFF" &&
                  std::string(h.begin() + 8, h.begin() + 16) == "WAVEfmt " && le(20, 2) == 1 &&
                  le(22, 2) == 1 && le(24, 4) == 11025 && le(34, 2) == 8 &&
                  le(40, 4) + kWaveHeaderSize == fs::file_size(path);
  return {ok, le(40, 4)};
}

TEST(VoiceData, EveryRecordingTheSpeechFrontNamesIsAWellFormedWave) {
  std::ifstream list(ORAVEN_SOURCE_DIR "/data/gravacoes.txt");
  std::vector<std::string> names;
  // Blank lines and lines starting with `;` are skipped; a name is whatever comes before the first
  // `|`, or the whole line if there is none.
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != ';') names.push_back(line.substr(0, line.find('|')));
  for (const char* n : {"_65", "_97", "_48", "_unknown", "_zero", "_dezeset", "_quatroc",
                        "_milhoes", "_uma", "_duas", "_MENOS", "_FON9", "_primeir", "_Terca",
                        "_Feverei", "_Dezembr", "_VELOC", "_horas"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  // The DTMF tones are not in the list, but they are checked as well.
  for (const char* key : {"0", "9", "#", "X"}) names.push_back(std::string("dtmf_") + key);
  for (const std::string& name : names) {
    // Every name must exist at both speeds, each with more than 200 samples.
    for (const fs::path& folder : {kVoice / "letras", kVoice / "letras" / "rapido"}) {
      const WaveInfo info = Inspect(folder / (name + ".wav"));
      EXPECT_TRUE(info.ok && info.samples > 200) << folder / name;
    }
  }
}

// Each sound must last between 1102 and 5512 samples. Because the set keeps only distinct byte
// images, a size of 7 means no two of the files are identical.
TEST(VoiceData, ScriptSoundsAreShortAndDistinct) {
  std::set<std::string> contents;
  for (const char* name :
       {"carregando", "carregou", "entrou", "saiu", "repor", "baixar", "baixou"}) {
    const fs::path path = kVoice / "telvi-som" / (std::string(name) + ".wav");
    const WaveInfo info = Inspect(path);
    EXPECT_TRUE(info.ok) << name;
    EXPECT_GT(info.samples, 11025u / 10) << name;
    EXPECT_LT(info.samples, 11025u / 2) << name;
    std::ifstream in(path, std::ios::binary);
    contents.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  EXPECT_EQ(contents.size(), 7u);
}

class ShippedVoice : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> problems;
    // Both loaders add to the same `problems` list, so a problem in either file fails the test.
    auto rules = LoadRuleBook((kVoice / "difones" / "regras.rgr").string(), &problems);
    auto exceptions = LoadExceptionWords((kVoice / "difones" / "portug.exc").string(), &problems);
    ASSERT_TRUE(rules && exceptions);
    EXPECT_TRUE(problems.empty()) << problems.front();
    rules_ = std::move(*rules);
    exceptions_ = std::move(*exceptions);
    ASSERT_TRUE(database_.Open((kVoice / "difones" / "DIFONES2.IND").string(),
                               (kVoice / "difones" / "DIFONES2.DIF").string()));
    synth_.SetDatabase(&database_);
    synth_.SetLettersFolder((kVoice / "letras").string());
    // Each missing unit is collected by name, not stopped at, so one test can report all of them.
    synth_.SetMissingUnitReport(
        [this](std::string_view name) { missing_.insert(std::string(name)); });
    // Each wave image has its header cut off, and only its samples are kept, in play order;
    // returning true tells the synthesizer the image was taken.
    synth_.SetSink([this](std::span<const uint8_t> image) {
      played_.insert(played_.end(), image.begin() + kWaveHeaderSize, image.end());
      return true;
    });
  }

  RuleBook rules_;
  ExceptionWords exceptions_;
  DiphoneDatabase database_;
  UnitSynthesizer synth_;
  std::set<std::string> missing_;
  std::vector<uint8_t> played_;
};

TEST_F(ShippedVoice, IndexIsSortedAndInsideTheSampleFile) {
  std::ifstream in(kVoice / "difones" / "DIFONES2.IND", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // A file that is not made of whole records fails at once, before any record is decoded.
  ASSERT_EQ(bytes.size() % kIndexRecordSize, 0u);
  std::string previous;
  const auto dif = fs::file_size(kVoice / "difones" / "DIFONES2.DIF");
  for (size_t at = 0; at < bytes.size(); at += kIndexRecordSize) {
    const UnitEntry e = DecodeIndex(std::span(bytes).subspan(at, kIndexRecordSize)).front();
    // Names must rise strictly, so a duplicate name fails as well.
    EXPECT_LT(previous, e.name);
    EXPECT_GT(e.sample_count, 100);
    // Offsets and counts are in samples, which at 8 bits equal bytes, so they can be compared
    // directly with the byte size of the sample file.
    EXPECT_LE(e.offset + e.sample_count, dif) << e.name;
    previous = e.name;
  }
}

// The accented words are written as Latin-1 bytes. The string is split where a `\x` escape would
// otherwise swallow the hex letters that follow it.
TEST_F(ShippedVoice, TheScriptsWordsLettersAndDigitsNeedNoMissingUnit) {
  const std::string text =
      "Menu principal. Carregando lista, canais: selecione com setas. Fim do script; "
      "n\xE3o m\xE3"
      "e p\xF5"
      "e quando muito filho ninho carro rato janela xis pai sal bem "
      "tamb\xE9m voc\xEA a\xE7\xE3o cora\xE7\xF5"
      "es favoritos grupo canal excluir buscar "
      "a b c d e f g h i j k l m n o p q r s t u v w x y z 0123456789 televis\xE3o assistir "
      "programa";
  synth_.Synthesize(Translate(text, rules_, exceptions_), PunctuationPauses::Play);
  EXPECT_TRUE(missing_.empty()) << *missing_.begin();
  // More than 11025 samples must be played, which rules out near-silent output.
  EXPECT_GT(played_.size(), 11025u);
}

TEST_F(ShippedVoice, ARenderedWordIsMadeOfItsUnits) {
  // "casa": the stressed "kA" whole, a word's inner syllable boundary adds nothing, then the
  // unstressed "za" less the trim.
  EXPECT_EQ(Translate("casa", rules_, exceptions_), "[ k/A/ z/a]");
  synth_.Synthesize("[ k/A/ z/a]", PunctuationPauses::Play);
  const UnitEntry* ka = database_.Find("$KA");
  const UnitEntry* za = database_.Find("$ZA");
  ASSERT_TRUE(ka && za);
  // The whole `$KA` unit, then `$ZA` without its last 400 samples, with nothing in between; the
  // played samples must match this byte for byte.
  std::vector<uint8_t> expected = database_.ReadSamples(ka->offset, ka->sample_count);
  const std::vector<uint8_t> tail = database_.ReadSamples(za->offset, za->sample_count - 400u);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(played_, expected);
}

}  // namespace
}  // namespace speech::diphone
