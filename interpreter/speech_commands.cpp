// FALA, SOLETRA, FALAHORA, TELA, COR, FUNDO, TITULO, BIPA, MENSAGEM and ESPERA.
#include "interpreter/speech_commands.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "console/foreground_window.hpp"
#include "console/speech_front.hpp"
#include "console/wave_output.hpp"
#include "interpreter/readers.hpp"

namespace interpreter {
namespace {

constexpr uint16_t kLongestDelay = 65535;
constexpr uint16_t kWindowPoll = 500;

// Sleeps until the next message between polls; a key press ends the wait at once.
void WaitForSilence() {
  while (console::SpeechBusy()) console::WaitMessage();
}

// An unreadable operand counts as the empty text.
Text OperandOrEmpty(State& state, std::string_view& args) {
  Text value;
  if (!TakeOperand(state, args, value)) value = Text();
  return value;
}

bool IsDigitText(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Digits(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

bool TakeInteger(State& state, std::string_view& args, int32_t& value) {
  Text text;
  return TakeOperand(state, args, text) && ParseIntegerText(text.view(), value);
}

constexpr size_t kTitleRoom = 249;  // what a 250-character buffer holds

std::string ForegroundTitle() {
  std::string title = console::ForegroundWindowTitle();
  if (title.size() > kTitleRoom) title.resize(kTitleRoom);
  return title;
}

void Delay(int64_t milliseconds) {
  while (milliseconds > 0) {
    const auto step = static_cast<uint16_t>(std::min<int64_t>(milliseconds, kLongestDelay));
    console::WaitPumping(step);
    milliseconds -= step;
  }
}

// Up to 2 x n looks at the foreground window, half a second apart.
bool WaitForWindow(int64_t n, std::string_view folded_text) {
  for (int64_t look = 0; look < 2 * n; ++look) {
    if (look > 0) console::WaitPumping(kWindowPoll);
    if (UpperText(ForegroundTitle()).find(folded_text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool Fala(State& state, std::string_view args) {
  const bool wait = !TakeTrailingAmpersand(args);
  if (args.empty()) {
    console::StopSpeech();
    if (wait) WaitForSilence();
    return true;
  }
  Text text;
  TakePieces(state, args, text);
  console::Speak(text.view());
  if (wait) WaitForSilence();
  return args.empty();
}

bool Soletra(State& state, std::string_view args) {
  if (args.empty()) return false;
  const Text text = OperandOrEmpty(state, args);
  console::Spell(text.view());
  console::WriteText(text.view());
  WaitForSilence();
  return true;
}

bool FalaHora(State& state, std::string_view args) {
  if (args.empty()) return false;
  Text text;
  if (!TakeOperand(state, args, text)) return false;
  const std::string_view time = text.view();
  if (time.size() != 5 || time[2] != ':') return false;
  // Anything but two digits on each side would be read as a time nobody wrote.
  if (!IsDigitText(time.substr(0, 2)) || !IsDigitText(time.substr(3, 2))) return false;
  console::SpeakTime(Digits(time.substr(0, 2)), Digits(time.substr(3, 2)));
  WaitForSilence();
  return true;
}

bool Tela(State& state, std::string_view args) {
  if (args.empty()) return false;
  std::string word = UpperText(args);
  if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') {
    word = state.Variable(static_cast<uint8_t>(word[0])).str();
  }
  if (word == "LIMPA") {
    console::ClearScreen();
  } else if (word == "MINIMIZADA") {
    console::SetConsoleWindowState(platform::WindowState::kHidden);
  } else if (word == "NORMAL") {
    console::SetConsoleWindowState(platform::WindowState::kRestored);
  } else {
    if (word.empty() || word[0] != '@') return false;
    const std::string_view place = std::string_view(word).substr(1);
    const size_t comma = place.find(',');
    if (comma == std::string_view::npos) return false;
    int32_t column = 0, row = 0;
    if (!ParseIntegerText(Trim(place.substr(0, comma)), column) ||
        !ParseIntegerText(Trim(place.substr(comma + 1)), row)) {
      return false;
    }
    console::MoveCursor(column, row);
  }
  return true;
}

bool Cor(State& state, std::string_view args) {
  int32_t colour = 0;
  if (!TakeInteger(state, args, colour)) return false;
  console::SetTextColour(colour & 15);
  return true;
}

bool Fundo(State& state, std::string_view args) {
  int32_t colour = 0;
  if (!TakeInteger(state, args, colour)) return false;
  console::SetBackColour(colour & 15);
  return true;
}

bool Titulo(State& state, std::string_view args) {
  if (args.empty()) return false;
  console::SetWindowTitle(OperandOrEmpty(state, args).view());
  return true;
}

bool Bipa(State& state, std::string_view args) {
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
  if (file.find(".WAV") == std::string::npos) file += ".WAV";
  console::LogSpeech('W', file);
  console::PlayWaveFile(file);
  return true;
}

bool Espera(State& state, std::string_view args) {
  if (args.empty()) return false;
  state.check_status = 0;
  const bool milliseconds = StartsWithFolded(args, "MS");
  if (milliseconds) args.remove_prefix(2);
  int32_t n = 0;
  if (!TakeInteger(state, args, n)) return false;
  if (args.empty()) {
    Delay(milliseconds ? int64_t{n} : int64_t{n} * 1000);  // a negative time does not wait
    return true;
  }
  Text window;
  if (!TakeOperand(state, args, window)) return true;
  if (!WaitForWindow(n, UpperText(window.view()))) state.check_status = 1;
  return true;
}


// The keywords of this family.
constexpr CommandEntry kSpeechCommands[] = {
    {"FALA", Fala},
    {"SOLETRA", Soletra},
    {"FALAHORA", FalaHora},
    {"TELA", Tela},
    {"COR", Cor},
    {"FUNDO", Fundo},
    {"TITULO", Titulo},
    {"T\xCDTULO", Titulo},
    {"BIPA", Bipa},
    {"MENSAGEM", Mensagem},
    {"ESPERA", Espera},
};

CommandFamily SpeechCommands() { return kSpeechCommands; }

}  // namespace interpreter
