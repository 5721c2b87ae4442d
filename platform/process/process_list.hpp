// The running processes, from /proc: whether one runs under a given program name.
#pragma once

#include <string_view>

namespace platform {

// True when a live process (zombies left out) was started under `name` (Windows-1252): the
// file-name part of its argv[0], its whole argv[0] (also as a script path, "c:\telvi\wget.exe"),
// or its command name, compared without regard to case. The file a link resolves to does not
// count: "wget.exe" started through a link named so is found, "wget" is not.
bool ProgramRunning(std::string_view name);

}  // namespace platform
