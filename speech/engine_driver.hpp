// What every engine driver offers the engine switch, the engine-number rule, and the seams the
// tests use to put fake drivers behind the switch.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace speech {

// SAPI 4 tells queued text from audio still playing; the other drivers ignore the scope.
enum class BusyScope { kQueueAndAudio, kQueueOnly };

class EngineDriver {
 public:
  virtual ~EngineDriver() = default;
  virtual bool Start(int voice, int rate, int pitch, std::string_view output_file) = 0;
  virtual void Speak(std::string_view text) = 0;  // Windows-1252
  virtual bool Busy(BusyScope scope) = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  // Why the last start failed, or why a started engine was lost, in Portuguese
  // (Windows-1252); empty when the driver cannot say.
  virtual std::string FailureReason() const { return {}; }
  // True once a started engine stopped answering: it speaks no more until started again.
  virtual bool Lost() const { return false; }
};

enum class EngineKind { kPortuguese, kSapi4, kSapi54, kSapi5 };

// 3 the Portuguese engine, 4 SAPI 4, 54 the second SAPI 5 runtime, every other number SAPI 5.
EngineKind KindOfEngine(int engine);

// The number given to the last StartEngine (5 before any).
int CurrentEngineNumber();

// Puts `driver` behind the switch for `kind` (null: the real driver again) and forgets the
// engine number. Tests only.
void UseEngineDriverForTests(EngineKind kind, std::unique_ptr<EngineDriver> driver);

}  // namespace speech
