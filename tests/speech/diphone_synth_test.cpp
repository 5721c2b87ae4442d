// Tests of the built-in voice's synthesizer on a tiny database made here: groups, splitting,
// look-ups and their fallbacks, noise, pauses, the output buffer, and the start codes.
#include "speech/diphone/diphone_synth.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "speech/diphone/diphone_output.hpp"
#include "speech/diphone/unit_synthesizer.hpp"
#include "tests/support/temp_home.hpp"

namespace speech::diphone {
namespace {

using test_support::TempHome;

// Each unit is a run of one sample value, so the output shows which units played and how
// long each was.
const std::map<std::string, std::pair<uint8_t, uint16_t>> kUnits = {
    {"$A", {1, 50}},    {"$ACIRC", {5, 600}}, {"$AY", {7, 700}}, {"$K", {2, 40}},
    {"$KA", {3, 1000}}, {"$NN", {4, 30}},     {"$S", {6, 20}},
};

std::string WaveFile(const std::vector<uint8_t>& samples) {
  std::string file(kWaveHeaderSize, '\0');
  WriteWaveHeader(reinterpret_cast<uint8_t*>(file.data()), uint32_t(samples.size()));
  return file + std::string(samples.begin(), samples.end());
}

// A run of equal samples: value and length.
using Runs = std::vector<std::pair<int, size_t>>;

Runs RunsOf(const std::vector<uint8_t>& s) {
  Runs runs;
  for (uint8_t b : s) {
    if (!runs.empty() && runs.back().first == b)
      ++runs.back().second;
    else
      runs.push_back({b, 1});
  }
  return runs;
}

class DiphoneSynthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string index, samples;
    for (const auto& [name, unit] : kUnits) {
      index += EncodeIndexRecord({name, unit.second, uint32_t(samples.size())});
      samples += std::string(unit.second, char(unit.first));
    }
    home_.Write("c/telmar/som/difones/DIFONES2.IND", index);
    home_.Write("c/telmar/som/difones/DIFONES2.DIF", samples);
    home_.Write("c/telmar/som/difones/regras.rgr", "(A)=a\n(K)= k\n(S)=s\n");
    home_.Write("c/telmar/som/difones/portug.exc", "");
    home_.Write("c/letras/_98.wav", WaveFile(std::vector<uint8_t>(80, 9)));
    home_.Write("c/letras/_44.wav", WaveFile(std::vector<uint8_t>(10, 11)));
    home_.Write("config/oraven/Oraven.ini", "[TRADUTOR]\ndirLetras=c:\\letras\n");
    ASSERT_TRUE(database_.Open(home_.Path("c/telmar/som/difones/DIFONES2.IND"),
                               home_.Path("c/telmar/som/difones/DIFONES2.DIF")));
    synth_.SetDatabase(&database_);
    synth_.SetLettersFolder(home_.Path("c/letras"));
    synth_.SetSink([this](std::span<const uint8_t> image) {
      images_.emplace_back(image.begin(), image.end());
      return true;
    });
    synth_.SetMissingUnitReport([this](std::string_view name) { missing_.emplace_back(name); });
  }

  // Everything played, headers checked and taken off.
  std::vector<uint8_t> Played() {
    std::vector<uint8_t> all;
    for (const auto& image : images_) {
      EXPECT_LE(image.size(), kOutputBufferSize);
      std::vector<uint8_t> header(kWaveHeaderSize);
      WriteWaveHeader(header.data(), uint32_t(image.size() - kWaveHeaderSize));
      EXPECT_TRUE(std::equal(header.begin(), header.end(), image.begin()));
      all.insert(all.end(), image.begin() + kWaveHeaderSize, image.end());
    }
    return all;
  }
  Runs Say(std::string_view phonetic, PunctuationPauses pauses = PunctuationPauses::Play) {
    images_.clear();
    missing_.clear();
    synth_.Synthesize(phonetic, pauses);
    return RunsOf(Played());
  }

  TempHome home_;
  DiphoneDatabase database_;
  UnitSynthesizer synth_;
  std::vector<std::vector<uint8_t>> images_;
  std::vector<std::string> missing_;
};

