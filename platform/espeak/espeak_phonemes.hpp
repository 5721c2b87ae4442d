// espeak-ng's own reading of a text as phoneme mnemonics, for tools that compare the
// Portuguese engine's phonemes with it. Not for a process that also speaks through
// EspeakVoice: both would drive the one synthesizer of the library.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

// The mnemonics of `utf8_text` in `voice` ("pt-br"), one clause after another joined by
// blanks: stress marks "'" and "," before a stressed syllable, as espeak-ng writes them.
Result<std::string> EspeakPhonemes(std::string_view utf8_text, std::string_view voice);

}  // namespace platform
