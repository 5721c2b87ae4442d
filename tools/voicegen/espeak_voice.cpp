// The Brazilian Portuguese voice of libespeak-ng, as voicegen uses it: text or phoneme
// strings in, 16-bit samples at the library's rate out.
#include "tools/voicegen/espeak_voice.hpp"

#include <espeak-ng/speak_lib.h>

namespace voicegen {
namespace {

std::vector<int16_t>* collected = nullptr;

// Synchronous mode: the library calls back on this thread before espeak_Synth returns.
int Collect(short* samples, int count, espeak_EVENT*) {
  if (samples && collected) collected->insert(collected->end(), samples, samples + count);
  return 0;
}

}  // namespace

bool EspeakVoice::Open() {
  sample_rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  if (sample_rate_ <= 0) return false;
  espeak_SetSynthCallback(Collect);
  return espeak_SetVoiceByName("pt-br") == EE_OK;
}

std::vector<int16_t> EspeakVoice::Speak(const std::string& utf8, Input input,
                                        int words_per_minute) {
  std::vector<int16_t> samples;
  collected = &samples;
  espeak_SetParameter(espeakRATE, words_per_minute, 0);
  espeak_SetParameter(espeakPITCH, 50, 0);
  unsigned flags = espeakCHARS_UTF8;
  if (input == Input::Phonemes) flags |= espeakPHONEMES;
  espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
  espeak_Synchronize();
  collected = nullptr;
  return samples;
}

}  // namespace voicegen