TEST_F(DiphoneSynthTest, StressedUnitsPlayWholeAndOthersLoseTheTrim) {
  EXPECT_EQ(Say("[ k/A]"), (Runs{{3, 1000}}));
  EXPECT_EQ(Say("[ k/a]"), (Runs{{3, 600}}));
  synth_.SetTuning({900, 200, 100});
  EXPECT_EQ(Say("[ k/a]"), (Runs{{3, 200}}));  // a trimmed unit keeps the minimum
  synth_.SetTuning({2000, 5000, 100});
  EXPECT_EQ(Say("[ k/a]"), (Runs{{3, 1000}}));  // unless the minimum is more than the unit
  synth_.SetTuning({400, 0, 100});
  EXPECT_EQ(Say("[a]"), (Runs{{1, 50}}));  // two-character names are never trimmed
}

TEST_F(DiphoneSynthTest, WordsAreSeparatedByTheGapAndTheBufferIsEmptiedEachTime) {
  EXPECT_EQ(Say("[ k/A][ k/A]"), (Runs{{3, 1000}, {128, 100}, {3, 1000}}));
  EXPECT_EQ(images_.size(), 1u);
  EXPECT_EQ(Say("[a]"), (Runs{{1, 50}}));
}

TEST_F(DiphoneSynthTest, SplittingGivesConsonantsDiphthongsAndFinalS) {
  EXPECT_EQ(Say("[ka]"), (Runs{{3, 600}}));
  // "kka": the first of two consonants alone at full size, then the rest.
  EXPECT_EQ(Say("[kkA]"), (Runs{{2, 40}, {3, 1000}}));
  // "kAy": the syllable at 0.6, then the diphthong.
  EXPECT_EQ(Say("[kAy]"), (Runs{{3, 600}, {7, 700}}));
  // A closing consonant is split off; a vowel before a final "s" plays at 0.7.
  EXPECT_EQ(Say("[kas]"), (Runs{{3, 600}, {6, 20}}));
  EXPECT_EQ(Say("[as]"), (Runs{{1, 35}, {6, 20}}));
  // A nasal diphthong is emitted as vowel, glide, mark; missing, it falls back to its vowel.
  EXPECT_EQ(Say("[a~y]"), (Runs{{1, 40}}));
  EXPECT_EQ(missing_, (std::vector<std::string>{"$AYTIL", "$AYCIRC", "$YCIRC"}));
}

TEST_F(DiphoneSynthTest, MissingUnitsFallBackOrBecomeNoise) {
  synth_.SetTuning({0, 0, 100});  // so that the short nasal tail is heard whole
  // $KO: the consonant at 0.9, then "$O", which is short and missing: noise.
  const Runs ko = Say("[ ko]");
  EXPECT_EQ(missing_, (std::vector<std::string>{"$KO", "$O"}));
  ASSERT_GE(ko.size(), 2u);
  EXPECT_EQ(ko.front(), (std::pair<int, size_t>{2, 36}));
  const std::vector<uint8_t> all = Played();
  ASSERT_EQ(all.size(), 36u + 300u);
  for (size_t i = 36; i < all.size(); ++i) {
    EXPECT_GE(all[i], 88);
    EXPECT_LE(all[i], 167);
  }
  // $KATIL, then $KACIRC at full stress, then $K and $ACIRC, then the nasal tail.
  EXPECT_EQ(Say("[ka~]"), (Runs{{2, 32}, {5, 540}, {4, 27}}));
  EXPECT_EQ(missing_, (std::vector<std::string>{"$KATIL", "$KACIRC"}));
  // A long name that ends in a consonant has no fallback.
  EXPECT_TRUE(Say("[kk]").empty());
  EXPECT_EQ(missing_, (std::vector<std::string>{"$KK"}));
}

