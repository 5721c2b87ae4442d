// Where the recorded voice keeps its sounds: character, named, number-word and touch-tone
// recordings, and the short sounds built in memory (click, buzz).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Script paths of the three folders, each ending in "\" (the program folder may be empty).
struct RecordingFolders {
  std::string letters;     // recordings whose names begin with "_"
  std::string characters;  // per-character recordings, number words and touch tones
  std::string program;     // the program's own recordings
};

RecordingFolders& Folders();

// Appends "\" to a folder that does not end in one; the empty folder stays empty.
std::string WithBackslash(std::string_view folder);

// Script paths of the recordings (Windows-1252).
std::string CharacterRecording(uint8_t code);  // "_unknown.wav" when the file is missing
std::string NamedRecording(std::string_view name);
std::string NumberWordFile(std::string_view recording);       // "_uma" -> characters + "_uma.wav"
std::optional<std::string> TouchToneFile(uint8_t character);  // none: not a dial character

bool ScriptFileExists(std::string_view script_path);

// The samples of a recording after its 44-byte header; none when it cannot be read.
std::optional<std::vector<uint8_t>> RecordingSamples(std::string_view script_path);

// A 44-byte-header wave image of 8-bit mono samples at 11 025 Hz.
std::vector<uint8_t> WaveImage(const std::vector<uint8_t>& samples);

std::vector<uint8_t> ClickSound();  // 64 random values from 128 to 187, then 192 of 128
std::vector<uint8_t> BuzzSound();   // 512 samples of a falling and rising pattern

}  // namespace console
