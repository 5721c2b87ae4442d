// Conversion of any PCM stream into 16-bit mono at 22 050 Hz for the capture file.
#include "platform/audio/capture/capture_converter.hpp"

#include <algorithm>

namespace platform {

// Call before Convert for each stream: it sets the format Decode reads and drops samples held back
// from the last stream.
void CaptureConverter::Start(const PcmFormat& format) {
  format_ = format;
  pending_.clear();
  position_ = 0;
}

int16_t CaptureConverter::Decode(const uint8_t* frame) const {
  int sum = 0;
  for (int channel = 0; channel < format_.channels; ++channel) {
    if (format_.bits_per_sample == 8) {
      // 8-bit samples are unsigned around 128, and scaling by 256 brings them to the 16-bit range:
      // 255 gives 127 * 256 = 32512.
      sum += (frame[channel] - 128) * 256;
    } else {
      const uint8_t* sample = frame + 2 * channel;
      sum += static_cast<int16_t>(static_cast<uint16_t>(sample[0] | (sample[1] << 8)));
    }
  }
  // Channels are averaged: stereo 1000 and -200 give 400.
  return static_cast<int16_t>(sum / format_.channels);
}

void CaptureConverter::Convert(std::span<const uint8_t> bytes, std::vector<int16_t>& out) {
  const size_t frame_bytes = static_cast<size_t>(std::max(1, format_.FrameBytes()));
  for (size_t at = 0; at + frame_bytes <= bytes.size(); at += frame_bytes) {
    pending_.push_back(Decode(bytes.data() + at));
  }
  const auto rate = static_cast<uint64_t>(format_.samples_per_second);
  for (;;) {
    const uint64_t index = position_ / kRate;
    const uint64_t fraction = position_ % kRate;
    if (index >= pending_.size()) break;
    if (fraction == 0) {
      out.push_back(pending_[index]);
    } else {
      if (index + 1 >= pending_.size()) break;  // the next sample is still to come
      const int64_t a = pending_[index];
      const int64_t b = pending_[index + 1];
      // With a = 100, b = 200 and fraction 11025 the result is 100 + 100 * 11025 / 22050 = 150.
      out.push_back(static_cast<int16_t>(a + (b - a) * static_cast<int64_t>(fraction) / kRate));
    }
    // Each output moves rate / kRate input samples: 44 100 Hz input steps two samples, and 11 025
    // Hz input steps half a sample, so every other output is interpolated.
    position_ += rate;
  }
  // Consumed samples are erased and position_ is rebased so it stays relative to pending_[0]
  // across calls.
  const size_t used = std::min<size_t>(position_ / kRate, pending_.size());
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  position_ -= used * kRate;
}

}  // namespace platform
