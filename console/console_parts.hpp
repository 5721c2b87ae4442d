// Where the console's modules keep their state: each asks for its own part of the live console
// object (console::Console, console_setup.hpp), so a new console starts every module fresh.
#pragma once

#include "platform/part_store.hpp"

namespace console {

// The live console's parts. Before the program's entry makes its console (and in tests that make
// none) they are those of a console kept for the whole process.
platform::PartStore& ConsoleParts();

template <class T>
T& ConsolePart() {
  return ConsoleParts().Get<T>();
}

// Makes parts the live ones and answers those that were (console::Console only).
platform::PartStore* SwapConsoleParts(platform::PartStore* parts);

}  // namespace console
