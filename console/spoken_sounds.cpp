// The speech front's recorded sounds: pauses, click and buzz, number words, the time and the
// date, the battery and touch tones.
#include <array>
#include <ctime>
#include <sstream>

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/keyboard.hpp"
#include "console/recordings.hpp"
#include "console/speech_front.hpp"
#include "console/speech_state.hpp"
#include "console/wave_output.hpp"
#include "platform/text/upper_case.hpp"

namespace console {
namespace {

using speech_state::Front;
using speech_state::PlaySamples;
using speech_state::Said;

// Number words are joined into one sound of at most this many samples.
constexpr size_t kWordBufferSize = 30000;
// The gap after each touch tone, in milliseconds, waited through with the message queue pumping.
constexpr uint16_t kToneGap = 100;
constexpr uint16_t kCommaWait = 1000;

// Indexed by weekday modulo 7, so 0 is Sunday; each name is played as the recording "_" plus the
// name.
constexpr std::array<std::string_view, 7> kDays = {"Domingo", "Segunda", "Terca", "Quarta",
                                                   "Quinta",  "Sexta",   "Sabado"};
// Indexed by (month + 11) % 12, so month 1 reads index 0 and month 12 reads 23 % 12 = 11;
// SpeakDate cuts names to 7 characters, so "Fevereiro" plays "_Feverei".
constexpr std::array<std::string_view, 12> kMonths = {
    "Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",     "Junho",
    "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Waits for engine speech first, so the joined words never overlap it; clearing lets the caller
// fill the same buffer again.
void PlayWordBuffer(std::vector<uint8_t>& buffer) {
  WaitSpeech();
  PlaySamples(buffer);
  buffer.clear();
}

struct PauseSetting {
  bool skipped = false;
};

bool& PausesSkipped() {
  return ConsolePart<PauseSetting>().skipped;
}

}  // namespace

void SkipSpeechPauses() {
  PausesSkipped() = true;
}

// Silence queued behind the sound before it and waited for as that sound is (the device's
// block reports end the wait, a key cuts it), rather than slept through beside it.
void Pause(int milliseconds) {
  // Returns at once when pauses are skipped, the length is zero or negative, or a key waits, since
  // a key would only cut the silence.
  if (PausesSkipped() || milliseconds <= 0 || KeyWaiting()) return;
  PlaySilence(milliseconds);
  WaitForSilence();
}

void Click() {
  static const std::vector<uint8_t> click = ClickSound();
  WaitSpeech();
  Said('S', "click");
  // Restored from the speed step's flag in the front state, not from whatever cut setting was on
  // before the click.
  SetWaveCut(false);  // the click is too short to shorten
  PlaySamples(click);
  SetWaveCut(Front().wave_cut);
}

void Buzz() {
  WaitSpeech();
  while (KeyWaiting()) ReadKeyByte();
  Said('S', "buzz");
  PlaySamples(BuzzSound());
}

void PlayWords(std::string_view words, Gender gender) {
  std::vector<std::string> list;
  std::istringstream split{std::string(words)};
  for (std::string word; split >> word;) list.push_back(word);
  std::vector<uint8_t> buffer;
  buffer.reserve(kWordBufferSize);
  for (size_t i = 0; i < list.size(); ++i) {
    // Only the last word is flagged as last, so its recording may differ from the same word
    // earlier in the number.
    const std::string name = NumberWordRecording(list[i], gender, i + 1 == list.size());
    Said('R', name);
    const auto samples = RecordingSamples(NumberWordFile(name));
    // A missing recording is still logged but adds no sound.
    if (!samples) continue;
    // Flushes only when the buffer already holds something: with 25 000 samples held and 8 000
    // more, the 25 000 play first and the buffer restarts at 8 000. A single recording over the
    // limit goes in whole.
    if (buffer.size() + samples->size() > kWordBufferSize && !buffer.empty()) {
      PlayWordBuffer(buffer);
    }
    buffer.insert(buffer.end(), samples->begin(), samples->end());
  }
  if (!buffer.empty()) PlayWordBuffer(buffer);
}

void SpeakTime(int hour, int minute) {
  PlayWords(NumberWords(hour), Gender::kFeminine);
  // Hours 0 and 1 both take the singular recording.
  PlayRecording(hour < 2 ? "_hora" : "_horas");
  if (minute == 0) return;
  PlayWords(NumberWords(minute), Gender::kMasculine);
  PlayRecording(minute < 2 ? "_minuto" : "_minutos");
}

void SpeakDate(int year, int month, int day, int weekday) {
  PlayRecording("_" + std::string(kDays[static_cast<size_t>(weekday) % kDays.size()]));
  if (day == 1) {
    PlayRecording("_primeir");
  } else {
    PlayWords(NumberWords(day), Gender::kMasculine);
  }
  PlayRecording("_de");
  const std::string_view name = kMonths[static_cast<size_t>(month + 11) % kMonths.size()];
  PlayRecording("_" + std::string(name.substr(0, 7)));
  PlayRecording("_de");
  // Year 2024 plays 2000, "_e", then 24; 2000 plays only 2000; 1999 plays only the words for 99.
  if (year >= 2000) PlayWords(NumberWords(2000), Gender::kMasculine);
  if (year > 2000) PlayRecording("_e");
  if (year % 100 != 0) PlayWords(NumberWords(year % 100), Gender::kMasculine);
}

namespace {
std::tm Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}
}  // namespace

void SpeakCurrentTime() {
  const std::tm now = Now();
  SpeakTime(now.tm_hour, now.tm_min);
}

void SpeakCurrentDate() {
  const std::tm now = Now();
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the forms SpeakDate
  // expects.
  SpeakDate(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_wday);
}

void SpeakPowerStatus(const platform::PowerStatus& status) {
  if (!status.has_battery) {
    PlayRecording("_SEMBAT");
  } else if (status.battery_percent >= 0) {
    Speak(std::to_string(status.battery_percent) + "%");
  }
  if (status.on_mains == false) PlayRecording("_SEMENER");
}

void SpeakBattery() {
  SpeakPowerStatus(platform::ReadPowerStatus());
}

void DialText(std::string_view text) {
  // Restored at the end from the front state's wave_fast, not from the value before dialing.
  SetWaveFast(false);  // touch tones must keep their frequencies
  for (char c : text) {
    if (KeyWaiting()) break;
    const uint8_t upper = static_cast<uint8_t>(platform::UpperCp1252(c));
    if (upper == ',') {
      WaitPumping(kCommaWait);
    } else if (const auto tone = TouchToneFile(upper)) {
      WaitSpeech();
      // '*' is logged as "dtmf_X"; characters with no tone file are skipped without sound or log.
      Said('R', "dtmf_" + std::string(1, static_cast<char>(upper == '*' ? 'X' : upper)));
      PlayWaveFile(*tone);
      WaitPumping(kToneGap);
    }
  }
  SetWaveFast(Front().wave_fast);
}

}  // namespace console
