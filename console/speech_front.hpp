// The speech front: what is spoken and how. Until the voices exist, speaking writes the
// speech log only; the interface is the one the voices will sit behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace console {

// Starts speech at speed step `speed` (0: from the settings) with the program's sound folder.
void StartSpeech(int speed, std::string_view program_sound_folder);
void EndSpeech();

void Speak(std::string_view text);  // queues the text and returns
void SpeakCharacter(uint8_t code);
void StopSpeech();
bool SpeechBusy();  // false at once when a key is waiting
void WaitSpeech();

void WriteAndSpeak(std::string_view text);      // write to the console, then speak
void WriteLineAndSpeak(std::string_view text);  // the same, then a line end
void WriteNumberAndSpeak(int64_t number);

// Where each thing said is logged for tests (ORAVEN_SPEECH_LOG): one UTF-8 line per item.
void LogSpeech(char kind, std::string_view text);
// Tests in the same process see every logged item (Windows-1252) here; nullptr stops.
void ObserveSpeechLog(std::function<void(char kind, std::string_view text)> observer);

// What the keyboard and the field editor say besides texts and characters. Until the voices
// exist each is logged: Spell as its characters ("C"), a recording as "R name", the built-in
// sounds and services as "S click", "S buzz", "S time", "S date", "S battery", "S dial text",
// "S open word".
void Spell(std::string_view text);
void PlayRecording(std::string_view name);
void Click();
void Buzz();  // discards every queued key first
void SpeakCurrentTime();
void SpeakCurrentDate();
void SpeakBattery();
void DialText(std::string_view text);
void OpenWord(std::string_view word);

}  // namespace console
