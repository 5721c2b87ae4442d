// The sample feeder of the espeak-ng drivers.
#include "speech/sample_feeder.hpp"

#include "platform/message_queue.hpp"

namespace speech {
namespace {

// How far ahead of the device the samples may go: well inside the wave output's ring (16 blocks
// of 8 192 bytes, about 3 s of 16-bit mono at 22 050 Hz), well above a busy poll's interval.
constexpr auto kMaxLead = std::chrono::milliseconds(1500);

}  // namespace

FeedResult SampleFeeder::Feed(platform::SynthVoice& voice, SampleSink& sink) {
  FeedResult result;
  if (feeding_) return result;
  feeding_ = true;
  for (platform::SynthEvent& event : voice.TakeEvents()) backlog_.push_back(std::move(event));
  const uint64_t drops = drops_;
  while (!backlog_.empty() && drops_ == drops) {
    platform::SynthEvent& event = backlog_.front();
    if (event.kind == platform::SynthEvent::Kind::kTextStarted) {
      ++result.texts_started;
      leading_ = true;
    } else if (event.kind == platform::SynthEvent::Kind::kTextDone) {
      ++result.texts_done;
    } else if (!PlayFront(voice, sink, result)) {
      break;
    }
    if (drops_ == drops) backlog_.pop_front();
  }
  feeding_ = false;
  return result;
}

bool SampleFeeder::PlayFront(platform::SynthVoice& voice, SampleSink& sink, FeedResult& result) {
  const std::vector<int16_t>& samples = backlog_.front().samples;
  size_t first = 0;
  if (leading_) {
    first = FirstAudibleSample(samples.data(), samples.size());
    if (first == samples.size()) return true;
  }
  const auto now = Clock::now();
  if (played_until_ < now) played_until_ = now;
  if (sink.RealTime() && played_until_ - now > kMaxLead) return false;
  leading_ = false;
  result.audio_handed = true;
  const size_t count = samples.size() - first;
  played_until_ += std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(count) / voice.SampleRate()));
  sink.Play(samples.data() + first, count, voice.SampleRate());
  return true;
}

void SampleFeeder::Drop() {
  ++drops_;
  backlog_.clear();
  played_until_ = Clock::now();
}

void SampleFeeder::Listen(std::function<void()> feed) {
  StopListening();
  auto& queue = platform::Messages();
  wake_listener_ = queue.AddListener(platform::MessageId::kWakeEngine,
                                     [feed](const platform::Message&) { feed(); });
  done_listener_ = queue.AddListener(platform::MessageId::kWaveDone,
                                     [feed](const platform::Message&) { feed(); });
}

void SampleFeeder::StopListening() {
  if (wake_listener_ == 0) return;
  platform::Messages().RemoveListener(wake_listener_);
  platform::Messages().RemoveListener(done_listener_);
  wake_listener_ = done_listener_ = 0;
}

}  // namespace speech
