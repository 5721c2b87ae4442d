// The built-in voice's synthesizer: cuts phonetic text into groups and units, fetches each
// unit from the diphone database or a recorded letter file (with noise and fallbacks for
// missing ones), and gathers the samples in a 64000-byte WAV image flushed to a sink.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/wave_file.hpp"
#include "speech/diphone/diphone_index.hpp"

namespace speech::diphone {

constexpr int kSampleRate = 11025;
constexpr size_t kOutputBufferSize = 64000;
using platform::kWaveHeaderSize;

// Receives each full WAV image and plays it to the end; answers false when speech was cut (a
// key was pressed), which ends the rest of the text.
using SoundSink = std::function<bool(std::span<const uint8_t> wave_image)>;

// The 44-byte header of an 11025 Hz, 8-bit, mono image of `data_bytes` samples.
void WriteWaveHeader(uint8_t* header, uint32_t data_bytes);

// Samples of the "data" chunk of a RIFF/WAVE file (other chunks skipped); empty when the file
// is missing or malformed.
std::vector<uint8_t> ReadWaveData(const std::string& host_path);

struct Tuning {
  int trim = 400;      // bytes cut from unstressed units (CORTEFON)
  int minimum = 0;     // a trimmed unit keeps at least this much (SOBRAFON)
  int word_gap = 100;  // silence between words (INTERPAL)
};

enum class PunctuationPauses { Play, Skip };

class UnitSynthesizer {
 public:
  UnitSynthesizer();

  void SetDatabase(DiphoneDatabase* database) { database_ = database; }
  void SetLettersFolder(std::string host_folder) { letters_folder_ = std::move(host_folder); }
  void SetTuning(const Tuning& tuning) { tuning_ = tuning; }
  void SetSink(SoundSink sink) { sink_ = std::move(sink); }
  // Told the name of each unit the database lacks (before its fallback): voicegen's coverage
  // checks and the tests use it.
  void SetMissingUnitReport(std::function<void(std::string_view)> report) {
    missing_ = std::move(report);
  }

  void Synthesize(std::string_view phonetic, PunctuationPauses pauses);

  // The building blocks, open for tests of the splitting and look-ups.
  void Split(std::string_view group, double factor);
  void Emit(std::string_view unit, double factor);
  void LookUp(std::string name, int level, double factor);
  void AddSamples(std::span<const uint8_t> samples);
  void AddSilence(int bytes);
  void Flush();
  size_t Gathered() const { return position_ - kWaveHeaderSize; }

 private:
  std::string NextGroup(std::string_view text, size_t& at, bool& ended_on_blank);

  DiphoneDatabase* database_ = nullptr;
  std::string letters_folder_;
  Tuning tuning_;
  SoundSink sink_;
  std::function<void(std::string_view)> missing_;
  std::vector<uint8_t> buffer_;
  size_t position_ = kWaveHeaderSize;
  int level_ = 1;
  bool cut_ = false;
  std::minstd_rand noise_;
};

}  // namespace speech::diphone
