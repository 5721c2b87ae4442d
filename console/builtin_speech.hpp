// How the built-in voice reads a text: the text cut into pieces (words for the diphone
// voice, number words, recordings, characters, clicks and punctuation with its pause).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console {

struct PunctuationPauses {
  int full_stop = 250;  // ms after "." followed by a blank
  int comma = 150;      // after "," or "-" followed by a blank
  int colon = 200;      // after "(", ")", ":" and ";"
};

struct SpeechPiece {
  enum class Kind {
    kWord,         // text: letters and blanks for the diphone voice
    kNumber,       // text: the number's words, played from the number-word recordings
    kRecording,    // text: a named recording ("_zero", "_MENOS", "_FON9")
    kCharacter,    // code: the character's recording
    kClick,        // a run of five or more equal characters
    kPunctuation,  // code spoken after the voice falls silent, then pause_ms of silence
  };
  Kind kind;
  std::string text;
  uint8_t code = 0;
  int pause_ms = 0;

  bool operator==(const SpeechPiece&) const = default;
};

// Word characters: the blank, A-Z, a-z and every byte from 128 up; letters lack the blank.
bool IsWordCharacter(uint8_t c);
bool IsLetter(uint8_t c);

// The pieces in the order they sound. The speaker stops before any piece when a key waits.
std::vector<SpeechPiece> PlanBuiltInSpeech(std::string_view text, const PunctuationPauses& pauses);

}  // namespace console
