// The speech log: where each thing said, sounded or opened is written for tests
// (ORAVEN_SPEECH_LOG), one UTF-8 line per item, and seen by observers in the same process.
#pragma once

#include <functional>
#include <string_view>

namespace console {

// Where each thing said is logged for tests (ORAVEN_SPEECH_LOG): one UTF-8 line per item.
void LogSpeech(char kind, std::string_view text);
// Tests in the same process see every logged item (Windows-1252) here; nullptr stops.
void ObserveSpeechLog(std::function<void(char kind, std::string_view text)> observer);

}  // namespace console
