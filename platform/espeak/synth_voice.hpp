// A host speech synthesizer that speaks queued texts on a thread of its own and hands back
// what it made (text started, samples, text done) as events for the console thread to take.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct VoiceEntry {
  std::string name;        // shown to people, Windows-1252
  std::string identifier;  // what Select takes back
  std::string language;    // "pt-br", lower case
};

struct SynthEvent {
  enum class Kind { kTextStarted, kSamples, kTextDone };
  Kind kind = Kind::kSamples;
  std::vector<int16_t> samples;  // mono, at SampleRate(), for kSamples only
};

// Speed and pitch in the synthesizer's own units; a value below 0 keeps the default.
struct VoiceSettings {
  int words_per_minute = -1;
  int pitch = -1;  // 0 to 100
};

class SynthVoice {
 public:
  virtual ~SynthVoice() = default;

  // Starts the synthesizer; fails when it or its data cannot be had.
  virtual Status Open() = 0;
  // Installed voices, the Brazilian Portuguese voice first, then in the synthesizer's order.
  virtual std::vector<VoiceEntry> Voices() = 0;
  // Variants that change any voice (identifier used as "voice+variant").
  virtual std::vector<VoiceEntry> Variants() = 0;
  // Applies to the texts queued after it; an identifier the synthesizer does not know fails
  // with EINVAL.
  virtual Status Select(std::string_view identifier, VoiceSettings settings) = 0;
  // Queues a Windows-1252 text behind what is still being spoken.
  virtual Status Queue(std::string_view text) = 0;
  // Drops every queued text, stops the synthesis in progress and the events not yet taken.
  virtual void Purge() = 0;
  // Events made since the last call, in order.
  virtual std::vector<SynthEvent> TakeEvents() = 0;
  // Blocks up to `limit` until events are waiting or nothing is left to synthesize.
  virtual void Wait(std::chrono::milliseconds limit) = 0;
  // Nothing queued, nothing being synthesized and no event left to take.
  virtual bool Idle() = 0;
  virtual int SampleRate() = 0;
};

// espeak-ng through libespeak-ng; the process has one synthesizer, shared by the drivers.
std::shared_ptr<SynthVoice> EspeakVoice();

// Language tag test used to put Brazilian Portuguese first ("pt-br", "pt_BR", "pt-BR").
bool IsBrazilianPortuguese(std::string_view language);

// Brazilian Portuguese first, then the other Portuguese voices, then the rest, each group in
// the order it came (languages in lower case, as VoiceEntry keeps them).
void OrderVoicesPortugueseFirst(std::vector<VoiceEntry>& voices);

}  // namespace platform
