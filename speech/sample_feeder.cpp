// The sample feeder of the espeak-ng drivers.
#include "speech/sample_feeder.hpp"

#include <algorithm>

#include "platform/message_queue.hpp"
#include "speech/speech_host.hpp"

namespace speech {
namespace {

// How far ahead of the device the samples may go: well inside the wave output's ring (16 blocks
// of 8 192 bytes, about 3 s of 16-bit mono at 22 050 Hz), well above a busy poll's interval.
constexpr auto kMaxLead = std::chrono::milliseconds(1500);
// The wave output queues each piece in a ring block of its own (8 192 bytes at most): pieces
// fill blocks, and fewer than the ring's 16 are ever outstanding, so handing never waits.
constexpr size_t kBlockSamples = 4096;
constexpr size_t kMaxBlocks = 12;

}  // namespace

// Takes every waiting event from the voice into the backlog, then walks it in order: text starts
// and ends are counted and popped, and sample runs are joined into blocks while the sink has room.
FeedResult SampleFeeder::Feed(platform::SynthVoice& voice, SampleSink& sink) {
  FeedResult result;
  // The sink may pump messages inside Play, and a listener would call Feed again; this guard turns
  // that nested call into a no-op.
  if (feeding_) return result;
  feeding_ = true;
  for (platform::SynthEvent& event : voice.TakeEvents()) backlog_.push_back(std::move(event));
  const uint64_t drops = drops_;
  // A Drop made while the sink pumps during HandOver changes drops_, which ends this walk so
  // nothing from before the purge is handed on.
  while (!backlog_.empty() && drops_ == drops) {
    const platform::SynthEvent::Kind kind = backlog_.front().kind;
    if (kind == platform::SynthEvent::Kind::kTextStarted) {
      ++result.texts_started;
      leading_ = true;
    } else if (kind == platform::SynthEvent::Kind::kTextDone) {
      ++result.texts_done;
    } else {
      // Without room the samples stay queued, and any text-done event behind them waits too, so
      // texts_done is never reported before that text's audio.
      if (!HasRoom(sink)) break;
      const std::vector<int16_t> block = TakeBlock();
      // An empty block means TakeBlock popped only lead-in silence, or the front is no longer
      // samples; the loop looks at the new front.
      if (block.empty()) continue;
      result.audio_handed = true;
      HandOver(block, voice.SampleRate(), sink);
      // TakeBlock has already popped or trimmed what it used, so the front must not be popped
      // here.
      continue;
    }
    backlog_.pop_front();
  }
  feeding_ = false;
  return result;
}

FeedResult SampleFeeder::FeedDrainedSink(platform::SynthVoice& voice, SampleSink& sink) {
  FeedResult total;
  // A sink that is not busy has played everything it was given, so the timing is reset and HasRoom
  // grants room again; each pass hands at most one lead's worth.
  while (HasBacklog() && !feeding_ && !Host().stop_requested() && !sink.Busy()) {
    block_ends_.clear();
    played_until_ = Clock::now();
    const FeedResult fed = Feed(voice, sink);
    total.texts_started += fed.texts_started;
    total.texts_done += fed.texts_done;
    total.audio_handed = total.audio_handed || fed.audio_handed;
  }
  return total;
}

bool SampleFeeder::HasRoom(SampleSink& sink) {
  // A file takes samples at once, so there is no lead to limit.
  if (!sink.RealTime()) return true;
  const auto now = Clock::now();
  while (!block_ends_.empty() && block_ends_.front() <= now) block_ends_.pop_front();
  if (played_until_ < now) played_until_ = now;
  // Example: at 22 050 Hz a 4096-sample block lasts about 186 ms, so the 1.5 s lead allows about
  // eight blocks before this answers false.
  return block_ends_.size() < kMaxBlocks && played_until_ - now <= kMaxLead;
}

std::vector<int16_t> SampleFeeder::TakeBlock() {
  std::vector<int16_t> block;
  while (!backlog_.empty() && backlog_.front().kind == platform::SynthEvent::Kind::kSamples &&
         block.size() < kBlockSamples) {
    std::vector<int16_t>& samples = backlog_.front().samples;
    size_t first = 0;
    // Silence is skipped only until the first audible sample after a text start; later quiet
    // stretches are kept.
    if (leading_) {
      first = FirstAudibleSample(samples.data(), samples.size());
      if (first < samples.size()) leading_ = false;
    }
    const size_t take = std::min(samples.size() - first, kBlockSamples - block.size());
    block.insert(block.end(), samples.begin() + first, samples.begin() + first + take);
    if (first + take == samples.size()) {
      backlog_.pop_front();
    } else {
      // The rest of a partly used run stays at the front for the next block.
      samples.erase(samples.begin(), samples.begin() + first + take);
    }
  }
  return block;
}

void SampleFeeder::HandOver(const std::vector<int16_t>& block, int rate, SampleSink& sink) {
  const auto now = Clock::now();
  // After the device runs dry, the new block is timed from now, not from a moment already past.
  if (played_until_ < now) played_until_ = now;
  played_until_ += std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(block.size()) / rate));
  block_ends_.push_back(played_until_);
  sink.Play(block.data(), block.size(), rate);
}

void SampleFeeder::Drop() {
  // The new count tells a Feed still running to stop.
  ++drops_;
  backlog_.clear();
  block_ends_.clear();
  played_until_ = Clock::now();
}

void SampleFeeder::Listen(std::function<void()> feed) {
  // Any earlier listeners are removed first, so one wake-up never calls feed twice.
  StopListening();
  auto& queue = platform::Messages();
  wake_listener_ = queue.AddListener(platform::MessageId::kWakeEngine,
                                     [feed](const platform::Message&) { feed(); });
  done_listener_ = queue.AddListener(platform::MessageId::kWaveDone,
                                     [feed](const platform::Message&) { feed(); });
}

void SampleFeeder::StopListening() {
  // Zero means Listen has not run since the last StopListening.
  if (wake_listener_ == 0) return;
  platform::Messages().RemoveListener(wake_listener_);
  platform::Messages().RemoveListener(done_listener_);
  wake_listener_ = done_listener_ = 0;
}

}  // namespace speech
