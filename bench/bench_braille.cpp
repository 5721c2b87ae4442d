// BrailleShowRow for a full row (the target is under 50 us, so that cursor moves never lag):
// an 80-character row with capitals, numbers, ordinals, fractions and symbols, transcribed,
// mapped to cells and written to a display of 80 cells that keeps the last write. Two rows are
// shown in turn, so every call transcribes and writes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "console/braille_display.hpp"
#include "console/console.hpp"
#include "platform/display/headless/headless_display.hpp"
#include "tests/support/fresh_console.hpp"

namespace {

class KeepingDisplay : public platform::BrailleDisplay {
 public:
  int CellCount() const override { return 80; }
  std::string Name() const override { return "bench"; }
  std::string Version() const override { return {}; }
  void WriteCells(std::span<const uint8_t> cells) override {
    last.assign(cells.begin(), cells.end());
  }
  std::string last;
};

// 80 characters that exercise most rules of the transcription.
const std::string kRow =
    "Total 25 ONU 3,14 (2+3) 1\xBA `3/4 R$10,50 \xC1gua \x93sim\x94 50% a/b 10.5 [ver] Ana";

void BM_BrailleShowRowFullRow(benchmark::State& state) {
  testing_support::FreshConsole(std::make_unique<platform::HeadlessDisplay>(std::nullopt));
  console::OpenConsole();
  auto display = std::make_unique<KeepingDisplay>();
  KeepingDisplay* kept = display.get();
  console::UseBrailleDisplayForTests(std::move(display));
  // Two different full rows, shown in turn, so that every call writes the display.
  std::string row = kRow;
  row.resize(console::kColumns, 'x');
  console::MoveCursor(1, 1);
  console::WriteText(row);
  console::MoveCursor(1, 2);
  console::WriteText(std::string(row.rbegin(), row.rend()));
  int next = 1;
  for (auto _ : state) {
    console::BrailleShowRow(next);
    next = 3 - next;
  }
  benchmark::DoNotOptimize(kept->last);
  console::UseBrailleDisplayForTests(nullptr);
}
BENCHMARK(BM_BrailleShowRowFullRow);

}  // namespace

BENCHMARK_MAIN();
