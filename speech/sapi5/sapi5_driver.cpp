// The SAPI 5 driver over espeak-ng.
#include "speech/sapi5/sapi5_driver.hpp"

#include <algorithm>
#include <chrono>

#include "platform/files/path_mapper.hpp"
#include "platform/message_queue.hpp"
#include "speech/speech_host.hpp"

namespace speech {
namespace {

// The busy poll never blocks longer than this: keys must keep arriving while speech runs.
constexpr auto kBusyWait = std::chrono::milliseconds(20);

}  // namespace

int Sapi5WordsPerMinute(int rate) {
  rate = std::clamp(rate, -10, 10);
  if (rate < 0) return 175 + rate * 95 / 10;
  return 175 + rate * 275 / 10;
}

Sapi5Driver::Sapi5Driver(std::shared_ptr<platform::SynthVoice> voice, SampleSink& sink)
    : voice_(std::move(voice)), device_sink_(sink) {}

Sapi5Driver::~Sapi5Driver() = default;

bool Sapi5Driver::Start(int voice, int rate, int, std::string_view output_file) {
  if (!voice_->Open()) return false;
  const std::vector<platform::VoiceEntry> voices = voice_->Voices();
  if (voices.empty()) return false;
  const int count = static_cast<int>(voices.size());
  if (voice < 1 || voice > count) {
    voice = 1;
    rate = 0;
  }
  if (!voice_->Select(voices[voice - 1].identifier, {Sapi5WordsPerMinute(rate), -1})) return false;
  if (!output_file.empty()) {
    file_sink_ = WavFileSink(platform::MapPath(output_file));
    if (!file_sink_) return false;
  }
  voice_count_ = count;
  voice_index_ = voice;
  started_ = true;
  // Samples reach the device from whatever loop pumps next, not only from busy polls.
  feeder_.Listen([this] { Feed(); });
  return true;
}

void Sapi5Driver::Feed() {
  if (started_) feeder_.Feed(*voice_, Sink());
}

void Sapi5Driver::Speak(std::string_view text) {
  if (!started_) return;
  if (text.empty()) text = " ";
  if (!voice_->Queue(text)) Sink().Beep();
}

bool Sapi5Driver::Busy(BusyScope) {
  if (!started_) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kBusyWait;
  Feed();
  while (!voice_->Idle()) {
    const auto now = Clock::now();
    if (now >= deadline) {
      // Wakes a caller's WaitMessage so that it polls again.
      platform::Messages().Post({platform::MessageId::kWakeEngine});
      return true;
    }
    voice_->Wait(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                 std::chrono::milliseconds(1));
    Feed();
  }
  // Synthesis is over; the device's own block reports wake the waiter until it is silent,
  // and feed it what still waits for room.
  if (started_) feeder_.FeedDrainedSink(*voice_, Sink());
  return feeder_.HasBacklog() || Sink().Busy();
}

void Sapi5Driver::Stop() {
  if (!started_) return;
  voice_->Purge();
  feeder_.Drop();
  Sink().Reset();
  Host().wait_pumping(50);
}

void Sapi5Driver::Close() {
  if (!started_) return;
  while (Busy(BusyScope::kQueueAndAudio)) Host().wait_pumping(300);
  feeder_.StopListening();
  if (file_sink_) file_sink_->Finish();
  file_sink_.reset();
  started_ = false;
}

}  // namespace speech
