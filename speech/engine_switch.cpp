// The engine switch: the engine number, routing to the drivers, and the wait for silence that
// ends every successful start.
#include "speech/engine_switch.hpp"

#include <array>
#include <memory>

#include "platform/espeak/synth_voice.hpp"
#include "platform/speechd/speech_service.hpp"
#include "speech/brevo/brevo_driver.hpp"
#include "speech/engine_driver.hpp"
#include "speech/sample_sink.hpp"
#include "speech/sapi4/sapi4_driver.hpp"
#include "speech/sapi5/sapi5_driver.hpp"
#include "speech/sapi54/sapi54_driver.hpp"
#include "speech/speech_host.hpp"

namespace speech {
namespace {

constexpr int kDefaultEngine = 5;

// A driver whose start always fails, so that the speech front stays with the built-in voice.
class UnavailableDriver final : public EngineDriver {
 public:
  bool Start(int, int, int, std::string_view) override { return false; }
  void Speak(std::string_view) override {}
  bool Busy(BusyScope) override { return false; }
  void Stop() override {}
  void Close() override {}
};

struct SwitchState {
  int engine = kDefaultEngine;
  std::array<std::unique_ptr<EngineDriver>, 4> drivers;  // by EngineKind, made on first use
};

SwitchState& State() {
  static SwitchState state;
  return state;
}

std::unique_ptr<EngineDriver> MakeDriver(EngineKind kind) {
  switch (kind) {
    case EngineKind::kPortuguese:
      return std::make_unique<brevo::BrevoDriver>();
    case EngineKind::kSapi4:
      return std::make_unique<Sapi4Driver>(platform::EspeakVoice(), *Host().device);
    case EngineKind::kSapi54:
      return std::make_unique<Sapi54Driver>(platform::SpeechDispatcher(), *Host().device);
    case EngineKind::kSapi5:
      return std::make_unique<Sapi5Driver>(platform::EspeakVoice(), *Host().device);
  }
  return std::make_unique<UnavailableDriver>();
}

EngineDriver& Driver() {
  SwitchState& s = State();
  const EngineKind kind = KindOfEngine(s.engine);
  std::unique_ptr<EngineDriver>& driver = s.drivers[static_cast<size_t>(kind)];
  if (!driver) driver = MakeDriver(kind);
  return *driver;
}

}  // namespace

EngineKind KindOfEngine(int engine) {
  switch (engine) {
    case 3:
      return EngineKind::kPortuguese;
    case 4:
      return EngineKind::kSapi4;
    case 54:
      return EngineKind::kSapi54;
    default:
      return EngineKind::kSapi5;
  }
}

int CurrentEngineNumber() {
  return State().engine;
}

void UseEngineDriverForTests(EngineKind kind, std::unique_ptr<EngineDriver> driver) {
  SwitchState& s = State();
  s.engine = kDefaultEngine;
  s.drivers[static_cast<size_t>(kind)] = std::move(driver);
}

bool StartEngine(int voice, int rate, int pitch, std::string_view output_file, int engine) {
  // Stored before the start, so a failed start still leaves the new number in force.
  State().engine = engine;
  const bool ready = Driver().Start(voice, rate, pitch, output_file);
  if (ready) {
    while (IsSpeaking(BusyScope::kQueueOnly)) Host().wait_pumping(50);
  }
  return ready;
}

std::string EngineFailureReason() {
  return Driver().FailureReason();
}

bool EngineLost() {
  return Driver().Lost();
}

void SpeakText(std::string_view text) {
  Driver().Speak(text);
}

bool IsSpeaking(BusyScope scope) {
  // Keys and engine notifications arrive while the caller polls.
  Host().pump();
  return Driver().Busy(scope);
}

void StopSpeaking() {
  Driver().Stop();
}

void CloseEngine() {
  Driver().Close();
}

}  // namespace speech
