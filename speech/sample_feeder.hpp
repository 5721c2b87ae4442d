// Moves what an espeak-ng voice made onto a sample sink on the console thread: samples in order,
// each text's lead-in silence dropped so the first sound comes at once, at most a little ahead
// of what the device plays (handing more would block the console thread in the device's full
// ring), and counts for the drivers.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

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
  ~SampleFeeder() { StopListening(); }

  // Takes every waiting event and plays samples up to the lead allowed. A call made while one
  // runs (the sink pumps messages while its ring is full) does nothing.
  FeedResult Feed(platform::SynthVoice& voice, SampleSink& sink);
  // When the device has played everything it was given while samples still wait for room, it
  // runs faster than real time (the null device without a sound card): no block report will
  // come to feed it, so it takes the rest now. Stops when a key waits. Returns what was fed.
  FeedResult FeedDrainedSink(platform::SynthVoice& voice, SampleSink& sink);
  // Events taken but not yet played are dropped and the device counts as silent (after a purge).
  void Drop();
  // Samples wait for the device to catch up.
  bool HasBacklog() const { return !backlog_.empty(); }

  // Calls `feed` on every engine wake-up and every block the device finishes, from whatever
  // loop pumps messages.
  void Listen(std::function<void()> feed);
  void StopListening();

 private:
  using Clock = std::chrono::steady_clock;
  // The device can take another block without making the console thread wait.
  bool HasRoom(SampleSink& sink);
  // Joins the samples at the front of the backlog into one block, lead-in silence left out.
  std::vector<int16_t> TakeBlock();
  void HandOver(const std::vector<int16_t>& block, int rate, SampleSink& sink);

  std::deque<platform::SynthEvent> backlog_;
  bool feeding_ = false;
  bool leading_ = true;  // still in the lead-in silence of the current text
  uint64_t drops_ = 0;
  Clock::time_point played_until_{};          // when the device will have played what it was given
  std::deque<Clock::time_point> block_ends_;  // when each block handed over will be played
  int wake_listener_ = 0;
  int done_listener_ = 0;
};

}  // namespace speech
