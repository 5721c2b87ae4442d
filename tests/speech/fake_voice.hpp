// Stand-ins for the espeak-ng drivers' surroundings: a voice whose events the test makes, and
// a sink that keeps what it is given.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/espeak/synth_voice.hpp"
#include "speech/sample_sink.hpp"

namespace speech::testing {

class FakeVoice final : public platform::SynthVoice {
 public:
  platform::Status Open() override {
    if (open_result) return platform::Success();
    return platform::Error::WithCode(0, "fake voice: not opened");
  }
  std::vector<platform::VoiceEntry> Voices() override { return voices; }
  std::vector<platform::VoiceEntry> Variants() override { return variants; }
  platform::Status Select(std::string_view identifier, platform::VoiceSettings settings) override {
    selected.push_back(std::string(identifier));
    last_settings = settings;
    return platform::Success();
  }
  platform::Status Queue(std::string_view text) override {
    if (!queue_result) return platform::Error::WithCode(0, "fake voice: refused");
    queued.push_back(std::string(text));
    return platform::Success();
  }
  void Purge() override {
    ++purges;
    events.clear();
    busy_polls_left = 0;
  }
  std::vector<platform::SynthEvent> TakeEvents() override {
    std::vector<platform::SynthEvent> taken(events.begin(), events.end());
    events.clear();
    return taken;
  }
  // Nothing arrives while the test waits: a busy voice uses up the whole limit.
  void Wait(std::chrono::milliseconds limit) override {
    if (busy_polls_left > 0) std::this_thread::sleep_for(limit);
  }
  // Not idle for `busy_polls_left` more questions, then idle.
  bool Idle() override {
    if (busy_polls_left == 0) return events.empty();
    --busy_polls_left;
    return false;
  }
  int SampleRate() override { return 22050; }

  // One text made whole: started, its samples, done.
  void MakeText(std::vector<int16_t> samples) {
    events.push_back({platform::SynthEvent::Kind::kTextStarted, {}});
    events.push_back({platform::SynthEvent::Kind::kSamples, std::move(samples)});
    events.push_back({platform::SynthEvent::Kind::kTextDone, {}});
  }

  bool open_result = true;
  bool queue_result = true;
  int busy_polls_left = 0;
  std::vector<platform::VoiceEntry> voices = {{"Portuguese (Brazil)", "roa/pt-BR", "pt-br"},
                                              {"Portuguese (Portugal)", "roa/pt", "pt"},
                                              {"English", "gmw/en", "en"}};
  std::vector<platform::VoiceEntry> variants = {{"Female 1", "f1", "variant"},
                                                {"Male 2", "m2", "variant"}};
  std::vector<std::string> selected;
  platform::VoiceSettings last_settings;
  std::vector<std::string> queued;
  std::deque<platform::SynthEvent> events;
  int purges = 0;
};

class RecordingSink final : public SampleSink {
 public:
  int Play(const int16_t* data, size_t count, int) override {
    samples.insert(samples.end(), data, data + count);
    ++plays;
    return 0;
  }
  bool Busy() override { return busy; }
  void Reset() override {
    ++resets;
    busy = false;
  }
  void Beep() override { ++beeps; }
  bool RealTime() const override { return real_time; }

  std::vector<int16_t> samples;
  int plays = 0;
  bool busy = false;
  int resets = 0;
  int beeps = 0;
  bool real_time = false;  // a device's pace, or everything at once
};

}  // namespace speech::testing
