// TOCA plays a file through the media control strings (and waits, or not); MCI passes any
// string to them; MIDI plays on the General MIDI synthesizer; ALARME sounds a tone through
// the audio device. The devices are made on first use and closed when the program ends.
#include "commands/sound_commands.hpp"

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/media/media_control.hpp"
#include "platform/message_queue.hpp"
#include "platform/midi/midi_output.hpp"
#include "platform/text/upper_case.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

// The upper limit for both ALARME numbers: the frequency in Hz and the length in ms.
constexpr int kHighestAlarmValue = 20000;
// The alarm stream is 16-bit mono at this rate.
constexpr int kAlarmRate = 22050;
// Given to Queue and matched against a kWaveDone message's w, so done messages carrying other tags
// are ignored.
constexpr int64_t kAlarmTag = int64_t{1} << 42;
// TOCA asks for the mode this often and looks for a key in between.
constexpr int kStatusPoll = 100;
// Ten key looks for each status query.
constexpr int kKeyPoll = 10;

// Each device is created on first use. end_hook keeps CloseSoundDevices from being registered more
// than once.
struct SoundState {
  std::unique_ptr<platform::MediaControl> media;
  std::unique_ptr<platform::MidiOutput> midi;
  std::unique_ptr<platform::AudioDevice> alarm;
  bool end_hook = false;
};

SoundState& Sound() {
  static SoundState state;
  return state;
}

void RegisterEnd() {
  if (Sound().end_hook) return;
  Sound().end_hook = true;
  console::AtProgramEnd(CloseSoundDevices);
}

platform::MediaControl& Media() {
  SoundState& s = Sound();
  if (!s.media) {
    platform::MediaHost host;
    host.wait = [](int milliseconds) { console::WaitPumping(static_cast<uint16_t>(milliseconds)); };
    // Video shows in the console's own window; any other handle leaves the sound alone.
    host.is_window = [](uint64_t handle) { return handle == console::ConsoleWindowHandle(); };
    // Each element the media layer plays is logged under the letter 'M'.
    host.played = [](std::string_view element) { console::LogSpeech('M', element); };
    s.media = platform::CreateMediaControl(platform::CreateMediaBackend(host), host);
    RegisterEnd();
  }
  return *s.media;
}

