// libFuzzer target of the interpreter: arbitrary bytes run as script lines, one per "\n" (at
// most eight), each through ExecuteLine, against the sandbox's fixture (tests/fuzz/sandbox.hpp):
// variables, lists, a few stored lines and a temporary drive C that every path is confined to.
// An input whose first byte is 0x01 runs the same lines from the program store instead,
// through the decoded form the run loop keeps of each stored line. Whatever the line, the
// program must neither crash, nor leak, nor break the state's invariants.
//
// Built and run by `make fuzz`; longer, alone: tools/run-fuzz.sh build-fuzz fuzz_interpreter 600
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interpreter/run_loop.hpp"
#include "tests/fuzz/sandbox.hpp"

namespace {

constexpr int kLines = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool stored = !bytes.empty() && bytes[0] == '\x01';
  if (stored) bytes.remove_prefix(1);
  interpreter::State& state = fuzz::FreshSandbox();
  if (!stored) {
    fuzz::ForEachLine(bytes, kLines, [&](std::string_view line) {
      interpreter::ExecuteLine(state, line, false);
      fuzz::CheckInvariants(state);
    });
  } else {
    fuzz::ForEachLine(bytes, kLines, [&](std::string_view line) {
      fuzz::RunStored(state, line);
      fuzz::CheckInvariants(state);
    });
  }
  fuzz::LeaveSandbox();
  return 0;
}
