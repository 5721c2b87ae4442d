// The list of command families that makes up the language. Programs, tests and fuzz targets
// install it before running a script.
#pragma once

namespace commands {

// Installs every family's keywords into the interpreter's command table.
void InstallAllCommands();

}  // namespace commands
