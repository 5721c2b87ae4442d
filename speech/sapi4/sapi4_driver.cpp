// The SAPI 4 driver over espeak-ng.
#include "speech/sapi4/sapi4_driver.hpp"

#include <algorithm>
#include <cctype>

#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/message_queue.hpp"
#include "speech/speech_host.hpp"

namespace speech {
namespace {

// Trims bytes up to the blank at both ends, as the system's Trim does.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<uint8_t>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The current folder is put back whatever the start does (an engine may move it).
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() : saved_(platform::CurrentDirectory()) {}
  ~KeepCurrentFolder() {
    if (saved_) (void)platform::ChangeDirectory(*saved_);  // a folder gone meanwhile stays gone
  }

 private:
  platform::Result<std::string> saved_;
};

}  // namespace

std::vector<std::string> Sapi4Modes(platform::SynthVoice& voice) {
  std::vector<std::string> modes;
  const std::vector<platform::VoiceEntry> voices = voice.Voices();
  for (const platform::VoiceEntry& v : voices) modes.push_back(v.identifier);
  if (voices.empty()) return modes;
  for (const platform::VoiceEntry& variant : voice.Variants()) {
    modes.push_back(voices.front().identifier + "+" + variant.identifier);
  }
  return modes;
}

Sapi4Driver::Sapi4Driver(std::shared_ptr<platform::SynthVoice> voice, SampleSink& sink)
    : voice_(std::move(voice)), device_sink_(sink) {}

Sapi4Driver::~Sapi4Driver() = default;

bool Sapi4Driver::Start(int voice, int rate, int pitch, std::string_view output_file) {
  KeepCurrentFolder keep;
  if (voice == 0) voice = 1;
  if (!output_file.empty()) {
    file_sink_ = WavFileSink(platform::MapPath(output_file));
    if (!file_sink_) return false;
  }
  const std::vector<std::string> modes =
      voice_->Open() ? Sapi4Modes(*voice_) : std::vector<std::string>{};
  platform::VoiceSettings settings;
  // Speed in words per minute and pitch, each only when given.
  if (rate != 0) settings.words_per_minute = std::clamp(rate, 80, 450);
  if (pitch != 0) settings.pitch = std::clamp(pitch, 0, 100);
  if (voice < 1 || voice > static_cast<int>(modes.size()) ||
      !voice_->Select(modes[voice - 1], settings)) {
    file_sink_.reset();
    return false;
  }
  pending_texts_ = 0;
  audio_playing_ = false;
  started_ = true;
  feeder_.Listen([this] { Dispatch(); });
  return true;
}

void Sapi4Driver::Dispatch() {
  if (!started_) return;
  Account(feeder_.Feed(*voice_, Sink()));
}

void Sapi4Driver::Account(const FeedResult& fed) {
  pending_texts_ = std::max(0, pending_texts_ - fed.texts_done);
  if (fed.audio_handed) audio_playing_ = true;
}

void Sapi4Driver::Speak(std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) return;
  std::string spoken(text);
  // A lone digit is read as a number, not as the name of the key.
  if (spoken.size() == 1 && std::isdigit(static_cast<unsigned char>(spoken[0]))) spoken += '.';
  if (!started_ || Host().stop_requested()) return;
  if (pending_texts_ > 0) Host().wait_pumping(20);
  // Counted from the queuing on, not from the synthesizer's start: in between, a busy poll
  // must not take the text for silence.
  if (voice_->Queue(spoken)) {
    ++pending_texts_;
  } else {
    Stop();
  }
}

bool Sapi4Driver::Busy(BusyScope scope) {
  if (!started_) return false;
  Dispatch();
  // A device that has played all it was given gets the rest at once: without a sound card
  // no block report would come to ask for it, and the audio would never end.
  Account(feeder_.FeedDrainedSink(*voice_, Sink()));
  // The audio stops when the engine has nothing left and the device has played it all.
  if (audio_playing_ && pending_texts_ == 0 && voice_->Idle() && !feeder_.HasBacklog() &&
      !Sink().Busy()) {
    audio_playing_ = false;
  }
  if (scope == BusyScope::kQueueOnly) return pending_texts_ > 0;
  return pending_texts_ > 0 || audio_playing_;
}

void Sapi4Driver::Stop() {
  // Texts still being synthesized are dropped too, or their audio would start after the stop.
  if (started_) {
    voice_->Purge();
    feeder_.Drop();
  }
  if (audio_playing_ && started_) {
    Host().wait_pumping(50);
    Sink().Reset();
    Host().wait_pumping(150);
  }
  audio_playing_ = false;
  pending_texts_ = 0;
}

void Sapi4Driver::Close() {
  if (!started_) return;
  voice_->Purge();
  feeder_.Drop();
  feeder_.StopListening();
  if (file_sink_) file_sink_->Finish();
  file_sink_.reset();
  started_ = false;
  pending_texts_ = 0;
  audio_playing_ = false;
}

}  // namespace speech
