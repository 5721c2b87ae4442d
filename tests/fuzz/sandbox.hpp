// The interpreter as the fuzz targets run it: a command table of the families that stay
// inside the process and never wait, every path confined to a temporary drive C, and a small
// fixture (variables, lists, a few stored lines, files) rebuilt before every input, so that
// an input that fails does so again when it is run alone.
#pragma once

#include <string_view>

#include "interpreter/state.hpp"

namespace fuzz {

enum class Drive { kRebuild, kKeep };

// The interpreter's state, reset to the fixture: channels closed, variables A, B, N, $NOME,
// $LISTA and $VAZIO set, the list "canais" filled, the stored lines (labels @inicio, @fim;
// the ends of every block) indexed, and drive C, rebuilt unless kept, the current folder.
interpreter::State& FreshSandbox(Drive drive = Drive::kRebuild);

// Runs `line` as the fixture's next stored line, through the decoded form the run loop keeps
// of each stored line; answers what the line answered.
bool RunStored(interpreter::State& state, std::string_view line);

// Back to the folder the process started in, so that the fuzzer finds its files by the
// relative names it was given. Call at the end of every input.
void LeaveSandbox();

// The number of lines the fixture stores; lines an input adds go after them.
int FixtureLines();

// Checks what must hold after any line, whatever it did; aborts otherwise.
void CheckInvariants(const interpreter::State& state);

// The input's bytes split at line ends ("\n"), at most `limit` lines.
template <typename Visit>
void ForEachLine(std::string_view bytes, int limit, Visit visit) {
  for (int n = 0; n < limit && !bytes.empty(); ++n) {
    const size_t end = bytes.find('\n');
    visit(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
}

}  // namespace fuzz