TEST_F(DiphoneSynthTest, RecordedUnitsPunctuationPausesAndTheTrace) {
  EXPECT_EQ(Say("[ /_b]"), (Runs{{9, 80}}));  // _98.wav from the letters folder
  EXPECT_EQ(Say("[ /_,]"), (Runs{{128, 4000}}));
  EXPECT_EQ(Say("[ /_.][ /_;]"), (Runs{{128, 8000 + 100 + 6000}}));
  EXPECT_EQ(Say("[ /_,]", PunctuationPauses::Skip), (Runs{{11, 10}}));  // _44.wav instead
  EXPECT_EQ(Say("[ /_z]"), (Runs{}));  // a missing recording adds nothing
}

TEST_F(DiphoneSynthTest, LongTextIsPlayedInImagesOfAtMostTheBuffer) {
  std::string text;
  for (int k = 0; k < 150; ++k) text += "[ k/A]";
  const Runs runs = Say(text);
  EXPECT_EQ(images_.size(), 3u);
  size_t unit_samples = 0;
  for (const auto& [value, length] : runs)
    if (value == 3) unit_samples += length;
  EXPECT_EQ(unit_samples, 150u * 1000u);
}

TEST_F(DiphoneSynthTest, ACutSinkEndsTheRestOfTheText) {
  int images = 0;
  synth_.SetSink([&](std::span<const uint8_t>) { return ++images < 1; });
  std::string text;
  for (int k = 0; k < 150; ++k) text += "[ k/A]";
  synth_.Synthesize(text, PunctuationPauses::Play);
  EXPECT_EQ(images, 1);
}

TEST_F(DiphoneSynthTest, StartCodesAndTheVoiceThroughItsInterface) {
  std::vector<std::vector<uint8_t>> played;
  SetSoundSink([&](std::span<const uint8_t> image) {
    played.emplace_back(image.begin() + kWaveHeaderSize, image.end());
    return true;
  });
  ASSERT_EQ(StartDiphoneSynth(), 0);
  EXPECT_EQ(TranslateToPhonetic("ka"), "[ k/a]");
  SynthesizePhonetic("[ k/A]", speech::diphone::PunctuationPauses::Play);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(RunsOf(played[0]), (Runs{{3, 1000}}));
  SetDiphoneTuning(100, 0, 100);
  SynthesizePhonetic("[ k/a]", speech::diphone::PunctuationPauses::Play);
  EXPECT_EQ(RunsOf(played.back()), (Runs{{3, 900}}));
  SetDiphoneTuning(400, 0, 100);

  std::filesystem::remove(home_.Path("c/telmar/som/difones/portug.exc"));
  EXPECT_EQ(StartDiphoneSynth(), 2);
  std::filesystem::remove(home_.Path("c/telmar/som/difones/DIFONES2.DIF"));
  EXPECT_EQ(StartDiphoneSynth(), 1);
  home_.Write("config/oraven/Oraven.ini", "[TRADUTOR]\ndirLetras=c:\\nada\n");
  EXPECT_EQ(StartDiphoneSynth(), 1);
  CloseDiphoneSynth();
  SetSoundSink({});
}

TEST(DiphoneWaveData, ReadsTheDataChunkPastOthersAndRefusesBrokenFiles) {
  TempHome home;
  const std::string good = std::string("RIFF\0\0\0\0WAVE", 12) +
                           std::string("LIST\3\0\0\0abc\0", 12) +
                           std::string("data\2\0\0\0\x10\x20", 10);
  home.Write("good.wav", good);
  EXPECT_EQ(ReadWaveData(home.Path("good.wav")), (std::vector<uint8_t>{0x10, 0x20}));
  home.Write("short.wav",
             std::string("RIFF\0\0\0\0WAVE", 12) + std::string("data\xFF\0\0\0\x10", 9));
  EXPECT_EQ(ReadWaveData(home.Path("short.wav")), (std::vector<uint8_t>{0x10}));
  home.Write("bad.wav", "RIFX");
  EXPECT_TRUE(ReadWaveData(home.Path("bad.wav")).empty());
  home.Write("huge.wav",
             std::string("RIFF\0\0\0\0WAVE", 12) + std::string("LIST\xFF\xFF\xFF\xFF", 8));
  EXPECT_TRUE(ReadWaveData(home.Path("huge.wav")).empty());
  EXPECT_TRUE(ReadWaveData(home.Path("none.wav")).empty());
}

}  // namespace
}  // namespace speech::diphone
