// The speech log seam (ORAVEN_SPEECH_LOG): one UTF-8 line per thing handed to a voice.
#include "console/speech_log.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/files/file_stream.hpp"
#include "platform/program_events.hpp"
#include "platform/text/codepage.hpp"

namespace console {
namespace {

// The log is always written in append mode, so lines of programs started from this one
// (which inherit the variable and ORAVEN_SPEECH_LOG_APPEND) land after ours, never over them.
// Only the first program of a session starts the file anew.
std::FILE* OpenLog(const std::string& path) {
  if (std::getenv("ORAVEN_SPEECH_LOG_APPEND") == nullptr) {
    (void)platform::WriteWholeFile(path, "");  // when it cannot be emptied, it is appended to
  }
  auto log = platform::OpenStream(path, platform::StreamMode::kAppend);
  return log ? log->release() : nullptr;
}

// The file named by the variable when a line is written: a new name starts a new log, so
// every run in a process (and every test) gets the file it asked for.
std::FILE* SpeechLog() {
  static std::string open_path;
  static std::FILE* log = nullptr;
  const char* path = std::getenv("ORAVEN_SPEECH_LOG");
  const std::string wanted = path != nullptr ? path : "";
  if (wanted != open_path) {
    if (log != nullptr) std::fclose(log);
    log = wanted.empty() ? nullptr : OpenLog(wanted);
    open_path = wanted;
  }
  return log;
}

std::function<void(char, std::string_view)>& Observer() {
  static std::function<void(char, std::string_view)> observer;
  return observer;
}

}  // namespace

void ObserveSpeechLog(std::function<void(char kind, std::string_view text)> observer) {
  Observer() = std::move(observer);
}

void LogSpeech(char kind, std::string_view text) {
  if (Observer()) Observer()(kind, text);
  platform::NoteProgramEvent(platform::EventSource::kSpeechLog,
                             std::string(1, kind) + " " + std::string(text));
  std::FILE* log = SpeechLog();
  if (log == nullptr) return;
  const std::string line = std::string(1, kind) + " " + platform::Cp1252ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), log);
  std::fflush(log);  // the program may end at any moment through CloseConsole
}

}  // namespace console
