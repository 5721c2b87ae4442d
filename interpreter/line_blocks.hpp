// How the block scans see the stored lines: each line's block kind and loop head, read once
// from its text and kept in its decoded form.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/line_form.hpp"
#include "interpreter/state.hpp"

namespace interpreter {

// The line's decoded form, classified; nullptr when lines are re-read (plain reading, or a
// line run outside RunProgram).
DecodedLine* StoredLine(State& state, int line);

// The text by which block lines are recognised, into `out`.
void FoldBlockText(std::string_view line, std::string& out);

}  // namespace interpreter
