// espeak-ng's phoneme mnemonics of a text, through espeak_TextToPhonemes.
#include "platform/espeak/espeak_phonemes.hpp"

#include <espeak-ng/speak_lib.h>

namespace platform {
namespace {

bool InitialiseOnce() {
  // No sound is made: the library is started only for its translator.
  static const bool ready = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 0, nullptr, 0) > 0;
  return ready;
}

}  // namespace

Result<std::string> EspeakPhonemes(std::string_view utf8_text, std::string_view voice) {
  if (!InitialiseOnce()) return Error::WithCode(0, "espeak-ng could not start");
  const std::string name(voice);
  if (espeak_SetVoiceByName(name.c_str()) != EE_OK) {
    return Error::WithCode(0, "espeak-ng has no voice " + name);
  }
  const std::string text(utf8_text);
  const void* at = text.c_str();
  std::string out;
  while (at != nullptr) {
    const char* clause = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, 0);
    if (clause == nullptr) break;
    if (!out.empty()) out += ' ';
    out += clause;
  }
  return out;
}

}  // namespace platform
