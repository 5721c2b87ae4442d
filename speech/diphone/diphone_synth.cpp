// The built-in voice's life cycle: start from the settings' folders, translation and
// synthesis through the one voice of the process, close.
#include "speech/diphone/diphone_synth.hpp"

#include <cstdio>
#include <memory>

#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "speech/diphone/diphone_output.hpp"
#include "speech/diphone/phonetic_translator.hpp"
#include "speech/speech_host.hpp"

namespace speech {
namespace {

using namespace diphone;

// The per-character recordings are installed beside the named ones, so a settings file that
// does not name their folder still finds them there.
constexpr std::string_view kDefaultLettersFolder = "c:\\telmar\\som\\letras";
// Settings give DOS-style paths like these, which MapPath turns into host paths.
constexpr std::string_view kDefaultDiphoneFolder = "c:\\telmar\\som\\difones";

// The synthesizer holds a pointer to the database in the same Voice, so the two must live and die
// together; keeping Voice behind a unique_ptr keeps that address fixed.
struct Voice {
  RuleBook rules;
  ExceptionWords exceptions;
  DiphoneDatabase database;
  UnitSynthesizer synthesizer;
};

std::unique_ptr<Voice>& TheVoice() {
  static std::unique_ptr<Voice> voice;
  return voice;
}

// Tuning lives outside the voice, so values set before a start, or between restarts, are kept and
// applied.
Tuning& CurrentTuning() {
  static Tuning tuning;
  return tuning;
}

// The host folder of a TRADUTOR folder setting, or nothing when it is not a folder.
std::optional<std::string> SettingFolder(std::string_view key, std::string_view fallback) {
  // The fallback is never empty, so folder.back() always has a character. A trailing backslash is
  // added before mapping, and trailing host slashes are stripped afterwards, down to a lone "/".
  std::string folder = Host().read_setting("TRADUTOR", key);
  if (folder.empty()) folder = fallback;
  if (folder.back() != '\\') folder += '\\';
  std::string host = platform::MapPath(folder);
  if (!platform::IsDirectory(host)) return std::nullopt;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

void Report(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
}

}  // namespace

int StartDiphoneSynth() {
  CloseDiphoneSynth();
  // The return is 1 when a folder or the database is missing and 2 when the rules or exceptions
  // fail to load. Load problems are printed to stderr in either case.
  const auto letters = SettingFolder("dirLetras", kDefaultLettersFolder);
  const auto diphones = SettingFolder("DIRDIFONES", kDefaultDiphoneFolder);
  if (!letters || !diphones) return 1;
  // The previous voice was already closed at the top, so on every early return no voice is left
  // running.
  auto voice = std::make_unique<Voice>();
  const std::string name(kDiphoneDatabaseName);
  if (!voice->database.Open(platform::MatchEntry(*diphones, name + ".IND"),
                            platform::MatchEntry(*diphones, name + ".DIF")))
    return 1;
  std::vector<std::string> problems;
  auto rules = LoadRuleBook(platform::MatchEntry(*diphones, "regras.rgr"), &problems);
  auto exceptions = LoadExceptionWords(platform::MatchEntry(*diphones, "portug.exc"), &problems);
  Report(problems);
  if (!rules || !exceptions) return 2;
  voice->rules = std::move(*rules);
  voice->exceptions = std::move(*exceptions);
  voice->synthesizer.SetDatabase(&voice->database);
  voice->synthesizer.SetLettersFolder(*letters);
  voice->synthesizer.SetTuning(CurrentTuning());
  // The sink is looked up on each image, so a SetSoundSink call made after the start still takes
  // effect.
  voice->synthesizer.SetSink(
      [](std::span<const uint8_t> image) { return CurrentSoundSink()(image); });
  // The voice is installed only after it is fully built.
  TheVoice() = std::move(voice);
  return 0;
}

std::string TranslateToPhonetic(std::string_view text) {
  static const RuleBook kNoRules;
  static const ExceptionWords kNoExceptions;
  // With no voice started, translation still runs, using an empty rule book and no exceptions.
  const Voice* voice = TheVoice().get();
  return Translate(text, voice ? voice->rules : kNoRules,
                   voice ? voice->exceptions : kNoExceptions);
}

void SynthesizePhonetic(std::string_view phonetic, diphone::PunctuationPauses pauses) {
  // Without a started voice this silently does nothing.
  if (!TheVoice()) return;
  TheVoice()->synthesizer.Synthesize(phonetic, pauses);
}

void CloseDiphoneSynth() {
  if (TheVoice()) TheVoice()->database.Close();
  TheVoice().reset();
}

void SetDiphoneTuning(int trim, int minimum, int word_gap) {
  // The values are stored for later starts and also pushed to the running voice, if there is one.
  CurrentTuning() = Tuning{trim, minimum, word_gap};
  if (TheVoice()) TheVoice()->synthesizer.SetTuning(CurrentTuning());
}

}  // namespace speech
