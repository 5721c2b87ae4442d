// The built-in voice: a diphone synthesizer that turns Portuguese text into its phonetic
// notation with rules and exceptions, and plays it from the diphone database.
#pragma once

#include <string>
#include <string_view>

#include "speech/diphone/unit_synthesizer.hpp"

namespace speech {

// 0 ready; 1 a folder, the index or the sample file cannot be opened; 2 the rules or the
// exceptions cannot be read.
int StartDiphoneSynth();
constexpr std::string_view kDiphoneDatabaseName = "DIFONES2";

std::string TranslateToPhonetic(std::string_view text);  // Windows-1252 in and out
// Plays the phonetic text through the wave output; returns when it has been played.
void SynthesizePhonetic(std::string_view phonetic, diphone::PunctuationPauses pauses);
void CloseDiphoneSynth();

// The speed step's tuning (SINTETIZADOR CORTEFON, SOBRAFON and INTERPAL, in bytes): the trim of
// unstressed units, the least a trimmed unit keeps, and the silence between words. Kept
// across starts; until set, 400, 0 and 100.
void SetDiphoneTuning(int trim, int minimum, int word_gap);

}  // namespace speech
