// The General MIDI synthesizer over FluidSynth. A thread of its own renders the samples at
// the real-time pace, a little ahead, and queues them on the audio device, so notes sound on
// while the script waits without pumping; while no voice sounds the thread sleeps and
// nothing is queued. FluidSynth's calls are safe from both threads.
#include <fluidsynth.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/library/host_library.hpp"
#include "platform/message_queue.hpp"
#include "platform/midi/midi_output.hpp"

namespace platform {
namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = 1024;  // 23 ms
constexpr auto kBlockTime = std::chrono::microseconds(int64_t{kBlockFrames} * 1'000'000 / kRate);
constexpr auto kLead = 2 * kBlockTime;
// Done reports of these blocks carry this tag; other streams have their own.
constexpr int64_t kMidiTag = int64_t{1} << 41;

enum MidiStatus : uint8_t {
  kNoteOff = 0x80,
  kNoteOn = 0x90,
  kKeyPressure = 0xA0,
  kController = 0xB0,
  kProgramChange = 0xC0,
  kChannelPressure = 0xD0,
  kPitchBend = 0xE0,
  kSystemReset = 0xFF,
};

class FluidSynthOutput : public MidiOutput {
 public:
  ~FluidSynthOutput() override { Close(); }

  Status Open() override;
  void Close() override;
  bool IsOpen() const override { return synth_ != nullptr; }
  Status Send(uint32_t message) override;

 private:
  int Dispatch(uint8_t status, int data1, int data2);
  void Render();

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::unique_ptr<AudioDevice> device_;
  std::thread renderer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool sounding_ = false;
  bool stopping_ = false;
  uint64_t sends_ = 0;  // a message sent while a block rendered may have started a voice
};

// The functions of FluidSynth this output calls, loaded when MIDI is first opened.
// clang-format off
#define ORAVEN_FLUIDSYNTH_FUNCTIONS(F) \
  F(new_fluid_settings) F(delete_fluid_settings) F(fluid_settings_setnum) F(new_fluid_synth) \
  F(delete_fluid_synth) F(fluid_synth_sfload) F(fluid_synth_noteon) F(fluid_synth_noteoff) \
  F(fluid_synth_key_pressure) F(fluid_synth_cc) F(fluid_synth_program_change) \
  F(fluid_synth_channel_pressure) F(fluid_synth_pitch_bend) F(fluid_synth_system_reset) \
  F(fluid_synth_write_s16) F(fluid_synth_get_active_voice_count) F(fluid_set_log_function)
// clang-format on
struct FluidSynthFunctions {
  ORAVEN_FLUIDSYNTH_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};
#define ORAVEN_FLUIDSYNTH_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(FluidSynthFunctions, function)
constexpr HostFunction kFluidSynthFunctions[] = {ORAVEN_FLUIDSYNTH_FUNCTIONS(ORAVEN_FLUIDSYNTH_ENTRY)};

// Null when FluidSynth is missing: the output does not open. Never freed (outputs closed by
// static destructors at exit still call it).
const FluidSynthFunctions* LoadedFluidSynth() {
  static const FluidSynthFunctions* const table =
      LoadHostTable<FluidSynthFunctions>("fluidsynth", {"libfluidsynth.so.3", "libfluidsynth.so.2"},
                                         kFluidSynthFunctions)
          .release();
  return table;
}

// Only called once the output has opened, so the table is there.
const FluidSynthFunctions& Fluid() { return *LoadedFluidSynth(); }

// FluidSynth's messages would go to the terminal the console draws on.
void SilenceFluidSynthLog() {
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
    Fluid().fluid_set_log_function(level, nullptr, nullptr);
  }
}

