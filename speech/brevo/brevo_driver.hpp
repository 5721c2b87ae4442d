// Engine 3 of the engine switch: the Portuguese engine behind the driver interface, with the
// settings of section BREVOTTS (voice database, data folder, base name of the data files).
#pragma once

#include <string>
#include <string_view>

#include "speech/brevo/brevo_engine.hpp"
#include "speech/engine_driver.hpp"

namespace speech::brevo {

struct BrevoSettings {
  std::string database = "br4";
  std::string folder;  // ends with "\"
  std::string base = "portug";
  Reading reading = Reading::kSymbols;  // LEITURA=NATURAL: money, dates and times as said
};

// BREVOTTS's MBROLA_DB, DIR, BASE and LEITURA through the speech host, with their defaults: the
// folder of the registered BR4 database, else "\telmar\brevotts\".
BrevoSettings ReadBrevoSettings();

class BrevoDriver final : public EngineDriver {
 public:
  // Reads the settings once, for the driver's life.
  BrevoDriver();
  explicit BrevoDriver(BrevoSettings settings) : settings_(std::move(settings)) {}

  bool Start(int voice, int rate, int pitch, std::string_view output_file) override;
  void Speak(std::string_view text) override;
  bool Busy(BusyScope scope) override;
  void Stop() override;
  void Close() override;
  std::string FailureReason() const override;

  BrevoEngine& engine() { return engine_; }
  const BrevoSettings& settings() const { return settings_; }

 private:
  BrevoSettings settings_;
  BrevoEngine engine_;
  bool started_ = false;
};

}  // namespace speech::brevo
