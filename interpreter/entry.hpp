// The program entry: start-up, storing the script, the run and the report of its outcome.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace interpreter {

// Runs a script given as Windows-1252 lines under `title`, with the command-line
// parameters (Windows-1252); ends the process.
[[noreturn]] void RunEntry(std::string_view title, std::span<const std::string_view> lines,
                           std::vector<std::string> params);

// Speaks why a script was refused before it ran (Windows-1252), and waits until it is said.
void SpeakRefusal(std::string_view message);

}  // namespace interpreter
