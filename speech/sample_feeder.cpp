// The sample feeder of the espeak-ng drivers.
#include "speech/sample_feeder.hpp"

namespace speech {

FeedResult SampleFeeder::Feed(platform::SynthVoice& voice, SampleSink& sink) {
  FeedResult result;
  if (feeding_) return result;
  feeding_ = true;
  const uint64_t drops = drops_;
  for (platform::SynthEvent& event : voice.TakeEvents()) {
    if (drops_ != drops) break;
    switch (event.kind) {
      case platform::SynthEvent::Kind::kTextStarted:
        ++result.texts_started;
        leading_ = true;
        break;
      case platform::SynthEvent::Kind::kTextDone:
        ++result.texts_done;
        break;
      case platform::SynthEvent::Kind::kSamples: {
        const int16_t* samples = event.samples.data();
        size_t count = event.samples.size();
        if (leading_) {
          const size_t first = FirstAudibleSample(samples, count);
          samples += first;
          count -= first;
          if (count == 0) break;
          leading_ = false;
        }
        result.audio_handed = true;
        sink.Play(samples, count, voice.SampleRate());
        break;
      }
    }
  }
  feeding_ = false;
  return result;
}

}  // namespace speech
