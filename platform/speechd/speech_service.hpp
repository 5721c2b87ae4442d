// A speech server with its own audio (speech-dispatcher): voices, rate, queued messages, cancel,
// and the end of what was said, learned from the server's notifications.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/espeak/synth_voice.hpp"

namespace platform {

// Why the service cannot speak.
enum class SpeechServiceFault {
  kNone,
  kNoLibrary,  // libspeechd is not installed
  kNoServer,   // no server at the address
  kNoAnswer,   // a call overran its time: the connection is left and every call now fails
};

class SpeechService {
 public:
  virtual ~SpeechService() = default;

  // Connects (SPEECHD_ADDRESS or the user's default server); false when no server answers.
  virtual bool Open() = 0;
  // Why Open failed, or kNoAnswer once any call overran (until the next Open).
  virtual SpeechServiceFault Fault() const = 0;
  // The current module's voices, the Brazilian Portuguese ones first.
  virtual std::vector<VoiceEntry> Voices() = 0;
  virtual bool SelectVoice(const VoiceEntry& voice) = 0;
  virtual bool SetRate(int percent) = 0;  // -100 to 100
  // Queues a Windows-1252 text; false when the server refused it.
  virtual bool Say(std::string_view text) = 0;
  // Cancels every message of this connection, spoken or queued.
  virtual void Cancel() = 0;
  // Blocks up to `limit` until every message said has ended or was cancelled; true then.
  virtual bool WaitSilent(std::chrono::milliseconds limit) = 0;
  virtual void Close() = 0;
  // Messages whose audio began, since the connection opened (for measurements).
  virtual uint64_t BeginCount() = 0;
};

std::unique_ptr<SpeechService> SpeechDispatcher();

}  // namespace platform
