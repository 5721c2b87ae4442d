// libFuzzer target for the text converters, SUBSTITUI's replacement and the text file line
// reader. Not part of `make test`. To run it (clang only):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DORAVEN_FUZZ=ON \
//         -DORAVEN_TESTS=OFF -DORAVEN_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_text
//   build-fuzz/tests/fuzz/fuzz_text -max_total_time=60 -max_len=4096
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/encoding.hpp"
#include "commands/file_channels.hpp"
#include "commands/text_commands.hpp"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzConverters(std::string_view bytes) {
  Check(commands::Base64Decode(commands::Base64Encode(bytes)) == bytes);
  Check(commands::QuotedDecode(commands::QuotedEncode(bytes)) == bytes);
  Check(commands::Utf8ToAnsi(bytes).size() <= bytes.size());
  Check(commands::PercentEncode(bytes).size() >= bytes.size());
  Check(commands::Base64Decode(bytes).size() <= bytes.size());
  Check(commands::QuotedDecode(bytes).size() <= bytes.size());
  commands::AnsiToUtf8(bytes);
}

// The input split at its first two NUL bytes into text, old and new.
void FuzzReplace(std::string_view bytes) {
  const size_t first = bytes.find('\0');
  if (first == std::string_view::npos) return;
  const size_t second = bytes.find('\0', first + 1);
  if (second == std::string_view::npos) return;
  const std::string_view text = bytes.substr(0, first);
  const std::string_view old = bytes.substr(first + 1, second - first - 1);
  const std::string_view fresh = bytes.substr(second + 1);
  if (text.size() > 256 || fresh.size() > 64) return;  // the empty needle multiplies the text
  commands::ReplaceFromRight(text, old, fresh);
}

void FuzzLineReader(std::string_view bytes) {
  if (bytes.empty()) return;
  std::string copy(bytes);
  std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  if (file == nullptr) return;
  std::string line;
  size_t consumed = 0;
  while (commands::ReadTextLine(file, line) == 0) {
    Check(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);
    consumed += line.size() + 1;
    Check(consumed <= copy.size() * 2 + 1);  // every line consumes input: no endless loop
  }
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FuzzConverters(bytes);
  FuzzReplace(bytes);
  FuzzLineReader(bytes);
  return 0;
}
