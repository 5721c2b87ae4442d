// The speech front's own share of the time to sound and to silence in the built-in mode: from
// Speak of a short sentence to the first piece handed to the voice, and from a key press to
// the reset of the wave output. What the device adds is measured with the wave output.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "console/builtin_speech.hpp"
#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/number_words.hpp"
#include "console/speech_front.hpp"
#include "platform/display/headless/headless_display.hpp"

namespace {

constexpr std::string_view kSentence = "Bom dia, s\xE3o 12 horas e 5 minutos.";

// Cutting the sentence into pieces is all the front does before the first word is synthesized.
void BM_PlanShortSentence(benchmark::State& state) {
  const console::PunctuationPauses pauses;
  for (auto _ : state) {
    auto pieces = console::PlanBuiltInSpeech(kSentence, pauses);
    benchmark::DoNotOptimize(pieces);
  }
}
BENCHMARK(BM_PlanShortSentence);

void BM_NumberWords(benchmark::State& state) {
  int64_t value = 0;
  for (auto _ : state) {
    auto words = console::NumberWords(value);
    benchmark::DoNotOptimize(words);
    value = (value + 987'654'321) % console::kLargestSpokenNumber;
  }
}
BENCHMARK(BM_NumberWords);

// A key arrives as a message; the next busy poll takes it, stops speech and resets the output.
void BM_KeyToSilence(benchmark::State& state) {
  console::ResetConsoleForTests(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  console::OpenConsole();
  for (auto _ : state) {
    platform::Messages().Post({platform::MessageId::kChar, 'x', 0});
    benchmark::DoNotOptimize(console::SpeechBusy());
    state.PauseTiming();
    console::DiscardQueuedKeys();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KeyToSilence);

}  // namespace

BENCHMARK_MAIN();
