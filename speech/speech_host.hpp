// What the speech front hands the engines and the built-in voice, so that speech/ needs
// nothing from the console: the device their samples go to, how to wait while the thread's
// messages are dispatched, whether a key asks speech to stop, and the settings they read.
// The way espeak-ng hands its samples out through a callback, the engines here only call
// what they were given.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "speech/sample_sink.hpp"

namespace speech {

struct SpeechHost {
  // The sound device's sample sink (the console's wave output).
  SampleSink* device = nullptr;
  // Plays a whole wave image on the device and waits until it has been heard; false when a
  // key cut it off. The built-in voice's sound goes here.
  std::function<bool(std::span<const uint8_t> wave_image)> play_image;
  // A key is waiting: speech stops and nothing new starts.
  std::function<bool()> stop_requested;
  // Dispatches the messages waiting on this thread (engine wake-ups, block reports, keys).
  std::function<void()> pump;
  // Sleeps `milliseconds`, then dispatches what arrived.
  std::function<void(uint16_t milliseconds)> wait_pumping;
  // A setting as written, no fallback, at most 79 bytes ("" when absent).
  std::function<std::string(std::string_view section, std::string_view key)> read_setting;
  // A setting through the shared reader (legacy fallback, "@" shorthands); "" when absent.
  std::function<std::string(std::string_view section, std::string_view key)> read_shared_setting;
  // A registry text value ("root", "key path\\value name"; an empty name is the key's
  // default value); nothing when absent.
  std::function<std::optional<std::string>(std::string_view root, std::string_view path)>
      read_registry;
  // A message of a bad data file: a console line, and standard error (Windows-1252).
  std::function<void(std::string_view message)> show_message;
  // Plays samples as they are, without the recorded voice's speed-up and shortening, while on.
  std::function<void(bool on)> plain_playback;
};

// Replaces the host. Until one is installed the engines speak into silence, never stop on
// their own account, and find no settings.
void SetSpeechHost(SpeechHost host);
const SpeechHost& Host();

}  // namespace speech
