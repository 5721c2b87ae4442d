// Locating a script's program and turning its Windows parameter text into an argument vector.
#include "platform/process/program_launch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/path_mapper.hpp"
#include "platform/text/codepage.hpp"
#include "platform/text/upper_case.hpp"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Needs a letter, a colon and a separator: "c:\x" and "c:/x" pass, while "c:" alone or "c:x" stay
// plain text.
bool IsDrivePath(std::string_view text) {
  return text.size() >= 3 && IsLetter(text[0]) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

bool StartsFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && UpperCp1252(text.substr(0, prefix.size())) == prefix;
}

bool IsWebAddress(std::string_view text) {
  return text.find("://") != std::string_view::npos || StartsFolded(text, "WWW.") ||
         StartsFolded(text, "MAILTO:");
}

// Any backslash, slash or colon, or "." or "..", makes the text a path for the mapper; only names
// without them are searched on PATH.
bool HasPathPart(std::string_view text) {
  return text.find_first_of("\\/:") != std::string_view::npos || text == "." || text == "..";
}

enum class Found { kNothing, kExecutable, kOther };

// Only a regular file this process may execute counts as executable; a folder or a non-executable
// file that exists is kOther, which callers treat as a document.
Found Examine(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Found::kNothing;
  if (S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0) return Found::kExecutable;
  return Found::kOther;
}

// The name without a final ".exe" (any case); empty when it has none.
std::string WithoutExe(const std::string& name) {
  // The size must exceed 4, so ".exe" by itself has no bare name and gives empty.
  if (name.size() > 4 && UpperCp1252(name.substr(name.size() - 4)) == ".EXE") {
    return name.substr(0, name.size() - 4);
  }
  return {};
}

// An executable of that name in one of PATH's folders; empty when none.
std::string SearchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    // An empty PATH entry means the current folder: "/bin::/usr/bin" tries "/bin", then ".", then
    // "/usr/bin".
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (Examine(candidate) == Found::kExecutable) return candidate;
    // The last folder has no colon after it, so the search ends once it has been tried.
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

Result<LaunchTarget> LocatePath(std::string_view program) {
  const std::string host = MapPath(program);
  switch (Examine(host)) {
    case Found::kExecutable:
      return LaunchTarget{LaunchTarget::Kind::kExecutable, host, host};
    case Found::kOther:
      return LaunchTarget{LaunchTarget::Kind::kDocument, host, host};
    case Found::kNothing:
      break;
  }
  // "c:\...\programa.exe" may stand for the host's "programa".
  if (const std::string bare = WithoutExe(host); !bare.empty() && Examine(bare) == Found::kExecutable) {
    // The bare file is executed, but argv0 keeps the ".exe" host path the script named.
    return LaunchTarget{LaunchTarget::Kind::kExecutable, bare, host};
  }
  return Error::WithCode(ENOENT, "no program " + host);
}

Result<LaunchTarget> LocateBareName(std::string_view program) {
  const std::string name = Cp1252ToUtf8(program);
  // As on Windows, the current folder comes before the search path.
  if (Result<LaunchTarget> here = LocatePath(program); here.ok()) return here;
  if (std::string found = SearchPath(name); !found.empty()) {
    return LaunchTarget{LaunchTarget::Kind::kExecutable, found, name};
  }
  if (const std::string bare = WithoutExe(name); !bare.empty()) {
    // Started under the name the script used, so the process list shows "wget.exe".
    if (std::string found = SearchPath(bare); !found.empty()) {
      return LaunchTarget{LaunchTarget::Kind::kExecutable, found, name};
    }
  }
  return Error::WithCode(ENOENT, "no program " + name);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view parameters) {
  std::vector<std::string> arguments;
  size_t at = 0;
  while (true) {
    while (at < parameters.size() && IsBlank(parameters[at])) ++at;
    if (at >= parameters.size()) break;
    std::string argument;
    bool quoted = false;
    // A quote toggles grouping and is dropped: `a "b c"d` gives "a" and "b cd", and `""` gives one
    // empty argument.
    for (; at < parameters.size() && (quoted || !IsBlank(parameters[at])); ++at) {
      if (parameters[at] == '"') {
        quoted = !quoted;
      } else {
        argument += parameters[at];
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::string HostArgument(std::string_view argument) {
  return IsDrivePath(argument) ? MapPath(argument) : Cp1252ToUtf8(argument);
}

Result<LaunchTarget> LocateProgram(std::string_view program) {
  if (program.empty()) return Error::WithCode(ENOENT, "no program");
  if (IsWebAddress(program)) {
    return LaunchTarget{LaunchTarget::Kind::kDocument, Cp1252ToUtf8(program), {}};
  }
  return HasPathPart(program) ? LocatePath(program) : LocateBareName(program);
}

Result<StartedChild> LaunchProgram(const LaunchRequest& request) {
  Result<LaunchTarget> target = LocateProgram(request.program);
  if (!target) return target.error();
  SpawnRequest spawn;
  spawn.streams = request.streams;
  spawn.session = request.session;
  spawn.keep_status = request.keep_status;
  if (target->kind == LaunchTarget::Kind::kDocument) {
    // With documents not allowed, an existing non-executable file fails with ENOEXEC instead of
    // being opened.
    if (!request.documents_allowed) return Error::WithCode(ENOEXEC, "not a program: " + target->path);
    const std::string opener = SearchPath("xdg-open");
    if (opener.empty()) return Error::WithCode(ENOENT, "no xdg-open to open " + target->path);
    spawn.program = opener;
    // The request's parameters are not passed to the opener; only the document or address is.
    spawn.argv = {"xdg-open", target->path};
    return SpawnChild(spawn);
  }
  spawn.program = target->path;
  // The search path or mapped path is what is executed, while argv[0] is the target's argv0, which
  // the process list compares with the script's name.
  spawn.argv = {target->argv0};
  for (const std::string& argument : SplitCommandLine(request.parameters)) {
    // Each argument passes through HostArgument, so only drive-letter paths are mapped.
    spawn.argv.push_back(HostArgument(argument));
  }
  return SpawnChild(spawn);
}

}  // namespace platform