// The operand text is trimmed and must parse as a whole integer, or the command fails.
bool TakeNumber(State& state, std::string_view& args, int& number) {
  Text text;
  int32_t value = 0;
  if (!interpreter::TakeOperand(state, args, text) ||
      !interpreter::ParseIntegerText(interpreter::Trim(text.view()), value)) {
    return false;
  }
  number = value;
  return true;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// TOCA without "&": plays under the alias "myfile", asks for the mode every 100 ms and
// stops at once when a key is pressed; the key is taken.
void PlayAndWait(std::string_view file) {
  // The file name is quoted so that names with blanks still open.
  SendMediaCommand("open \"" + std::string(file) + "\" alias myfile");
  SendMediaCommand("play myfile");
  bool key = false;
  for (;;) {
    // Waits up to 100 ms in 10 ms steps and leaves early when a key is waiting.
    for (int waited = 0; waited < kStatusPoll && !key; waited += kKeyPoll) {
      console::WaitPumping(kKeyPoll);
      key = console::KeyWaiting();
    }
    // Any answer other than "playing", an error text included, ends the wait.
    if (key || SendMediaCommand("status myfile mode") != "playing") break;
  }
  while (console::KeyWaiting()) console::ReadKeyByte();
  SendMediaCommand("stop myfile");
  SendMediaCommand("close myfile");
}

platform::MidiOutput& MidiDevice() {
  SoundState& s = Sound();
  if (!s.midi) {
    s.midi = platform::CreateMidiOutput();
    RegisterEnd();
  }
  return *s.midi;
}

// NL, ND and TT: the channel (1 to 16) and the numbers that follow, each 0 to 127.
bool MidiMessage(State& state, std::string_view word, std::string_view args) {
  // NL takes two numbers (note and velocity); ND and TT take one.
  const bool note_on = word == "NL";
  const int count = note_on ? 2 : 1;
  int channel = 0;
  int numbers[2] = {0, 0};
  if (!TakeNumber(state, args, channel) || !InRange(channel, 1, 16)) return false;
  for (int i = 0; i < count; ++i) {
    if (!TakeNumber(state, args, numbers[i]) || !InRange(numbers[i], 0, 127)) return false;
  }
  if (!args.empty()) return false;
  // TT gives 0xC0 and NL or ND give 0x90, plus channel 0..15. Example: NL 3 60 100 builds 0x92 +
  // 60*256 + 100*65536 = 0x643C92. ND sends a note-on with velocity 0.
  const auto status = static_cast<uint32_t>((word == "TT" ? 0xC0 : 0x90) + channel - 1);
  const uint32_t message = status + static_cast<uint32_t>(numbers[0]) * 256 +
                           static_cast<uint32_t>(note_on ? numbers[1] : 0) * 65536;
  // A failed send is reported only for TT, and the command succeeds either way.
  const bool sent = MidiDevice().Send(message).ok();
  if (!sent && word == "TT") {
    console::WriteText("erro em ProgramChange");
    console::WriteLineEnd();
  }
  return true;
}

// Plays the samples on the alarm's own stream and waits (pumping) until they have sounded:
// at least their length, and until the device reports them, within two seconds more.
void SoundAlarm(const std::vector<int16_t>& samples, int milliseconds) {
  SoundState& s = Sound();
  if (!s.alarm) {
    s.alarm = platform::CreateAudioDevice();
    RegisterEnd();
  }
  // Empty samples, for example frequency 0, make nothing play, but the loop below still waits the
  // full length.
  bool done = samples.empty();
  // The device is opened on the first alarm and stays open for later ones.
  if (!done && !s.alarm->IsOpen() &&
      s.alarm->Open(platform::PcmFormat{kAlarmRate, 16, 1}, -1) != platform::kAudioOk) {
    done = true;
  }
  int listener = 0;
  if (!done) {
    // The listener writes `done` by reference, so it is removed before this function returns.
    listener = platform::Messages().AddListener(platform::MessageId::kWaveDone,
                                                [&done](const platform::Message& m) {
                                                  if (m.w == kAlarmTag) done = true;
                                                });
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    // Each int16_t sample is two bytes, hence size() * 2.
    if (s.alarm->Queue(std::span(bytes, samples.size() * 2), kAlarmTag, platform::Repeat::kOnce) !=
        platform::kAudioOk) {
      done = true;
    }
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto least = start + std::chrono::milliseconds(milliseconds);
  const auto most = least + std::chrono::seconds(2);
  while (Clock::now() < least || (!done && Clock::now() < most)) console::WaitPumping(5);
  if (listener != 0) platform::Messages().RemoveListener(listener);
}

}  // namespace

std::string SendMediaCommand(std::string_view command) { return Media().Send(command); }

std::vector<int16_t> AlarmSamples(int frequency, int milliseconds) {
  std::vector<int16_t> samples;
  if (frequency <= 0 || milliseconds <= 0) return samples;
  // Example: 500 ms gives 22050*500/1000 = 11025 samples. The int64_t keeps the product from
  // overflowing.
  const size_t count = static_cast<size_t>(int64_t{kAlarmRate} * milliseconds / 1000);
  // The fade is capped at 110 samples and at half the tone, so a very short tone fades up and
  // straight back down.
  const size_t fade = std::min<size_t>(count / 2, kAlarmRate / 200);  // 5 ms
  samples.resize(count);
  const double step = 2 * std::numbers::pi * frequency / kAlarmRate;
  for (size_t i = 0; i < count; ++i) {
    // Half amplitude, ramped up over the first fade samples and down over the last. The final
    // sample's level is 0.
    double level = 0.5;
    if (i < fade) level *= double(i) / double(fade);
    if (count - i <= fade) level *= double(count - i - 1) / double(fade);
    // Example: at 1000 Hz each sample advances the phase by 2π*1000/22050 ≈ 0.285 radians.
    samples[i] = static_cast<int16_t>(std::lround(32767 * level * std::sin(step * double(i))));
  }
  return samples;
}

void CloseSoundDevices() {
  SoundState& s = Sound();
  // The MIDI and audio devices are closed explicitly before release; the media control is only
  // released.
  s.media.reset();
  if (s.midi) s.midi->Close();
  s.midi.reset();
  if (s.alarm) s.alarm->Close();
  s.alarm.reset();
}

bool Toca(State& state, std::string_view args) {
  const bool no_wait = interpreter::TakeTrailingAmpersand(args);
  Text file;
  if (!interpreter::TakeOperand(state, args, file) || !args.empty()) return false;
  if (no_wait) {
    SendMediaCommand("play " + std::string(file.view()));
  } else {
    PlayAndWait(file.view());
  }
  return true;
}

bool Mci(State& state, std::string_view args) {
  int slot = 0;
  Text command;
  // The target variable comes first, then the command string; the answer text goes into the
  // variable.
  if (!interpreter::TakeTarget(state, args, slot) || !interpreter::TakeOperand(state, args, command) ||
      !args.empty()) {
    return false;
  }
  state.Variable(slot) = Text(SendMediaCommand(command.view()));
  return true;
}

bool Midi(State& state, std::string_view args) {
  // The whole argument is upper-cased, and NL, ND and TT parse their numbers from that upper-cased
  // copy.
  const std::string word = platform::UpperCp1252(interpreter::Trim(args));
  platform::MidiOutput& midi = MidiDevice();
  if (word == "INICIA") {
    // INICIA fails when the device is already open. After opening, 0xFF and 0x3F are sent with
    // their results ignored.
    if (midi.IsOpen() || !midi.Open().ok()) return false;
    (void)midi.Send(0xFF);  // system reset
    (void)midi.Send(0x3F);
    return true;
  }
  if (word == "TERMINA") {
    if (!midi.IsOpen()) return false;
    midi.Close();
    return true;
  }
  if (!midi.IsOpen()) return false;
  if (word == "PANE") {
    // Sends a note-on with velocity 0 for all 128 notes on all 16 channels: 2048 messages.
    for (uint32_t channel = 0; channel < 16; ++channel) {
      for (uint32_t note = 0; note < 128; ++note) (void)midi.Send(0x90 + channel + note * 256);
    }
    return true;
  }
  // The first two letters pick the message, so "NL1 60 100" is read the same as "NL 1 60 100".
  const std::string_view kind = std::string_view(word).substr(0, 2);
  if (kind != "NL" && kind != "ND" && kind != "TT") return false;
  const std::string_view rest = interpreter::Trim(std::string_view(word).substr(2));
  if (rest.empty()) return false;
  return MidiMessage(state, kind, rest);
}

bool Alarme(State& state, std::string_view args) {
  int frequency = 0;
  int milliseconds = 0;
  if (!TakeNumber(state, args, frequency) || !TakeNumber(state, args, milliseconds)) return false;
  // Both numbers must lie within 0..20000; a 0 in either gives no samples.
  if (!InRange(frequency, 0, kHighestAlarmValue) || !InRange(milliseconds, 0, kHighestAlarmValue)) {
    return false;
  }
  SoundAlarm(AlarmSamples(frequency, milliseconds), milliseconds);
  return true;
}

constexpr interpreter::CommandEntry kSoundCommands[] = {
    {"TOCA", Toca},
    {"MCI", Mci},
    {"MIDI", Midi},
    {"ALARME", Alarme},
};

interpreter::CommandFamily SoundCommands() { return kSoundCommands; }

}  // namespace commands
