// The speech front: the one layer through which the system speaks. Engine mode hands texts to
// the engine switch; built-in mode reads words with the diphone voice and numbers, letters and
// named sounds from recordings. Any key cuts speech at once and stays queued.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/number_words.hpp"
#include "console/speech_log.hpp"
#include "platform/power/power_status.hpp"

namespace console {

enum class EngineUse { kBuiltIn, kEngine };

// Starts speech at speed step `speed` (0: from the settings) with the program's sound folder.
// A diphone database that cannot start shows two lines, waits for Enter and ends the program.
void StartSpeech(int speed, std::string_view program_sound_folder);
// Called by every StartSpeech after the sound is ready: the magnified line reads its settings
// (installed by ConnectConsole).
void SetSpeechStartHook(std::function<void()> hook);
// Restarts with explicit values (voice 0: from the settings); built-in mode unless kEngine.
void ReconfigureSpeech(int speed, EngineUse use, int engine, int pitch, int rate, int voice);
void EndSpeech();  // waits for silence, then closes the engine and the diphone voice
bool EngineActive();
int SpeedStep();

// Engine mode: queues the text and returns. Built-in mode: speaks it to its end or a key.
void Speak(std::string_view text);
void Spell(std::string_view text);
void SpeakCharacter(uint8_t code);          // codes 1-11 and 13-31 are silent
void PlayRecording(std::string_view name);  // "_x": letters folder; else the program's folder
bool RecordingExists(std::string_view name);
void StopSpeech();
bool SpeechBusy();  // false at once when a key is waiting
// Returns when speech has ended or a key is waiting (which stops it), sleeping in the message
// queue in between: what ESCREVE, FALA and the front itself wait with.
void WaitForSilence();
void WaitSpeech();  // WaitForSilence, when the engine was given a text since the last one
void Pause(int milliseconds);  // silence on the audio device, none while a key waits
// Pauses of speech take no time from now on: the fuzz targets run thousands of inputs a
// second through spoken commands. Tests and benchmarks keep the real pauses.
void SkipSpeechPauses();
void Click();
void Buzz();  // also throws away the keys typed ahead

void WriteAndSpeak(std::string_view text);      // write to the console, then speak
void WriteLineAndSpeak(std::string_view text);  // the same, then a line end
void WriteNumberAndSpeak(int64_t number);

// Plays number words (NumberWords) from their recordings as one sound.
void PlayWords(std::string_view words, Gender gender);
void SpeakTime(int hour, int minute);
void SpeakDate(int year, int month, int day, int weekday);  // month 1-12, weekday 0 = Sunday
void SpeakCurrentTime();
void SpeakCurrentDate();

void SpeakBattery();  // from the host's power supply
void SpeakPowerStatus(const platform::PowerStatus& status);

void DialText(std::string_view text);  // touch tones for digits, "#" and "*"; "," waits 1 s
void OpenWord(std::string_view word);  // a web address or a file, with its program

}  // namespace console
