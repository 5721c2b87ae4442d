// Wave output: the ring of 16 blocks on the audio device, wave files and images, the fast and
// shortened modes, and stopping when a key is waiting.
#include "console/wave_output.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "platform/audio/wave_file.hpp"
#include "console/settings.hpp"
#include "console/speech_shortening.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/message_queue.hpp"
#include "platform/text/upper_case.hpp"

namespace console {
namespace {

constexpr uint8_t kSilence8 = 128;
constexpr int kSilenceRate = 22050;  // silence before any other sound set the device's format
constexpr size_t kShortestBlock = 256;
// A ring that stays full this long is given up: a device that stalls must not hang the
// program.
constexpr auto kStuckDevice = std::chrono::seconds(2);
// The longest wait for a block report between two looks at the keys and the clock.
constexpr uint16_t kRingWaitStep = 50;

struct WaveState {
  std::unique_ptr<platform::AudioDevice> device;
  platform::PcmFormat format;
  int device_number = -1;
  std::vector<std::array<uint8_t, kWaveBlockSize>> blocks =
      std::vector<std::array<uint8_t, kWaveBlockSize>>(kWaveBlockCount);
  int next_block = 1;  // 1 to 16
  int queued = 0;
  bool stop_on_key = true;
  bool no_wait = false;
  bool fast = false;
  bool cut = false;
  bool end_hook = false;
};

// Never destroyed: the device is closed at the program's end (AtProgramEnd), and a device
// thread may still post while the process exits.
WaveState& State() {
  static auto* state = new WaveState;
  return *state;
}

platform::AudioDevice& Device() {
  WaveState& s = State();
  if (!s.device) s.device = platform::CreateAudioDevice();
  return *s.device;
}

bool StopKeyWaiting() {
  return State().stop_on_key && KeyWaiting();
}

// A block the device could not play is reported with its error: the console says it and
// waits for Enter, as the device's failures were always shown.
void BlockDone(const platform::Message& message) {
  // Other streams (media, MIDI, alarms) report their blocks with tags of their own.
  if (message.w < 1 || message.w > kWaveBlockCount) return;
  WaveState& s = State();
  if (message.l != platform::kAudioOk) {
    const std::string_view text = WaveErrorText(static_cast<int>(message.l));
    if (!text.empty()) WriteText(text);
    WriteLineEnd();
    ReadRawLine();
  }
  s.queued = std::max(0, s.queued - 1);
}

void CloseDevice() {
  WaveState& s = State();
  if (s.device && s.device->IsOpen()) s.device->Close();
  s.queued = 0;
}

// A device open with another format is emptied and closed first.
int OpenFor(const platform::PcmFormat& format) {
  WaveState& s = State();
  platform::AudioDevice& device = Device();
  if (device.IsOpen() && s.format == format) return platform::kAudioOk;
  if (device.IsOpen()) {
    while (WaveBusy()) WaitMessage();
    CloseDevice();
  }
  const int error = device.Open(format, s.device_number);
  if (error != platform::kAudioOk) return error;
  s.format = format;
  SetWaveDoneHook(BlockDone);
  if (!s.end_hook) AtProgramEnd(CloseDevice);
  s.end_hook = true;
  return platform::kAudioOk;
}

// Until a message arrives (a block report) or `milliseconds` pass, then handles the messages.
void WaitForMessage(uint16_t milliseconds) {
  platform::Messages().WaitMessage(std::chrono::milliseconds(milliseconds));
  PumpAllMessages();
}

// Copies up to one block into the ring and hands it to the device. 8-bit mono blocks end at
// the silence level and are never shorter than 256 bytes.
void QueueBlock(const uint8_t* samples, size_t n) {
  WaveState& s = State();
  const auto give_up = std::chrono::steady_clock::now() + kStuckDevice;
  while (s.queued >= kWaveBlockCount) {
    if (std::chrono::steady_clock::now() >= give_up) return;
    WaitForMessage(kRingWaitStep);  // a block report frees a block
  }
  const int index = s.next_block;
  s.next_block = s.next_block % kWaveBlockCount + 1;
  auto& block = s.blocks[static_cast<size_t>(index - 1)];
  n = std::min(n, kWaveBlockSize);
  std::copy_n(samples, n, block.begin());
  size_t length = n;
  if (s.format.bits_per_sample == 8 && s.format.channels == 1) {
    if (n < kShortestBlock) std::fill(block.begin() + n, block.begin() + kShortestBlock, kSilence8);
    if (n != kWaveBlockSize && n > 0) block[n - 1] = kSilence8;
    length = std::max(n, kShortestBlock);
  }
  const int error = Device().Queue(std::span(block.data(), length), index, platform::Repeat::kOnce);
  if (error == platform::kAudioOk) ++s.queued;
}

// Waits for a free block, woken by the device's block reports. False when the sound must
// stop: a key is waiting, or the device has not finished a block for kStuckDevice.
bool WaitForFreeBlock() {
  WaveState& s = State();
  const auto give_up = std::chrono::steady_clock::now() + kStuckDevice;
  while (s.queued >= kWaveBlockCount) {
    if (StopKeyWaiting() || std::chrono::steady_clock::now() >= give_up) {
      WaveReset();
      return false;
    }
    WaitForMessage(kRingWaitStep);
  }
  return true;
}

// Script path of the fast recording of `file_name`: "rapido\" in the same folder.
std::string FastVariant(std::string_view file_name) {
  const size_t slash = file_name.find_last_of("\\/");
  const size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(file_name.substr(0, base)) + "rapido\\" + std::string(file_name.substr(base));
}

// The piece of the data chunk to play next: 8 192 bytes, or 7 936 when that would leave a
// remainder shorter than 256 bytes.
size_t NextPiece(uint64_t remaining) {
  if (remaining > kWaveBlockSize && remaining < kWaveBlockSize + kShortestBlock) return 7936;
  return static_cast<size_t>(std::min<uint64_t>(remaining, kWaveBlockSize));
}

int PlayDataChunk(const platform::FileDescriptor& file, const platform::WaveData& data) {
  const platform::WaveFormat& f = data.format;
  const size_t frame = std::max<size_t>(1, f.channels * f.bits_per_sample / 8u);
  std::string buffer;
  buffer.reserve(kWaveBlockSize);
  uint64_t remaining = data.size;
  uint64_t offset = data.offset;
  while (remaining > 0) {
    const size_t piece = NextPiece(remaining);
    buffer.clear();
    if (!platform::ReadAt(file, offset, piece, buffer)) break;
    const size_t got = buffer.size();
    const size_t whole = got - got % frame;  // a torn last frame would only click
    if (whole == 0) break;
    const int error =
        PlayPcm(reinterpret_cast<const uint8_t*>(buffer.data()), whole,
                static_cast<int>(f.samples_per_second), f.channels, f.bits_per_sample);
    if (error != 0) return error;
    if (got < piece || StopKeyWaiting()) break;
    remaining -= piece;
    offset += piece;
  }
  return 0;
}

int PlayOpenedFile(const std::string& host_path) {
  const auto file = platform::OpenRegular(host_path);
  if (!file) return -1;
  const auto facts = platform::FactsOf(*file);
  if (!facts) return -1;
  std::string bytes;
  const platform::ByteReader read = [&](uint64_t offset, std::span<uint8_t> into) -> size_t {
    bytes.clear();
    if (!platform::ReadAt(*file, offset, into.size(), bytes)) return 0;
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(into.data()));
    return bytes.size();
  };
  const auto data = platform::LocateWaveData(read, facts->size);
  if (!data) return -1;
  return PlayDataChunk(*file, *data);
}

}  // namespace

