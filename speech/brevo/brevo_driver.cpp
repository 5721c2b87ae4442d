// The engine-3 driver.
#include "speech/brevo/brevo_driver.hpp"

#include "platform/message_queue.hpp"
#include "speech/brevo/brevo_text.hpp"
#include "speech/speech_host.hpp"

namespace speech::brevo {
namespace {

// Passed to the host's wait_pumping between the Busy polls that Close makes while speech drains.
constexpr uint16_t kCloseWait = 500;

// Reads a BREVOTTS key through the host. A missing reader and an empty value both give the
// fallback.
std::string SettingOr(std::string_view key, std::string_view fallback) {
  const SpeechHost& host = Host();
  std::string value = host.read_shared_setting ? host.read_shared_setting("BREVOTTS", key) : "";
  return value.empty() ? std::string(fallback) : value;
}

void PostWakeUp() {
  platform::Messages().Post({platform::MessageId::kWakeEngine});
}

}  // namespace

BrevoSettings ReadBrevoSettings() {
  BrevoSettings settings;
  settings.database = SettingOr("MBROLA_DB", "br4");
  settings.base = SettingOr("BASE", "portug");
  // The value is trimmed and upper-cased first, so " natural " picks natural reading. Any other
  // value keeps the symbol reading.
  if (LocaleUpper(Trim(SettingOr("LEITURA", ""))) == "NATURAL")
    settings.reading = Reading::kNatural;
  std::string folder = "\\telmar\\brevotts\\";
  const SpeechHost& host = Host();
  const auto registered =
      host.read_registry
          ? host.read_registry("HKEY_LOCAL_MACHINE", "SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\")
          : std::nullopt;
  // The registered database is a path ending in "br4": its folder holds the data files.
  if (registered)
    folder = registered->substr(0, registered->size() - std::min<size_t>(3, registered->size()));
  settings.folder = SettingOr("DIR", folder);
  // Start appends the base name straight to the folder, so DIR=d:\voz becomes d:\voz\.
  if (settings.folder.empty() || settings.folder.back() != '\\') settings.folder += '\\';
  return settings;
}

BrevoDriver::BrevoDriver() : settings_(ReadBrevoSettings()) {}

// Any running engine is closed first, so calling Start again restarts it. The factors are set even
// when the start fails: rate 0 gives 0.8 and rate 3 gives 0.6, while pitch 0 gives 1.0 and pitch
// 11 gives 2.0.
bool BrevoDriver::Start(int, int rate, int pitch, std::string_view output_file) {
  Close();
  engine_.output_file = std::string(output_file);
  engine_.last_error.clear();
  engine_.device = Host().device;
  engine_.reading = settings_.reading;
  const std::string stem = settings_.folder + settings_.base;
  started_ = StartBrevo(engine_, settings_.database, stem + ".nrl", stem + ".exc", stem + ".abr",
                        stem + ".pro", stem + ".dfn");
  engine_.factors.rate = 0.8 - rate / 15.0;
  engine_.factors.pitch = (pitch + 11) / 11.0;
  return started_;
}

// Takes the first reason found: the engine's own error, then a missing library, then the MBROLA_DB
// voice.
std::string BrevoDriver::FailureReason() const {
  if (started_) return {};
  std::string why = engine_.last_error;
  if (why.empty() && !engine_.found_library) why = "Biblioteca de s\xEDntese n\xE3o encontrada";
  if (why.empty()) why = "Voz " + settings_.database + " n\xE3o encontrada";
  return "O Brevo n\xE3o iniciou. " + why;
}

void BrevoDriver::Speak(std::string_view text) {
  if (started_) SpeakUtterance(engine_, text);
  PostWakeUp();
}

bool BrevoDriver::Busy(BusyScope) {
  PostWakeUp();
  // Writing to a file, or with no device, nothing is playing.
  if (!started_ || engine_.wav_open || !engine_.device) return false;
  if (Host().stop_requested && Host().stop_requested()) {
    Stop();
    return false;
  }
  return engine_.device->Busy();
}

void BrevoDriver::Stop() {
  if (started_ && !engine_.wav_open && engine_.device) engine_.device->Reset();
  PostWakeUp();
}

// started_ is cleared only at the end, so the Busy and Stop calls above still act on the running
// engine.
void BrevoDriver::Close() {
  if (started_) {
    while (Busy(BusyScope::kQueueAndAudio)) Host().wait_pumping(kCloseWait);
    Stop();
  }
  // A start that failed on a data file left the library loaded.
  if (started_ || engine_.library) CloseBrevo(engine_);
  started_ = false;
}

}  // namespace speech::brevo
