// The synthesis engine of libmbrola: phoneme lines in, diphones joined by pitch-synchronous
// overlap-add, samples out.
//
// Each phoneme is said from two half diphones: the part of (previous, phoneme) after its
// boundary and the part of (phoneme, next) before it. That source is stretched over the
// phoneme's duration; grains (two-sided Hann windows around the voice's pitch marks) are laid
// at the output's own pitch periods for voiced marks and at the source's spacing for unvoiced
// ones. A phoneme waits in `pending_` until its follower is known and the pitch contour is
// known beyond its end, so that the contour is interpolated, not guessed.
#include "tools/mbrola/synthesizer.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace mbrola {
namespace {

constexpr double kMaxDurationMs = 60000;
constexpr size_t kMaxPending = 256;  // past this, phonemes go out with the pitch held
constexpr double kMinPitch = 30, kMaxPitch = 1000;
constexpr char kSilence[] = "_";

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const size_t end = std::min(line.find_first_of(" \t", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

bool ParseNumber(std::string_view text, double& value) {
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(value);
}

}  // namespace

Synthesizer::Synthesizer(const VoiceDatabase& voice)
    : voice_(voice), out_rate_(int(voice.sample_rate)) {}

bool Synthesizer::Fail(int code, std::string text) {
  error_code_ = code;
  error_ = std::move(text);
  return false;
}

void Synthesizer::SetRate(int rate) {
  out_rate_ = rate;
  resample_phase_ = 1.0;
  resample_last_ = 0;
}

bool Synthesizer::Write(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    if (!ParseLine(text.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

bool Synthesizer::ParseLine(std::string_view line) {
  const std::vector<std::string_view> f = Fields(line);
  if (f.empty()) return true;
  if (f[0][0] == ';') {
    // ";; T=1.2 F=0.9": time and pitch ratios; any other comment is skipped.
    if (f[0].substr(0, 2) != ";;") return true;
    for (std::string_view word : f) {
      if (word.starts_with(";;")) word.remove_prefix(2);
      double ratio = 0;
      if (word.size() > 2 && word[1] == '=' && ParseNumber(word.substr(2), ratio) && ratio > 0) {
        if (word[0] == 'T' || word[0] == 't') time_ratio_ = std::clamp(ratio, 0.05, 20.0);
        if (word[0] == 'F' || word[0] == 'f') pitch_ratio_ = std::clamp(ratio, 0.1, 10.0);
      }
    }
    return true;
  }
  if (f[0][0] == '#') return Flush();  // "#", or "#" with anything after it
  Phone phone;
  phone.name = std::string(f[0]);
  bool ok = f.size() >= 2 && f.size() % 2 == 0 && ParseNumber(f[1], phone.duration_ms) &&
            phone.duration_ms >= 0 && phone.duration_ms <= kMaxDurationMs;
  for (size_t k = 2; ok && k + 1 < f.size(); k += 2) {
    double position = 0, hertz = 0;
    ok = ParseNumber(f[k], position) && ParseNumber(f[k + 1], hertz) && hertz > 0;
    phone.points.emplace_back(position, hertz);
  }
  if (!ok) return Fail(kErrorSyntax, "Linha de fonema inv\xE1lida: " + std::string(line));
  return WritePhone(phone);
}

bool Synthesizer::WritePhone(const Phone& phone) {
  std::string name = phone.name;
  if (const auto alias = aliases_.find(name); alias != aliases_.end()) name = alias->second;
  if (name != kSilence && !voice_.HasPhoneme(name) && voice_.HasPhoneme(Lower(name)))
    name = Lower(name);
  if (name != kSilence && !voice_.HasPhoneme(name)) {
    if (!no_error_) return Fail(kErrorUnknownPhoneme, "Fonema desconhecido: " + phone.name);
    name = kSilence;
  }
  const double duration = std::clamp(phone.duration_ms, 0.0, kMaxDurationMs) * time_ratio_;
  std::vector<std::pair<double, double>> points = phone.points;
  std::stable_sort(points.begin(), points.end());
  for (const auto& [position, hertz] : points) {
    double at = end_ms_ + std::clamp(position, 0.0, 100.0) / 100.0 * duration;
    if (!points_.empty()) at = std::max(at, points_.back().first);
    points_.emplace_back(at, std::clamp(hertz * pitch_ratio_, kMinPitch, kMaxPitch));
  }
  pending_.push_back({name, end_ms_, duration});
  end_ms_ += duration;
  return Release(false);
}

bool Synthesizer::Flush() {
  const bool ok = Release(true);
  pending_.clear();
  Commit(SampleAt(end_ms_));
  StartAfresh();  // the next utterance starts after silence
  return ok;
}

void Synthesizer::StartAfresh() {
  end_ms_ = 0;
  next_grain_ = 0;
  base_ = 0;
  acc_.clear();
  weight_.clear();
  points_.clear();
  previous_ = kSilence;
  noise_seed_ = 1;
}

void Synthesizer::Reset() {
  pending_.clear();
  ready_.clear();
  StartAfresh();
  time_ratio_ = pitch_ratio_ = 1.0;
  SetRate(out_rate_);
  error_code_ = kOk;
  error_.clear();
}

size_t Synthesizer::Read(int16_t* out, size_t count) {
  const size_t n = std::min(count, ready_.size());
  std::copy_n(ready_.begin(), n, out);
  ready_.erase(ready_.begin(), ready_.begin() + long(n));
  return n;
}

// Says the phonemes that can be said now; all of them when flushing.
bool Synthesizer::Release(bool flushing) {
  while (!pending_.empty()) {
    const Pending& front = pending_.front();
    if (pending_.size() < 2 && !flushing) break;
    const bool contour_known =
        front.name == kSilence || pending_.size() > kMaxPending ||
        (!points_.empty() && points_.back().first >= front.start_ms + front.duration_ms);
    if (!flushing && !contour_known) break;
    const bool ok = SayFront(pending_.size() >= 2 ? pending_[1].name : kSilence);
    pending_.pop_front();
    if (!ok) return false;
  }
  // Grains reach at most one half width back from the next one.
  const long half = long(voice_.sample_rate / 40);
  Commit(long(next_grain_) - half - 1);
  return true;
}

bool Synthesizer::SayFront(const std::string& next) {
  const Pending& p = pending_.front();
  const long from = SampleAt(p.start_ms), to = SampleAt(p.start_ms + p.duration_ms);
  const std::string previous = previous_;
  previous_ = p.name;
  if (p.name == kSilence) {
    next_grain_ = std::max(next_grain_, double(to));
    return true;
  }
  if (to <= from) return true;
  std::vector<SourceMark> marks;
  double length = 0;
  if (!BuildSource(previous, p.name, next, marks, length)) return false;
  if (marks.empty() || length <= 0) {
    next_grain_ = std::max(next_grain_, double(to));
    return true;
  }
  // Next to silence the sound stops at the phoneme's edge, so pauses stay silent.
  const long clip_low = previous == kSilence ? from : LONG_MIN;
  const long clip_high = next == kSilence ? to : LONG_MAX;
  next_grain_ = std::max(next_grain_, double(from) - voice_.sample_rate / 40.0);
  while (next_grain_ < double(to)) {
    const double t = next_grain_;
    const double s = std::clamp((t - double(from)) * length / double(to - from), 0.0, length);
    auto at = std::lower_bound(marks.begin(), marks.end(), s,
                               [](const SourceMark& m, double v) { return m.at < v; });
    if (at == marks.end() || (at != marks.begin() && s - (at - 1)->at < at->at - s)) --at;
    // Noise stretched by repeating its grains would buzz at their spacing: a stretched
    // unvoiced grain is taken from a neighbour of its mark at random.
    if (!at->voiced && double(to - from) > 1.2 * length) {
      noise_seed_ = noise_seed_ * 1103515245u + 12345u;
      const long shift = long((noise_seed_ >> 16) % 5) - 2;
      const long index = std::clamp(long(at - marks.begin()) + shift, 0L, long(marks.size()) - 1);
      if (!marks[size_t(index)].voiced) at = marks.begin() + index;
    }
    AddGrain(*at, std::lround(t), clip_low, clip_high);
    const double step = at->voiced ? voice_.sample_rate / PitchAt(t * 1000.0 / voice_.sample_rate)
                                   : (at->left + at->right) / 2.0;
    next_grain_ += std::max(step, 8.0);
  }
  FadeAtPauses(from, to, clip_low == from, clip_high == to);
  return true;
}

// Sound that starts or stops at a pause fades in or out over 2 ms instead of clicking.
void Synthesizer::FadeAtPauses(long from, long to, bool fade_in, bool fade_out) {
  const long fade = std::min(long(voice_.sample_rate / 500), (to - from) / 2);
  auto scale = [this](long at, float gain) {
    if (at >= base_ && at - base_ < long(acc_.size())) acc_[size_t(at - base_)] *= gain;
  };
  for (long k = 0; k < fade; ++k) {
    const float gain = float(k) / float(fade);
    if (fade_in) scale(from + k, gain);
    if (fade_out) scale(to - 1 - k, gain);
  }
}

bool Synthesizer::BuildSource(const std::string& previous, const std::string& name,
                              const std::string& next, std::vector<SourceMark>& marks,
                              double& length) {
  const Diphone* first = voice_.Find(previous, name);
  const Diphone* second = voice_.Find(name, next);
  if ((!first || !second) && !no_error_) {
    const std::string pair = first ? name + "-" + next : previous + "-" + name;
    return Fail(kErrorMissingDiphone, "Difone ausente: " + pair);
  }
  // Without errors, a missing pair lends its half from any diphone of the same phoneme.
  if (!first) first = voice_.AnyWithRight(name);
  if (!second) second = voice_.AnyWithLeft(name);
  const int max_half = int(voice_.sample_rate / 40);
  auto append = [&](const Diphone* d, uint32_t from, uint32_t to) {
    if (!d) return;
    const uint32_t* m = voice_.marks.data() + d->first_mark;
    for (uint32_t k = 0; k < d->mark_count; ++k) {
      const uint32_t offset = m[k] & ~kVoicedMark;
      if (offset < from || offset >= to) continue;
      const int before = k > 0 ? int(offset - (m[k - 1] & ~kVoicedMark)) : 0;
      const int after = k + 1 < d->mark_count ? int((m[k + 1] & ~kVoicedMark) - offset) : 0;
      const int left = std::clamp(before ? before : after ? after : 80, 8, max_half);
      const int right = std::clamp(after ? after : left, 8, max_half);
      marks.push_back(
          {length + (offset - from), d, offset, left, right, (m[k] & kVoicedMark) != 0});
    }
    length += to - from;
  };
  if (first) append(first, first->boundary, first->length);
  if (second) append(second, 0, second->boundary);
  return true;
}

void Synthesizer::AddGrain(const SourceMark& mark, long centre, long clip_low, long clip_high) {
  const long from = std::max({centre - mark.left, clip_low, base_});
  const long to = std::min(centre + mark.right, clip_high - 1);
  if (to < from) return;
  if (size_t(to - base_ + 1) > acc_.size()) {
    acc_.resize(size_t(to - base_ + 1), 0.0f);
    weight_.resize(acc_.size(), 0.0f);
  }
  const int16_t* source = voice_.samples.data() + mark.diphone->first_sample;
  const long low = -long(voice_.margin), high = long(mark.diphone->length + voice_.margin);
  for (long n = from; n <= to; ++n) {
    const long j = n - centre;
    const double half = j < 0 ? mark.left : mark.right;
    const float w = float(0.5 * (1.0 + std::cos(std::numbers::pi * double(j) / half)));
    const long at = long(mark.offset) + j;
    const float x = at >= low && at < high ? source[at] / 32768.0f : 0.0f;
    acc_[size_t(n - base_)] += w * x;
    weight_[size_t(n - base_)] += w;
  }
}

double Synthesizer::PitchAt(double ms) const {
  if (points_.empty()) return std::clamp(voice_.natural_pitch * pitch_ratio_, kMinPitch, kMaxPitch);
  const auto after =
      std::upper_bound(points_.begin(), points_.end(), ms,
                       [](double v, const std::pair<double, double>& p) { return v < p.first; });
  if (after == points_.begin()) return after->second;
  if (after == points_.end()) return points_.back().second;
  const auto& [t0, f0] = *(after - 1);
  const auto& [t1, f1] = *after;
  return t1 <= t0 ? f1 : f0 + (f1 - f0) * (ms - t0) / (t1 - t0);
}

long Synthesizer::SampleAt(double ms) const {
  return std::lround(ms * voice_.sample_rate / 1000.0);
}

// Finishes the samples before `upto`: no grain still to come reaches them.
void Synthesizer::Commit(long upto) {
  if (upto <= base_) return;
  const size_t count = size_t(upto - base_);
  for (size_t k = 0; k < count; ++k) {
    const float value = k < acc_.size() ? acc_[k] / std::max(weight_[k], 1.0f) : 0.0f;
    EmitOutput(value);
  }
  const size_t used = std::min(count, acc_.size());
  acc_.erase(acc_.begin(), acc_.begin() + long(used));
  weight_.erase(weight_.begin(), weight_.begin() + long(used));
  base_ = upto;
}

void Synthesizer::EmitOutput(float sample) {
  auto push = [this](float v) {
    ready_.push_back(int16_t(std::clamp(std::lround(v * volume_ * 32767.0f), -32768L, 32767L)));
  };
  if (out_rate_ == int(voice_.sample_rate)) return push(sample);
  // Linear interpolation to the rate the caller asked for.
  const double step = double(voice_.sample_rate) / out_rate_;
  while (resample_phase_ <= 1.0) {
    push(resample_last_ + (sample - resample_last_) * float(resample_phase_));
    resample_phase_ += step;
  }
  resample_phase_ -= 1.0;
  resample_last_ = sample;
}

}  // namespace mbrola