Status FluidSynthOutput::Open() {
  if (IsOpen()) return Success();
  const std::string soundfont = FindSoundfont();
  if (soundfont.empty()) return Error::WithCode(ENOENT, "General MIDI soundfont");
  if (LoadedFluidSynth() == nullptr) return Error::WithCode(ENOENT, "FluidSynth");
  SilenceFluidSynthLog();
  settings_ = Fluid().new_fluid_settings();
  Fluid().fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
  Fluid().fluid_settings_setnum(settings_, "synth.gain", 0.6);
  synth_ = Fluid().new_fluid_synth(settings_);
  if (synth_ == nullptr || Fluid().fluid_synth_sfload(synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
    Close();
    return Error::WithCode(0, "load " + soundfont);
  }
  // The null device reports each block at once: rendering for it would only spin.
  device_ = CreateAudioDevice();
  if (device_->Name() == "null" || device_->Open(PcmFormat{kRate, 16, 2}, -1) != kAudioOk) device_.reset();
  if (device_) {
    stopping_ = false;
    renderer_ = std::thread([this] { Render(); });
  }
  return Success();
}

void FluidSynthOutput::Close() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (renderer_.joinable()) renderer_.join();
  if (device_) device_->Close();
  device_.reset();
  sounding_ = false;
  if (synth_ != nullptr) Fluid().delete_fluid_synth(synth_);
  if (settings_ != nullptr) Fluid().delete_fluid_settings(settings_);
  synth_ = nullptr;
  settings_ = nullptr;
}

int FluidSynthOutput::Dispatch(uint8_t status, int data1, int data2) {
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case kNoteOff:
      Fluid().fluid_synth_noteoff(synth_, channel, data1);  // a note not sounding is no error
      return FLUID_OK;
    case kNoteOn:
      if (data2 == 0) return Fluid().fluid_synth_noteoff(synth_, channel, data1), FLUID_OK;
      return Fluid().fluid_synth_noteon(synth_, channel, data1, data2);
    case kKeyPressure: return Fluid().fluid_synth_key_pressure(synth_, channel, data1, data2);
    case kController: return Fluid().fluid_synth_cc(synth_, channel, data1, data2);
    case kProgramChange: return Fluid().fluid_synth_program_change(synth_, channel, data1);
    case kChannelPressure: return Fluid().fluid_synth_channel_pressure(synth_, channel, data1);
    case kPitchBend: return Fluid().fluid_synth_pitch_bend(synth_, channel, data1 | data2 << 7);
    default: break;
  }
  if (status == kSystemReset) return Fluid().fluid_synth_system_reset(synth_);
  // Other system messages mean nothing to a synthesizer; a data byte alone is refused.
  return status >= 0xF0 ? FLUID_OK : FLUID_FAILED;
}

Status FluidSynthOutput::Send(uint32_t message) {
  if (!IsOpen()) return Error::WithCode(EBADF, "MIDI output closed");
  const auto status = static_cast<uint8_t>(message & 0xFF);
  const int data1 = static_cast<int>(message >> 8 & 0x7F);
  const int data2 = static_cast<int>(message >> 16 & 0x7F);
  if (status < 0x80 || Dispatch(status, data1, data2) == FLUID_FAILED) {
    return Error::WithCode(EINVAL, "MIDI message");
  }
  {
    std::lock_guard lock(mutex_);
    sounding_ = true;
    ++sends_;
  }
  wake_.notify_all();
  return Success();
}

// Renders blocks while voices sound, each queued kLead before its time; the block rendered
// as the last voice ends holds its release.
void FluidSynthOutput::Render() {
  using Clock = std::chrono::steady_clock;
  std::vector<int16_t> block(2 * kBlockFrames);
  std::unique_lock lock(mutex_);
  Clock::time_point clock = Clock::now();
  while (!stopping_) {
    if (!sounding_) {
      wake_.wait(lock, [this] { return stopping_ || sounding_; });
      clock = Clock::now();
      continue;
    }
    const uint64_t seen = sends_;
    lock.unlock();
    Fluid().fluid_synth_write_s16(synth_, kBlockFrames, block.data(), 0, 2, block.data(), 1, 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    device_->Queue(std::span(bytes, block.size() * 2), kMidiTag, Repeat::kOnce);
    const bool active = Fluid().fluid_synth_get_active_voice_count(synth_) > 0;
    lock.lock();
    if (!active && sends_ == seen) sounding_ = false;
    clock += kBlockTime;
    wake_.wait_until(lock, clock - kLead, [this] { return stopping_; });
  }
}

}  // namespace

std::string FindSoundfont() {
  std::vector<std::string> candidates;
  if (const char* chosen = std::getenv("ORAVEN_SOUNDFONT"); chosen != nullptr && *chosen != 0) {
    candidates.emplace_back(chosen);
  }
  for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                           "/usr/share/sounds/sf3/default-GM.sf3"}) {
    candidates.emplace_back(path);
  }
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

std::unique_ptr<MidiOutput> CreateMidiOutput() { return std::make_unique<FluidSynthOutput>(); }

}  // namespace platform
