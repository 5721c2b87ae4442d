// The speech front's state, shared by its modules (not for other callers).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/builtin_speech.hpp"

namespace console::speech_state {

struct SpeechState {
  bool engine_active = false;
  int engine_number = 5;
  bool engine_speaking = true;  // set at start, so the first wait also waits for the sound
  bool cut = false;             // set by StopSpeech: ends the built-in reading of a text
  int speed = 3;
  PunctuationPauses pauses;
  bool wave_cut = false;  // the speed step's flags as handed to the wave output
  bool wave_fast = false;
  int quiet = 0;  // > 0 while a text's own pieces sound: they are not logged apart
  bool started = false;
};

SpeechState& Front();

// Logs one thing said unless it is a piece of a text being spoken.
void Said(char kind, std::string_view text);

// Plays an 8-bit mono 11 025 Hz sound held in memory and waits for its end (or a key).
void PlaySamples(const std::vector<uint8_t>& samples);

}  // namespace console::speech_state
