// TOCA, MCI, MIDI and ALARME: sound files, media control strings, MIDI notes and tones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"

namespace commands {

bool Toca(interpreter::State& state, std::string_view args);
bool Mci(interpreter::State& state, std::string_view args);
bool Midi(interpreter::State& state, std::string_view args);
bool Alarme(interpreter::State& state, std::string_view args);

// Sends a media control string as MCI does and gives its answer (Windows-1252).
std::string SendMediaCommand(std::string_view command);

// The alarm's samples: 16-bit mono at 22 050 Hz, a sine of `frequency` Hz lasting
// `milliseconds`, its ends faded so they do not click; silence for frequency 0.
std::vector<int16_t> AlarmSamples(int frequency, int milliseconds);

// Closes every media device, the MIDI synthesizer and the alarm's stream (program end, tests).
void CloseSoundDevices();

interpreter::CommandFamily SoundCommands();

}  // namespace commands
