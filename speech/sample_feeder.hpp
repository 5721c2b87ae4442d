// Moves what an espeak-ng voice made onto a sample sink on the console thread: samples in order,
// each text's lead-in silence dropped so the first sound comes at once, counts for the drivers.
#pragma once

#include <cstdint>

#include "platform/espeak/synth_voice.hpp"
#include "speech/sample_sink.hpp"

namespace speech {

struct FeedResult {
  int texts_started = 0;
  int texts_done = 0;
  bool audio_handed = false;  // samples went to the sink
};

class SampleFeeder {
 public:
  // Takes every waiting event and plays its samples. A call made while one runs (the sink
  // pumps messages while its ring is full) does nothing: the outer call plays everything.
  FeedResult Feed(platform::SynthVoice& voice, SampleSink& sink);
  // Events already taken but not played yet are dropped (after a purge).
  void Drop() { ++drops_; }

 private:
  bool feeding_ = false;
  bool leading_ = true;  // still in the lead-in silence of the current text
  uint64_t drops_ = 0;
};

}  // namespace speech
