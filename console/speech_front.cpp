// The speech front's core: start and restart from the settings, the two ways of speaking a
// text, characters and recordings, and stopping, polling and waiting.
#include "console/speech_front.hpp"

#include <chrono>
#include <string>

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "console/keyboard.hpp"
#include "console/recordings.hpp"
#include "console/settings.hpp"
#include "console/speech_host.hpp"
#include "console/speech_state.hpp"
#include "console/wave_output.hpp"
#include "platform/message_queue.hpp"
#include "speech/diphone/diphone_synth.hpp"
#include "speech/engine_switch.hpp"

namespace console {
namespace speech_state {

SpeechState& Front() {
  return ConsolePart<SpeechState>();
}

void Said(char kind, std::string_view text) {
  if (Front().quiet == 0) LogSpeech(kind, text);
}

void PlaySamples(const std::vector<uint8_t>& samples) {
  PlayWaveImage(WaveImage(samples));
  WaitForSilence();
}

}  // namespace speech_state

namespace {

using speech_state::Front;
using speech_state::Said;

constexpr std::string_view kDefaultLettersFolder = "c:\\telmar\\som\\letras";

bool IsYes(std::string_view value) {
  return !value.empty() && value[0] != 'N' && value[0] != 'n';
}

// Signed whole number of a setting ("-5"); `fallback` when it is not one.
int SignedSetting(std::string_view section, std::string_view key, int fallback = 0) {
  std::string value = ReadSetting(section, key);
  const size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return fallback;
  const bool negative = value[first] == '-';
  const int magnitude =
      SettingNumber(std::string_view(value).substr(first + (negative ? 1 : 0)), -1);
  if (magnitude < 0) return fallback;
  return negative ? -magnitude : magnitude;
}

void LoadSpeedStep(int n) {
  auto key = [n](std::string_view name) { return std::string(name) + std::to_string(n); };
  auto number = [&](std::string_view name, int fallback) {
    return SettingNumber(ReadSetting("SINTETIZADOR", key(name)), fallback);
  };
  speech::SetDiphoneTuning(number("CORTEFON", 0), number("SOBRAFON", 0), number("INTERPAL", 0));
  auto& s = Front();
  s.wave_cut = IsYes(ReadSetting("SINTETIZADOR", key("CORTAFALA")));
  s.wave_fast = IsYes(ReadSetting("SINTETIZADOR", key("RAPIDINHO")));
  SetWaveCut(s.wave_cut);
  SetWaveFast(s.wave_fast);
  s.pauses = {number("PAUSAPONTO", 250), number("PAUSAVIRG", 150), number("PAUSADOISPONTOS", 200)};
  s.speed = n;
}

// The two lines are shown, not spoken: without its database the voice cannot say them.
[[noreturn]] void StopForBrokenVoice(int error) {
  WriteText("Erro de inicializa\xE7\xE3o: " + std::to_string(error));
  WriteLineEnd();
  WriteText("Banco de dados de voz: " + std::string(speech::kDiphoneDatabaseName));
  WriteLineEnd();
  speech::CloseDiphoneSynth();
  ReadRawLine();
  CloseConsole();
}

void SetFolders(std::string_view program_sound_folder) {
  RecordingFolders& folders = Folders();
  folders.program = WithBackslash(program_sound_folder);
  std::string letters = ReadSetting("TRADUTOR", "DIRLETRAS");
  folders.letters = WithBackslash(letters.empty() ? kDefaultLettersFolder : letters);
  // The diphone voice reads its recorded characters from this key; with none given, the
  // letters folder is the one place such recordings can be.
  const std::string characters = ReadRawSetting("TRADUTOR", "dirLetras", "", 80);
  folders.characters = characters.empty() ? folders.letters : WithBackslash(characters);
}

void SpeakBuiltIn(std::string_view text);

// The built-in voice speaks instead of the engine the settings ask for: the user hears why,
// once (a line on the console would be cleared by the start-up that follows).
void SayWhyTheEngineFailed() {
  const std::string reason = speech::EngineFailureReason();
  if (!reason.empty()) SpeakBuiltIn(reason + ". Fala a voz interna.");
}

void StartConfiguredEngine() {
  auto& s = Front();
  s.engine_active = false;
  const std::string wanted = ReadSetting("TRADUTOR", "SAPI");
  if (!IsYes(wanted)) return;
  const int voice = SignedSetting("SERVFALA", "VOZ");
  int rate = SignedSetting("SERVFALA", "VELOCIDADE");
  const int pitch = SignedSetting("SERVFALA", "TOM");
  s.engine_number = SignedSetting("SERVFALA", "TIPOSAPI");
  if (s.engine_number != 4 && rate > 10) rate = 0;
  s.engine_active = speech::StartEngine(voice, rate, pitch, "", s.engine_number);
  if (!s.engine_active) SayWhyTheEngineFailed();
}

void SpeakPiece(const SpeechPiece& piece) {
  using Kind = SpeechPiece::Kind;
  switch (piece.kind) {
    case Kind::kWord:
      speech::SynthesizePhonetic(speech::TranslateToPhonetic(piece.text),
                                 speech::diphone::PunctuationPauses::Play);
      break;
    case Kind::kNumber:
      PlayWords(piece.text, Gender::kMasculine);
      break;
    case Kind::kRecording:
      PlayRecording(piece.text);
      break;
    case Kind::kCharacter:
      SpeakCharacter(piece.code);
      break;
    case Kind::kClick:
      Click();
      break;
    case Kind::kPunctuation:
      WaitForSilence();
      SpeakCharacter(piece.code);
      Pause(piece.pause_ms);
      break;
  }
}

void SpeakBuiltIn(std::string_view text) {
  auto& s = Front();
  s.cut = false;
  if (KeyWaiting()) {
    StopSpeech();
    return;
  }
  Said('T', text);
  ++s.quiet;
  for (const SpeechPiece& piece : PlanBuiltInSpeech(text, s.pauses)) {
    if (s.cut) break;
    if (KeyWaiting()) {
      StopSpeech();
      break;
    }
    SpeakPiece(piece);
  }
  --s.quiet;
}

void SpeakWithEngine(std::string_view text) {
  WaitForSilence();
  if (KeyWaiting()) return;
  // Logged as the engine is given the text: key scripts wait for this line to type while the
  // text is being spoken.
  Said('T', text);
  speech::SpeakText(text);
  if (speech::EngineLost()) {
    // The engine stopped answering: the built-in voice says so, once, speaks the text again
    // and speaks from now on.
    Front().engine_active = false;
    speech::CloseEngine();
    SayWhyTheEngineFailed();
    SpeakBuiltIn(text);
    return;
  }
  Front().engine_speaking = true;
}

struct StartHook {
  std::function<void()> call;
};

std::function<void()>& SpeechStartHook() {
  return ConsolePart<StartHook>().call;
}

}  // namespace

void SetSpeechStartHook(std::function<void()> hook) {
  SpeechStartHook() = std::move(hook);
}

void StartSpeech(int speed, std::string_view program_sound_folder) {
  auto& s = Front();
  if (!s.started) {
    InstallSpeechHost();
    StartWaveOutput();
    s.started = true;
  }
  if (SpeechStartHook()) SpeechStartHook()();
  const std::string legacy = ReadSetting("ORAVEN", "LEGADO");
  SetLegacyFallback(!legacy.empty() && (legacy[0] == 'S' || legacy[0] == 's'));
  if (speed <= 0) speed = SettingNumber(ReadSetting("TRADUTOR", "VELOCIDADE"), 3);
  if (speed <= 0 || speed > 5) speed = 3;
  LoadSpeedStep(speed);
  if (const int error = speech::StartDiphoneSynth(); error != 0) StopForBrokenVoice(error);
  SetFolders(program_sound_folder);
  LoadSpeedStep(speed);
  StartConfiguredEngine();
}

void ReconfigureSpeech(int speed, EngineUse use, int engine, int pitch, int rate, int voice) {
  auto& s = Front();
  StopSpeech();
  if (s.engine_active) speech::CloseEngine();
  s.engine_active = false;
  LoadSpeedStep(speed <= 0 || speed > 5 ? 3 : speed);
  if (use == EngineUse::kBuiltIn) return;
  if (voice == 0) voice = SignedSetting("SERVFALA", "VOZ");
  s.engine_number = engine;
  s.engine_active = speech::StartEngine(voice, rate, pitch, "", engine);
}

void EndSpeech() {
  auto& s = Front();
  WaitForSilence();
  StopSpeech();
  if (s.engine_active) speech::CloseEngine();
  s.engine_active = false;
  speech::CloseDiphoneSynth();
}

bool EngineActive() {
  return Front().engine_active;
}
int SpeedStep() {
  return Front().speed;
}

void Speak(std::string_view text) {
  if (Front().engine_active) {
    SpeakWithEngine(text);
  } else if (!text.empty()) {
    SpeakBuiltIn(text);
  }
}

void Spell(std::string_view text) {
  for (char c : text) {
    if (KeyWaiting()) return;
    if (c == '\t') {
      PlayRecording("_FON9");
    } else {
      SpeakCharacter(static_cast<uint8_t>(c));
    }
  }
}

void SpeakCharacter(uint8_t code) {
  WaitSpeech();
  if ((code >= 1 && code <= 11) || (code >= 13 && code <= 31)) return;
  Said('C', std::to_string(code));
  PlayWaveFile(CharacterRecording(code));
}

void PlayRecording(std::string_view name) {
  WaitSpeech();
  Said('R', name);
  PlayWaveFile(NamedRecording(name));
}

bool RecordingExists(std::string_view name) {
  return ScriptFileExists(NamedRecording(name));
}

void StopSpeech() {
  auto& s = Front();
  WaveReset();
  s.cut = true;
  if (s.engine_active &&
      (speech::IsSpeaking(speech::BusyScope::kQueueAndAudio) || s.engine_number == 3)) {
    speech::StopSpeaking();
  }
  platform::Messages().Post({platform::MessageId::kWakeSpeech});
}

bool SpeechBusy() {
  if (KeyWaiting()) {
    StopSpeech();
    return false;
  }
  if (WaveBusy()) return true;
  if (!Front().engine_active || !speech::IsSpeaking(speech::BusyScope::kQueueAndAudio))
    return false;
  // Polling the engine pumps messages: a key that arrived meanwhile (typed while the first
  // samples were handed over) holds the engine's feeding back, so no message would ever end
  // the caller's wait. It cuts speech here instead. The queue is only looked at: pumping
  // again could swallow the wake-up the engine posted for the caller's wait.
  if (QueuedKeyCount() > 0) {
    StopSpeech();
    return false;
  }
  return true;
}

// Every poll may hand the engine's samples on; between polls the thread sleeps until a block
// ends, the engine has news or a key comes. The limit only bounds the sleep should a library
// ever fail to report: it is long enough to cost nothing.
void WaitForSilence() {
  constexpr std::chrono::milliseconds kLongestSleep{250};
  while (SpeechBusy()) {
    platform::Messages().WaitMessage(kLongestSleep, platform::OwnWakeUps::kIgnore);
  }
}

void WaitSpeech() {
  auto& s = Front();
  if (!s.engine_speaking) return;
  WaitForSilence();
  s.engine_speaking = false;
}

void WriteAndSpeak(std::string_view text) {
  WriteText(text);
  Speak(text);
}

void WriteLineAndSpeak(std::string_view text) {
  WriteAndSpeak(text);
  WriteLineEnd();
}

void WriteNumberAndSpeak(int64_t number) {
  WriteAndSpeak(std::to_string(number));
}

}  // namespace console
