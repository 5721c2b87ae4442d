// rotalino: runs the script file named on its command line (rotalino FILE [ARGS]).
#include <iostream>

#include "commands/command_families.hpp"
#include "interpreter/entry.hpp"
#include "interpreter/script_source.hpp"
#include "platform/process/installed_setup.hpp"
#include "platform/text/codepage.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "uso: rotalino ROTEIRO [PAR\u00c2METROS]\n";
    return 2;
  }
  // An installed program lays out its user's drive C on its first start.
  if (const platform::Status setup = platform::LayOutDriveOfInstalledProgram(); !setup) {
    std::cerr << "N\u00e3o foi poss\u00edvel preparar o drive C: " << setup.error().Describe()
              << "\n";
  }
  std::vector<std::string> lines;
  if (const std::string refusal = interpreter::ReadScriptFile(argv[1], lines); !refusal.empty()) {
    std::cerr << refusal << "\n";
    interpreter::SpeakRefusal(platform::Utf8ToCp1252(refusal));
    return 1;
  }
  std::vector<std::string_view> views(lines.begin(), lines.end());
  std::vector<std::string> params;
  for (int i = 2; i < argc; ++i) params.push_back(platform::Utf8ToCp1252(argv[i]));
  commands::InstallAllCommands();
  interpreter::RunEntry("rotalino", views, std::move(params));
}