void StartWaveOutput() {
  WaveState& s = State();
  s.stop_on_key = true;
  s.no_wait = s.fast = s.cut = false;
  s.device_number = -1;
  // Read from the settings file, so a user can choose the output.
  std::string wanted = ReadSetting("TRADUTOR", "SAIDADEAUDIO");
  wanted.erase(0, wanted.find_first_not_of(' '));
  wanted.erase(wanted.find_last_not_of(' ') + 1);
  if (wanted.empty()) return;
  const auto names = WaveDeviceNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (platform::EqualIgnoringCase(names[i], wanted)) s.device_number = static_cast<int>(i);
    if (s.device_number >= 0) break;
  }
}

int FastRate(int samples_per_second) {
  const int64_t triple = int64_t{samples_per_second} * 3;
  int64_t rate = triple / 2;
  if (triple % 2 != 0 && rate % 2 != 0) ++rate;  // a half goes to the even neighbour
  return static_cast<int>(rate);
}

int PlayPcm(const uint8_t* samples, size_t byte_count, int samples_per_second, int channels,
            int bits_per_sample) {
  WaveState& s = State();
  const int rate = s.fast ? FastRate(samples_per_second) : samples_per_second;
  const bool shorten = s.cut && channels == 1;
  const int device_bits = shorten ? 8 : bits_per_sample;
  const int error = OpenFor({rate, device_bits, channels});
  if (error != platform::kAudioOk) return error;
  std::array<uint8_t, kWaveBlockSize> piece{};
  for (size_t done = 0; done < byte_count;) {
    if (!WaitForFreeBlock()) return 0;
    if (StopKeyWaiting()) {
      WaveReset();
      break;
    }
    const size_t take = std::min(kWaveBlockSize, byte_count - done);
    std::copy_n(samples + done, take, piece.begin());
    const size_t length = shorten ? ShortenSpeech(piece.data(), take, rate, bits_per_sample) : take;
    QueueBlock(piece.data(), length);
    done += take;
  }
  return 0;
}

