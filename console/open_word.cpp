// OpenWord: a web address or a file opened with the program the settings name for its kind,
// else with the desktop's default handler.
#include <string>

#include "console/settings.hpp"
#include "console/speech_front.hpp"
#include "console/speech_state.hpp"
#include "platform/desktop/shell_open.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/text/codepage.hpp"
#include "platform/text/upper_case.hpp"

namespace console {
namespace {

struct OpenRequest {
  std::string program;    // script path or name of the program; empty: the default handler
  std::string parameter;  // what the program opens
  bool web_address = false;
};

bool IsWebAddress(std::string_view word) {
  return word.starts_with("http://") || word.starts_with("https://") || word.starts_with("www.");
}

bool HasDrive(std::string_view path) {
  return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

// The current folder on the host; empty when the host cannot tell it.
std::string CurrentHostFolder() {
  const auto folder = platform::CurrentDirectory();
  return folder ? *folder : std::string();
}

std::string CurrentScriptFolder() {
  return platform::HostToScriptPath(CurrentHostFolder());
}

OpenRequest Resolve(std::string_view word) {
  if (IsWebAddress(word)) return {ReadSetting("ORAVEN", "PROG.HTM"), std::string(word), true};
  const size_t dot = word.find('.');
  const std::string kind = dot == std::string_view::npos
                               ? std::string()
                               : platform::UpperCp1252(word.substr(dot + 1, 3));
  if (kind == "EXE" || kind == "COM") {
    if (HasDrive(word) || word.starts_with('/')) return {std::string(word), {}};
    std::string folder = CurrentScriptFolder();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return {folder + std::string(word), {}};
  }
  const std::string program = ReadSetting("ORAVEN", "PROG." + kind);
  if (program.empty()) return {{}, std::string(word)};
  return {program, std::string(word)};
}

// Host form of what the program opens: a web address stays, a script path is mapped.
std::string HostParameter(const OpenRequest& request) {
  if (request.web_address) return platform::Cp1252ToUtf8(request.parameter);
  return platform::MapPath(request.parameter);
}

// A start that fails is let go without a word, as the desktop's own open does.
void Open(const OpenRequest& request) {
  const std::string folder = CurrentHostFolder();
  if (request.program.empty()) {
    (void)platform::OpenWithDefaultHandler(HostParameter(request), folder);
    return;
  }
  const std::string program = platform::MapPath(request.program);
  const std::string parameter = request.parameter.empty() ? "" : HostParameter(request);
  if (platform::IsExecutableFile(program)) {
    (void)platform::StartDetached(program, parameter, folder);
  } else if (parameter.empty()) {
    (void)platform::OpenWithDefaultHandler(program, folder);  // a document named as the program
  } else {
    // A program given by name only ("firefox") is looked up as the shell would.
    (void)platform::StartDetached(platform::Cp1252ToUtf8(request.program), parameter, folder);
  }
}

}  // namespace

void OpenWord(std::string_view word) {
  WaitForSilence();
  LogSpeech('S', "open " + std::string(word));
  Open(Resolve(word));
  WaitForSilence();
}

}  // namespace console
