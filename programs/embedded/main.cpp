// Main body of the programs that carry their script compiled in (telvi, tlvrip): the build
// links each with its own embedded script; the program reads no script file.
#include <iostream>
#include <string>
#include <vector>

#include "commands/command_families.hpp"
#include "interpreter/entry.hpp"
#include "interpreter/script_source.hpp"
#include "platform/process/installed_setup.hpp"
#include "platform/text/codepage.hpp"

int main(int argc, char** argv) {
  // An installed program lays out its user's drive C on its first start.
  if (const platform::Status setup = platform::LayOutDriveOfInstalledProgram(); !setup) {
    std::cerr << "N\u00e3o foi poss\u00edvel preparar o drive C: " << setup.error().Describe()
              << "\n";
  }
  const interpreter::EmbeddedScript& script = interpreter::kEmbeddedScript;
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.push_back(platform::Utf8ToCp1252(argv[i]));
  commands::InstallAllCommands();
  interpreter::RunEntry(script.title, {script.lines, script.line_count}, std::move(params));
}
