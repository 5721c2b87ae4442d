// espeak-ng's phoneme mnemonics of a text, through espeak_TextToPhonemes.
#include "platform/espeak/espeak_phonemes.hpp"

#include <espeak-ng/speak_lib.h>

#include "platform/library/host_library.hpp"

namespace platform {
namespace {

// The functions of espeak-ng the translator calls, loaded on first use.
// clang-format off
#define ORAVEN_ESPEAK_PHONEME_FUNCTIONS(F) \
  F(espeak_Initialize) F(espeak_SetVoiceByName) F(espeak_TextToPhonemes)
// clang-format on
struct EspeakPhonemeFunctions {
  ORAVEN_ESPEAK_PHONEME_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};
#define ORAVEN_ESPEAK_PHONEME_ENTRY(function) \
  ORAVEN_HOST_FUNCTION_ENTRY(EspeakPhonemeFunctions, function)
constexpr HostFunction kEspeakPhonemeFunctions[] = {
    ORAVEN_ESPEAK_PHONEME_FUNCTIONS(ORAVEN_ESPEAK_PHONEME_ENTRY)};

// Null when espeak-ng is missing. Never freed.
const EspeakPhonemeFunctions* Espeak() {
  static const EspeakPhonemeFunctions* const table =
      LoadHostTable<EspeakPhonemeFunctions>("espeak", {"libespeak-ng.so.1"},
                                            kEspeakPhonemeFunctions)
          .release();
  return table;
}

bool InitialiseOnce() {
  // No sound is made: the library is started only for its translator.
  static const bool ready =
      Espeak() != nullptr && Espeak()->espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 0, nullptr, 0) > 0;
  return ready;
}

}  // namespace

Result<std::string> EspeakPhonemes(std::string_view utf8_text, std::string_view voice) {
  if (!InitialiseOnce()) return Error::WithCode(0, "espeak-ng could not start");
  const std::string name(voice);
  if (Espeak()->espeak_SetVoiceByName(name.c_str()) != EE_OK) {
    return Error::WithCode(0, "espeak-ng has no voice " + name);
  }
  const std::string text(utf8_text);
  const void* at = text.c_str();
  std::string out;
  while (at != nullptr) {
    const char* clause = Espeak()->espeak_TextToPhonemes(&at, espeakCHARS_UTF8, 0);
    if (clause == nullptr) break;
    if (!out.empty()) out += ' ';
    out += clause;
  }
  return out;
}

}  // namespace platform
