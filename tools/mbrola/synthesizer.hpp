// The synthesis engine of libmbrola: reads phoneme lines ("a 120 0 180 100 150": name,
// duration in ms, pitch points as percent/Hz pairs; ";" comments; "#" flushes), joins the
// voice's diphones and imposes each line's duration and pitch contour by pitch-synchronous
// overlap-add. Samples leave through Read, at the database rate or the rate set by SetRate.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/mbrola/voice_database.hpp"

namespace mbrola {

enum ErrorCode {
  kOk = 0,
  kErrorDatabase = -1,        // missing or broken database
  kErrorNotInitialised = -2,  // no database open
  kErrorSyntax = -3,          // a line that is not a phoneme line
  kErrorUnknownPhoneme = -4,  // a phoneme the voice does not have (when errors are on)
  kErrorMissingDiphone = -5,  // a pair the voice does not have (when errors are on)
  kErrorArgument = -6,        // a bad argument to a library call
};

// One phoneme to say, as the parser reads it or a caller builds it.
struct Phone {
  std::string name;
  double duration_ms = 0;
  std::vector<std::pair<double, double>> points;  // percent of the phoneme, Hz
};

class Synthesizer {
 public:
  explicit Synthesizer(const VoiceDatabase& voice);

  // One or more lines. False on the first bad line or missing unit (see no_error), with
  // error()/error_code() telling why; lines before it were taken.
  bool Write(std::string_view text);
  bool WritePhone(const Phone& phone);
  // Says everything written so far, the last phoneme followed by silence.
  bool Flush();
  // Up to `count` finished samples; 0 when none is ready.
  size_t Read(int16_t* out, size_t count);
  // Drops the phonemes and samples not read yet.
  void Reset();

  // Input phoneme name -> voice phoneme name (renamed and cloned phonemes).
  void SetAliases(std::map<std::string, std::string> aliases) { aliases_ = std::move(aliases); }
  // Not zero: unknown phonemes are silent and missing diphones are patched from halves of
  // others, instead of failing.
  void SetNoError(int no_error) { no_error_ = no_error; }
  int no_error() const { return no_error_; }
  void SetRate(int rate);
  int rate() const { return out_rate_; }
  void SetVolume(float ratio) { volume_ = ratio; }
  float volume() const { return volume_; }

  int error_code() const { return error_code_; }
  const std::string& error() const { return error_; }

 private:
  // Forgets the utterance under way: no pending sound, the next one starts from silence.
  void StartAfresh();
  struct Pending {
    std::string name;  // voice phoneme, empty for silence
    double start_ms, duration_ms;
  };
  struct SourceMark {
    double at;  // on the phoneme's source time line, in samples
    const Diphone* diphone;
    uint32_t offset;  // inside the diphone
    int left, right;  // half widths of the grain
    bool voiced;
  };

  bool Fail(int code, std::string text);
  bool ParseLine(std::string_view line);
  bool Queue(const Phone& phone);
  bool Release(bool flushing);
  bool SayFront(const std::string& next);
  bool BuildSource(const std::string& previous, const std::string& name, const std::string& next,
                   std::vector<SourceMark>& marks, double& length);
  void AddGrain(const SourceMark& mark, long centre, long clip_low, long clip_high);
  void FadeAtPauses(long from, long to, bool fade_in, bool fade_out);
  double PitchAt(double ms) const;
  long SampleAt(double ms) const;
  void Commit(long upto);
  void EmitOutput(float sample);

  const VoiceDatabase& voice_;
  std::map<std::string, std::string> aliases_;
  int no_error_ = 0;
  int out_rate_;
  float volume_ = 1.0f;
  double time_ratio_ = 1.0, pitch_ratio_ = 1.0;
  int error_code_ = kOk;
  std::string error_;

  std::deque<Pending> pending_;
  std::string previous_ = "_";                     // the phoneme said last ("_" for silence)
  std::vector<std::pair<double, double>> points_;  // ms from the utterance's start, Hz
  double end_ms_ = 0;                              // end of the last phoneme queued
  double next_grain_ = 0;                          // output sample of the next grain
  long base_ = 0;                                  // output sample of acc_[0]
  std::vector<float> acc_, weight_;
  double resample_phase_ = 1.0;
  float resample_last_ = 0;
  std::deque<int16_t> ready_;
  uint32_t noise_seed_ = 1;  // reset with the utterance, so the same lines give the same sound
};

}  // namespace mbrola
