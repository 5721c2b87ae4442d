// What happened in the program, kept for a key script that waits for it before typing its
// next key: every line of the speech log and the media events.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EventSource { kSpeechLog, kMedia };

struct ProgramEvent {
  uint64_t number = 0;  // counts from 1 in the order the events were noted
  std::chrono::steady_clock::time_point when;
  EventSource source = EventSource::kSpeechLog;
  std::string
      text;  // Windows-1252: a speech-log line ("T Olá", "M c:\som.wav"), or "sound started"
};

// The media event noted when the first samples of a sound played by a media device reach
// the audio output.
inline constexpr std::string_view kSoundStarted = "sound started";

// Any thread. Only the most recent events are kept (a key script reads them as they come).
void NoteProgramEvent(EventSource source, std::string_view text);

// The events numbered above `after` that are still kept, oldest first.
std::vector<ProgramEvent> ProgramEventsAfter(uint64_t after);

// The number of the last event noted (0: none yet).
uint64_t LastProgramEventNumber();

}  // namespace platform
