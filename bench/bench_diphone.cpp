// Speed of the built-in voice: TranslateToPhonetic plus SynthesizePhonetic of the TV script's
// messages from the shipped voice data into a sink that keeps nothing. "realtime" is seconds of
// speech made per second of run time (target: over 200).
#include <benchmark/benchmark.h>

#include <string>

#include "build_paths.hpp"
#include "speech/diphone/diphone_index.hpp"
#include "speech/diphone/exception_words.hpp"
#include "speech/diphone/letter_rules.hpp"
#include "speech/diphone/phonetic_translator.hpp"
#include "speech/diphone/unit_synthesizer.hpp"

namespace {

using namespace speech::diphone;

const char* const kText =
    "Menu principal. Carregando lista, aguarde. Foram encontrados trezentos canais em doze "
    "grupos: selecione com setas e tecle Enter para assistir, ou Esc para voltar ao menu.";

void BM_TranslateAndSynthesize(benchmark::State& state) {
  const std::string voice = ORAVEN_VOICE_DIR;
  auto rules = LoadRuleBook(voice + "/difones/regras.rgr", nullptr);
  auto exceptions = LoadExceptionWords(voice + "/difones/portug.exc", nullptr);
  DiphoneDatabase database;
  if (!rules || !exceptions ||
      !database.Open(voice + "/difones/DIFONES2.IND", voice + "/difones/DIFONES2.DIF")) {
    state.SkipWithError("voice data missing: build the voice_data target first");
    return;
  }
  UnitSynthesizer synth;
  synth.SetDatabase(&database);
  synth.SetLettersFolder(voice + "/letras");
  size_t samples = 0;
  synth.SetSink([&](std::span<const uint8_t> image) {
    samples += image.size() - kWaveHeaderSize;
    return true;
  });
  for (auto _ : state) {
    const std::string phonetic = Translate(kText, *rules, *exceptions);
    synth.Synthesize(phonetic, PunctuationPauses::Play);
    benchmark::DoNotOptimize(phonetic.data());
  }
  state.counters["realtime"] =
      benchmark::Counter(double(samples) / kSampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TranslateAndSynthesize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
