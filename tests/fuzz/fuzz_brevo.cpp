// libFuzzer target of the Portuguese engine's loaders and text chain: the input holds the five
// data files and a text, separated by NUL bytes. Whatever they hold, loading and the chain from
// text to phoneme lines must finish without reading outside their data, and every line handed
// to the voice must stay one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "speech/brevo/brevo_engine.hpp"
#include "speech/brevo/brevo_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace speech::brevo;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view parts[6];
  for (std::string_view& part : parts) {
    const size_t end = rest.find('\0');
    part = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  BrevoEngine engine;
  ParseLetterRules(SplitDataLines(parts[0]), "", engine.pronunciation);
  ParseExceptions(SplitDataLines(parts[1]), engine.pronunciation);
  ParseAbbreviations(SplitDataLines(parts[2]), engine.abbreviations);
  ParseProsody(SplitDataLines(parts[3]), "p", engine.prosody, nullptr);
  engine.diphones = ParseDiphoneList(parts[4]);
  engine.factors = {0.8 - 10 / 15.0, 2.0};
  for (const std::string& line : PhonemeLinesOf(engine, parts[5])) {
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  return 0;
}
