// The Brazilian Portuguese voice of libespeak-ng, as voicegen uses it: text or phoneme
// strings in, 16-bit samples at the library's rate out.
#include "tools/voicegen/espeak_voice.hpp"

#include <espeak-ng/speak_lib.h>

#include <cstring>

namespace voicegen {
namespace {

std::vector<int16_t>* collected = nullptr;
std::vector<PhonemeEvent>* phonemes = nullptr;

// Synchronous mode: the library calls back on this thread before espeak_Synth returns.
int Collect(short* samples, int count, espeak_EVENT* events) {
  if (samples && collected) collected->insert(collected->end(), samples, samples + count);
  for (; phonemes && events && events->type != espeakEVENT_LIST_TERMINATED; ++events) {
    if (events->type != espeakEVENT_PHONEME) continue;
    // The mnemonic is packed into the event's 8-byte string field.
    char name[sizeof events->id.string + 1] = {};
    std::memcpy(name, events->id.string, sizeof events->id.string);
    phonemes->push_back({name, events->sample});
  }
  return 0;
}

}  // namespace

bool EspeakVoice::Open() {
  sample_rate_ =
      espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
  if (sample_rate_ <= 0) return false;
  espeak_SetSynthCallback(Collect);
  return espeak_SetVoiceByName("pt-br") == EE_OK;
}

bool EspeakVoice::SelectVoice(const std::string& name) {
  return espeak_SetVoiceByName(name.c_str()) == EE_OK;
}

std::vector<int16_t> EspeakVoice::Speak(const std::string& utf8, Input input, int words_per_minute,
                                        int pitch) {
  std::vector<int16_t> samples;
  collected = &samples;
  espeak_SetParameter(espeakRATE, words_per_minute, 0);
  espeak_SetParameter(espeakPITCH, pitch, 0);
  unsigned flags = espeakCHARS_UTF8;
  if (input == Input::Phonemes) flags |= espeakPHONEMES;
  espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
  espeak_Synchronize();
  collected = nullptr;
  return samples;
}

std::vector<int16_t> EspeakVoice::SpeakFlat(const std::string& mnemonics, int words_per_minute,
                                            int pitch, std::vector<PhonemeEvent>& events) {
  events.clear();
  phonemes = &events;
  espeak_SetParameter(espeakRANGE, 0, 0);
  std::vector<int16_t> samples = Speak(mnemonics, Input::Phonemes, words_per_minute, pitch);
  espeak_SetParameter(espeakRANGE, 50, 0);
  phonemes = nullptr;
  return samples;
}

}  // namespace voicegen