int PlaySilence(int milliseconds) {
  WaveState& s = State();
  const platform::PcmFormat format =
      Device().IsOpen() ? s.format : platform::PcmFormat{kSilenceRate, 16, 1};
  const int error = OpenFor(format);
  if (error != platform::kAudioOk) return error;
  const size_t frame = static_cast<size_t>(format.bits_per_sample / 8 * format.channels);
  size_t left = static_cast<size_t>(format.samples_per_second) * static_cast<size_t>(milliseconds) /
                1000 * frame;
  std::array<uint8_t, kWaveBlockSize> silence;
  silence.fill(format.bits_per_sample == 8 ? kSilence8 : 0);
  while (left > 0) {
    if (!WaitForFreeBlock()) return 0;
    if (StopKeyWaiting()) {
      WaveReset();
      break;
    }
    const size_t take = std::min(left - left % frame, kWaveBlockSize - kWaveBlockSize % frame);
    if (take == 0) break;
    QueueBlock(silence.data(), take);
    left -= take;
  }
  return 0;
}

int PlayWaveFile(std::string_view file_name) {
  WaveState& s = State();
  if (StopKeyWaiting()) {
    WaveReset();
    return 0;
  }
  if (s.cut) {
    const std::string fast_name = FastVariant(file_name);
    if (platform::IsRegularFile(platform::MapPath(fast_name))) {
      s.cut = false;  // the fast recording is already short
      const int result = PlayWaveFile(fast_name);
      s.cut = true;
      return result;
    }
  }
  const int result = PlayOpenedFile(platform::MapPath(file_name));
  if (result == -1) return result;  // nothing of it was queued
  if (!s.no_wait) {
    while (WaveBusy()) WaitMessage();
  }
  return result;
}

void PlayWaveImage(std::span<const uint8_t> image) {
  const auto data = platform::LocateWaveData(image);
  if (!data) return;
  const platform::WaveFormat& f = data->format;
  const size_t frame = std::max<size_t>(1, f.channels * f.bits_per_sample / 8u);
  PlayPcm(image.data() + data->offset, data->size - data->size % frame,
          static_cast<int>(f.samples_per_second), f.channels, f.bits_per_sample);
}

bool WaveBusy() {
  WaveState& s = State();
  PumpAllMessages();
  if (StopKeyWaiting() || s.queued == 0) WaveReset();
  return s.queued > 0;
}

void WaveReset() {
  WaveState& s = State();
  if (s.device && s.device->IsOpen() && s.queued > 0) s.device->Reset();
  PumpAllMessages();
}

std::vector<std::string> WaveDeviceNames() {
  std::vector<std::string> names = Device().DeviceNames();
  for (std::string& name : names) {
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
  }
  return names;
}

int WaveDeviceNumber() {
  return State().device_number;
}

void SetWaveStopOnKey(bool on) {
  State().stop_on_key = on;
}
void SetWaveNoWait(bool on) {
  State().no_wait = on;
}
void SetWaveFast(bool on) {
  State().fast = on;
}
void SetWaveCut(bool on) {
  State().cut = on;
}
bool WaveFast() {
  return State().fast;
}
bool WaveCut() {
  return State().cut;
}

std::string_view WaveErrorText(int error) {
  switch (error) {
    case platform::kAudioInvalidHandle:
      return "Specified device handle is invalid.";
    case platform::kAudioNoDriver:
      return "No device driver is present.";
    case platform::kAudioNoMemory:
      return "Unable to allocate or lock memory.";
    case platform::kAudioStillPlaying:
      return "The data block pointed to by the pwh parameter is still in queue";
    default:
      return "";
  }
}

void ResetWaveOutputForTests(std::unique_ptr<platform::AudioDevice> device) {
  CloseDevice();
  PumpAllMessages();
  WaveState& s = State();
  s.device = std::move(device);
  s.format = {};
  s.device_number = -1;
  s.next_block = 1;
  s.queued = 0;
  s.stop_on_key = true;
  s.no_wait = s.fast = s.cut = false;
  s.end_hook = false;
}

int WaveQueuedBlocks() {
  return State().queued;
}

}  // namespace console
