// The speech host the console hands speech/: the wave output sink, the stop check, the waits
// and the settings.
#include "console/speech_host.hpp"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numbers>
#include <vector>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_log.hpp"
#include "console/settings.hpp"
#include "console/wave_output.hpp"
#include "platform/text/codepage.hpp"
#include "speech/speech_host.hpp"

namespace console {
namespace {

constexpr int kBeepRate = 22050;

// 80 ms at 880 Hz, faded at both ends so it does not click.
std::vector<int16_t> BeepSamples() {
  std::vector<int16_t> tone(kBeepRate * 80 / 1000);
  for (size_t i = 0; i < tone.size(); ++i) {
    const double fade = std::min({1.0, static_cast<double>(i) / 200, (tone.size() - i) / 200.0});
    tone[i] =
        static_cast<int16_t>(8000 * fade * std::sin(2 * std::numbers::pi * 880 * i / kBeepRate));
  }
  return tone;
}

// The engines' samples go through the wave output, so a key cuts them and the capture device
// keeps them.
class WaveOutputSink final : public speech::SampleSink {
 public:
  int Play(const int16_t* samples, size_t count, int samples_per_second) override {
    return PlayPcm(reinterpret_cast<const uint8_t*>(samples), count * sizeof(int16_t),
                   samples_per_second, 1, 16);
  }
  bool Busy() override { return WaveBusy(); }
  void Reset() override { WaveReset(); }
  void Beep() override {
    const std::vector<int16_t> tone = BeepSamples();
    Play(tone.data(), tone.size(), kBeepRate);
  }
};

// The built-in voice's images: played, then waited for to their end or a key.
bool PlayImageToTheEnd(std::span<const uint8_t> wave_image) {
  PlayWaveImage(wave_image);
  while (WaveBusy()) WaitMessage();
  return !KeyWaiting();
}

// A data file's fault, as a line on the console and on standard error.
void ShowEngineMessage(std::string_view message) {
  WriteText(message);
  WriteLineEnd();
  const std::string line = platform::Cp1252ToUtf8(message) + "\n";
  std::fputs(line.c_str(), stderr);
}

// The engines' samples play as made: the recorded voice's speed-up and shortening are set
// aside while on, and restored when switched off again.
void PlainPlayback(bool on) {
  static bool fast = false;
  static bool cut = false;
  if (on) {
    fast = WaveFast();
    cut = WaveCut();
    SetWaveFast(false);
    SetWaveCut(false);
  } else {
    SetWaveFast(fast);
    SetWaveCut(cut);
  }
}

}  // namespace

void InstallSpeechHost() {
  static WaveOutputSink sink;
  speech::SpeechHost host;
  host.device = &sink;
  host.play_image = PlayImageToTheEnd;
  host.stop_requested = KeyWaiting;
  host.pump = PumpAllMessages;
  host.wait_pumping = WaitPumping;
  host.read_setting = [](std::string_view section, std::string_view key) {
    return ReadRawSetting(section, key, "", 80);
  };
  host.read_shared_setting = [](std::string_view section, std::string_view key) {
    return ReadSetting(section, key);
  };
  host.read_registry = ReadRegistryText;
  host.show_message = ShowEngineMessage;
  host.plain_playback = PlainPlayback;
  speech::SetSpeechHost(std::move(host));
}

// The bell: the engines' beep, on the wave output without waiting, as the desktop's beep.
void Beep() {
  LogSpeech('S', "beep");
  const std::vector<int16_t> tone = BeepSamples();
  PlayPcm(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * sizeof(int16_t), kBeepRate,
          1, 16);
}

}  // namespace console
