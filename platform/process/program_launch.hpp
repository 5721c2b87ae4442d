// Starting what a script names: a program (a path through the path mapper, or a bare name
// searched on PATH) with a Windows parameter text, or a document or web address opened with
// the desktop's default handler, as the "open" verb does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process/child_process.hpp"
#include "platform/result.hpp"

namespace platform {

// The parameter text split by the Windows command-line rules as scripts write them: blanks
// and tabs separate, double quotes group (blanks inside stay) and are removed. Backslashes are
// path separators here and never escape a quote. Windows-1252 in and out.
std::vector<std::string> SplitCommandLine(std::string_view parameters);

// One argument for the host (UTF-8): a Windows path with a drive letter ("c:\x\y.tmp") is
// mapped to its host path; anything else ("-d=c:\x", a URL) passes as it is.
std::string HostArgument(std::string_view argument);

// What a script's program text names.
struct LaunchTarget {
  enum class Kind { kExecutable, kDocument };
  Kind kind = Kind::kExecutable;
  std::string path;   // host path of the executable, or the document / address to open
  std::string argv0;  // the name the program is started under
};

// Finds the program: a web address is a document; a path is mapped (a missing "x.exe" may be
// the host's "x"); a bare name is looked for in the current folder, then on PATH (again also
// without ".exe"). An existing file that cannot be executed, or a folder, is a document.
Result<LaunchTarget> LocateProgram(std::string_view program);

struct LaunchRequest {
  std::string_view program;     // Windows-1252, as the script wrote it
  std::string_view parameters;  // Windows-1252 parameter text
  ChildStreams streams = ChildStreams::kNull;
  ChildSession session = ChildSession::kDetached;
  bool documents_allowed = true;  // false: only an executable will do (piped programs)
  bool keep_status = false;       // see SpawnRequest
};

// Starts it in the current folder. A document starts the default handler (xdg-open) as
// the child.
Result<StartedChild> LaunchProgram(const LaunchRequest& request);

}  // namespace platform
