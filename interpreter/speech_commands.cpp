// FALA, SOLETRA, FALAHORA, BIPA and MENSAGEM: speech and sounds.
#include "interpreter/speech_commands.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "console/speech_front.hpp"
#include "console/wave_output.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

// True only for a non-empty run of ASCII digits, so an empty hour or minute part never passes as a
// number.
bool IsDigitText(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Folds digits left to right, for example "07" gives 0 and then 0 * 10 + 7 = 7. It expects digits
// only, which FalaHora checks with IsDigitText first.
int Digits(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

// A trailing "&" means no waiting for the speech to end. With no text left, any speech in progress
// is stopped instead.
bool Fala(State& state, std::string_view args) {
  const bool wait = !TakeTrailingAmpersand(args);
  if (args.empty()) {
    console::StopSpeech();
    if (wait) console::WaitForSilence();
    return true;
  }
  Text text;
  TakePieces(state, args, text);
  console::Speak(text.view());
  if (wait) console::WaitForSilence();
  // The pieces are spoken even when text is left after them; only then does the command report
  // failure.
  return args.empty();
}

bool Soletra(State& state, std::string_view args) {
  if (args.empty()) return false;
  // Spells one operand, writes it to the console and always waits for silence. An absent operand
  // is an empty text.
  const Text text = OperandOrEmpty(state, args);
  console::Spell(text.view());
  console::WriteText(text.view());
  console::WaitForSilence();
  return true;
}

bool FalaHora(State& state, std::string_view args) {
  if (args.empty()) return false;
  Text text;
  if (!TakeOperand(state, args, text)) return false;
  const std::string_view time = text.view();
  // The operand must be exactly "HH:MM" with the colon at index 2, for example "09:30", which
  // speaks as SpeakTime(9, 30).
  if (time.size() != 5 || time[2] != ':') return false;
  // Anything but two digits on each side would be read as a time nobody wrote.
  if (!IsDigitText(time.substr(0, 2)) || !IsDigitText(time.substr(3, 2))) return false;
  console::SpeakTime(Digits(time.substr(0, 2)), Digits(time.substr(3, 2)));
  console::WaitForSilence();
  return true;
}

bool Bipa(State& state, std::string_view args) {
  // With no operand the value is "0". Only the exact text "1" clicks; any other value buzzes.
  if (args.empty()) args = "0";
  Text value;
  if (!TakeOperand(state, args, value)) return false;
  if (value.view() == "1") {
    console::Click();
  } else {
    console::Buzz();
  }
  return true;
}

bool Mensagem(State& state, std::string_view args) {
  Text name;
  if (!TakeOperand(state, args, name)) return false;
  std::string file = UpperText(name.view());
  // The name is upper-cased first, so ".wav" is found too. For example "ola" becomes "OLA.WAV",
  // while a name holding ".WAV" anywhere is kept as it is. Unlike the other commands, this one
  // does not wait for the sound.
  if (file.find(".WAV") == std::string::npos) file += ".WAV";
  console::LogSpeech('W', file);
  console::PlayWaveFile(file);
  return true;
}

// The keywords of this family.
constexpr CommandEntry kSpeechCommands[] = {
    {"FALA", Fala},
    {"SOLETRA", Soletra},
    {"FALAHORA", FalaHora},
    {"BIPA", Bipa},
    {"MENSAGEM", Mensagem},
};

CommandFamily SpeechCommands() { return kSpeechCommands; }

}  // namespace interpreter
