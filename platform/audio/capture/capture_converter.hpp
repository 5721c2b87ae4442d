// Turns a PCM stream of any format into the capture format, 16-bit mono at 22 050 Hz, by
// averaging the channels and interpolating linearly between samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio/audio_device.hpp"

namespace platform {

class CaptureConverter {
 public:
  static constexpr int kRate = 22050;

  // Starts a new stream: what was held back from the last one is forgotten.
  void Start(const PcmFormat& format);
  // Appends the converted samples of `bytes` to `out`. A trailing partial frame is dropped;
  // the last input sample may be held back until the next call needs it to interpolate.
  void Convert(std::span<const uint8_t> bytes, std::vector<int16_t>& out);

 private:
  int16_t Decode(const uint8_t* frame) const;

  PcmFormat format_;
  std::vector<int16_t> pending_;  // mono input samples not yet fully used
  uint64_t position_ = 0;         // next output, in input samples times kRate, from pending_[0]
};

}  // namespace platform
