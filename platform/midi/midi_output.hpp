// MIDI output: short messages (note on and off, program change, controllers, system reset)
// played on a General MIDI synthesizer whose sound goes through the audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/result.hpp"

namespace platform {

class MidiOutput {
 public:
  virtual ~MidiOutput() = default;
  virtual Status Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // One short message laid out as on the wire, status byte lowest: 0x643C90 is note 60 on
  // channel 0 at velocity 100. Fails for what the synthesizer refuses (a program it lacks,
  // a data byte without a status).
  virtual Status Send(uint32_t message) = 0;
};

// FluidSynth with the first General MIDI soundfont found ($ORAVEN_SOUNDFONT, else Debian's
// TimGM6mb or default-GM); without one, Open fails.
std::unique_ptr<MidiOutput> CreateMidiOutput();

// The soundfont CreateMidiOutput would load; empty when there is none.
std::string FindSoundfont();

}  // namespace platform
