// The host the speech front installed, and the silent one used before it does.
#include "speech/speech_host.hpp"

#include <chrono>
#include <thread>

namespace speech {
namespace {

// A device that takes every sample at once and never plays.
class SilentSink final : public SampleSink {
 public:
  int Play(const int16_t*, size_t, int) override { return 0; }
  bool Busy() override { return false; }
  void Reset() override {}
  void Beep() override {}
  bool RealTime() const override { return false; }
};

SpeechHost SilentHost() {
  static SilentSink silent;
  SpeechHost host;
  host.device = &silent;
  host.play_image = [](std::span<const uint8_t>) { return true; };
  host.stop_requested = [] { return false; };
  host.pump = [] {};
  host.wait_pumping = [](uint16_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  };
  host.read_setting = [](std::string_view, std::string_view) { return std::string(); };
  host.read_shared_setting = host.read_setting;
  host.read_registry = [](std::string_view, std::string_view) {
    return std::optional<std::string>();
  };
  host.show_message = [](std::string_view) {};
  host.plain_playback = [](bool) {};
  return host;
}

SpeechHost& Installed() {
  static SpeechHost host = SilentHost();
  return host;
}

}  // namespace

void SetSpeechHost(SpeechHost host) {
  Installed() = std::move(host);
}

const SpeechHost& Host() {
  return Installed();
}

}  // namespace speech
