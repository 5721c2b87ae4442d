// A speech server with its own audio (speech-dispatcher): voices, rate, queued messages, cancel,
// and the end of what was said, learned from the server's notifications.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/espeak/synth_voice.hpp"
#include "platform/result.hpp"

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

  // Connects (SPEECHD_ADDRESS or the user's default server); fails when no server answers,
  // and Fault() then tells why.
  virtual Status Open() = 0;
  // Why Open failed, or kNoAnswer once any call overran (until the next Open).
  virtual SpeechServiceFault Fault() const = 0;
  // The current module's voices, the Brazilian Portuguese ones first.
  virtual std::vector<VoiceEntry> Voices() = 0;
  virtual Status SelectVoice(const VoiceEntry& voice) = 0;
  virtual Status SetRate(int percent) = 0;  // -100 to 100
  // Queues a Windows-1252 text; fails when the server refused it or did not answer.
  virtual Status Say(std::string_view text) = 0;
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
