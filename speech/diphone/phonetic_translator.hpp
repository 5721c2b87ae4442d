// The built-in voice's translator: Windows-1252 text to the synthesizer's unit notation, by
// the character mapping, the exception words, the stress scan and the letter rules.
#pragma once

#include <string>
#include <string_view>

#include "speech/diphone/exception_words.hpp"
#include "speech/diphone/letter_rules.hpp"

namespace speech::diphone {

// The ASCII spelling of a byte from 128 to 255 (accented letters become letter and mark);
// empty for bytes that have none.
std::string_view MapHighByte(unsigned char code);

// Step one of the translation: the mapping of high and control bytes, "w"/"y" between letters
// as vowels, and the apostrophe of "d'" dropped.
std::string PrepareText(std::string_view text);

// Upper-cases the stressed vowel of a lower-case word found by scanning from its end; leaves
// the word as it is when the scan finds none.
void MarkStress(std::string& word);

// The phonetic text of one word through the rules: "[" units separated by "/" "]".
std::string ApplyLetterRules(std::string_view word, const RuleBook& rules);

std::string Translate(std::string_view text, const RuleBook& rules,
                      const ExceptionWords& exceptions);

}  // namespace speech::diphone
