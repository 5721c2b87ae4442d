// The capture file and its real-time mixer.
#include "platform/audio/capture/capture_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/audio/capture/capture_converter.hpp"
#include "platform/audio/wave_file.hpp"
#include "platform/message_queue.hpp"

namespace platform {
namespace {

// The 44-byte header of the capture format for a data chunk of `data_bytes`.
std::array<uint8_t, kWaveHeaderSize> CaptureHeader(uint32_t data_bytes) {
  return WaveHeader(MonoPcm(CaptureConverter::kRate, 16), data_bytes);
}

// pwrite at explicit offsets leaves the file position alone; a partial write is continued, and an
// error or a zero-byte write gives false.
bool WriteAll(int fd, const void* data, size_t size, off_t offset) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, bytes, size, offset);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

std::shared_ptr<CaptureSink> CaptureSink::ForPath(const std::string& host_path) {
  // Never destroyed: the header is always whole, and a process that forks and exits must not
  // join a mixer thread its child does not have.
  static auto* registry_mutex = new std::mutex;
  static auto* registry = new std::map<std::string, std::shared_ptr<CaptureSink>>;
  std::lock_guard lock(*registry_mutex);
  auto& sink = (*registry)[host_path];
  // A sink whose file did not open is replaced, so a later call tries to open the path again.
  if (!sink || !sink->Ready()) sink = std::make_shared<CaptureSink>(host_path);
  return sink;
}

CaptureSink::CaptureSink(const std::string& host_path) {
  fd_ = open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  const auto header = CaptureHeader(0);
  // The file starts as a valid WAV with no samples, so it is playable even if nothing is ever
  // mixed.
  WriteAll(fd_, header.data(), header.size(), 0);
}

CaptureSink::~CaptureSink() {
  {
    std::lock_guard lock(mutex_);
    // Set under mutex_ so the mixer's wait predicate sees it.
    stopping_ = true;
  }
  wake_.notify_all();
  // The mixer is joined before the descriptor closes, so no frame is written to a closed file.
  if (mixer_.joinable()) mixer_.join();
  if (fd_ >= 0) close(fd_);
}

// The mixer runs only while some stream is open, so a process with no sound open has no
// thread of ours (a child forked then has nothing missing).
int CaptureSink::AddStream() {
  std::lock_guard lock(mutex_);
  streams_[next_stream_] = Stream{};
  // The first stream starts the mixer; ids count up from 1 and are not reused.
  if (!mixer_.joinable()) mixer_ = std::thread([this] { Run(); });
  return next_stream_++;
}

void CaptureSink::RemoveStream(int stream) {
  std::thread finished;
  {
    std::lock_guard lock(mutex_);
    auto found = streams_.find(stream);
    if (found == streams_.end()) return;
    // What the stream still holds is reported before it is erased, so no once block goes
    // unreported.
    ReportAll(found->second);
    streams_.erase(found);
    if (!streams_.empty()) return;
    stopping_ = true;
    // The thread is moved out and joined outside the lock: Run must take mutex_ again to leave its
    // wait, so joining while holding it would never return.
    finished = std::move(mixer_);
  }
  wake_.notify_all();
  if (finished.joinable()) finished.join();
  std::lock_guard lock(mutex_);
  // Cleared so a mixer started by a later AddStream runs.
  stopping_ = false;
}

void CaptureSink::Queue(int stream, std::vector<int16_t> samples, int64_t tag, Repeat repeat) {
  {
    std::lock_guard lock(mutex_);
    auto found = streams_.find(stream);
    if (found == streams_.end()) return;
    Stream& s = found->second;
    // An empty block is still reported, in its turn; an empty loop would never end.
    if (samples.empty() && repeat == Repeat::kLoop) return;
    s.blocks.push_back(Block{std::move(samples), 0, tag, repeat});
  }
  wake_.notify_all();
}

void CaptureSink::Reset(int stream) {
  std::lock_guard lock(mutex_);
  auto found = streams_.find(stream);
  // Loop blocks are dropped silently; once blocks and finished ones are reported.
  if (found != streams_.end()) ReportAll(found->second);
}

CaptureSink::Clock::time_point CaptureSink::SoundEndsAt() {
  std::lock_guard lock(mutex_);
  // Read under mutex_ because the mixer thread writes it after each frame.
  return sound_end_;
}

void CaptureSink::ReportAll(Stream& stream) {
  // Called with mutex_ held.
  for (int64_t tag : stream.played) ReportBlockDone(tag);
  for (const Block& block : stream.blocks) {
    if (block.repeat == Repeat::kOnce) ReportBlockDone(block.tag);
  }
  stream.played.clear();
  stream.blocks.clear();
}

bool CaptureSink::AnySound() const {
  return std::any_of(streams_.begin(), streams_.end(),
                     [](const auto& entry) { return !entry.second.blocks.empty(); });
}

// Takes up to one frame of samples from the stream into the mix; blocks that run out are
// kept as played until their last frame has sounded.
void CaptureSink::Pull(Stream& stream, std::vector<int32_t>& mix, size_t& longest) {
  size_t filled = 0;
  // Values add into int32 so many streams can sum past 16 bits before Append clamps them.
  while (filled < mix.size() && !stream.blocks.empty()) {
    Block& block = stream.blocks.front();
    const size_t take = std::min(mix.size() - filled, block.samples.size() - block.offset);
    for (size_t i = 0; i < take; ++i) mix[filled + i] += block.samples[block.offset + i];
    filled += take;
    block.offset += take;
    if (block.offset < block.samples.size()) continue;
    // A loop block shorter than the frame repeats inside the same frame.
    if (block.repeat == Repeat::kLoop) {
      block.offset = 0;
      continue;
    }
    stream.played.push_back(block.tag);
    stream.blocks.pop_front();
  }
  // The frame is as long as its longest stream: with 40 samples left in one stream and 110 in
  // another, the frame is 110, and the first stream is silent after 40.
  longest = std::max(longest, filled);
}

size_t CaptureSink::MixFrame(std::vector<int32_t>& mix) {
  // Pull adds into mix, so it must start from zero each frame.
  std::fill(mix.begin(), mix.end(), 0);
  size_t longest = 0;
  for (auto& [id, stream] : streams_) Pull(stream, mix, longest);
  return longest;
}

void CaptureSink::Append(const std::vector<int32_t>& mix, size_t count) {
  std::array<uint8_t, 2 * kFrameSamples> bytes{};
  for (size_t i = 0; i < count; ++i) {
    // Out-of-range sums saturate: 40000 becomes 32767, and -1 is written as 0xFF 0xFF.
    const auto value = static_cast<uint16_t>(std::clamp(mix[i], -32768, 32767));
    bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  // Samples go after the 44-byte header; a failed write leaves data_bytes_ as it was, so the next
  // frame writes to the same place.
  if (!WriteAll(fd_, bytes.data(), 2 * count, static_cast<off_t>(44 + data_bytes_))) return;
  data_bytes_ += 2 * count;
  const auto header = CaptureHeader(static_cast<uint32_t>(data_bytes_));
  // Only the RIFF size at offset 4 and the data size at offset 40 change; after one full frame
  // they are 256 and 220.
  WriteAll(fd_, &header[4], 4, 4);
  WriteAll(fd_, &header[40], 4, 40);
}

void CaptureSink::ReportPlayed() {
  for (auto& [id, stream] : streams_) {
    for (int64_t tag : stream.played) ReportBlockDone(tag);
    stream.played.clear();
  }
}

void CaptureSink::Run() {
  std::vector<int32_t> mix(kFrameSamples);
  // The mixer holds mutex_ all the time except while waiting.
  std::unique_lock lock(mutex_);
  Clock::time_point clock = Clock::now();
  while (!stopping_) {
    if (!AnySound()) {
      // Blocks finished in the last frame have sounded once the mix runs dry.
      ReportPlayed();
      wake_.wait(lock, [this] { return stopping_ || AnySound(); });
      clock = Clock::now();  // idle time is not kept
      continue;
    }
    const size_t count = MixFrame(mix);
    Append(mix, count);
    // Pacing is against an absolute clock, so work time does not add drift; a full frame advances
    // it 110 * 1 000 000 / 22050 = 4988 µs.
    clock += std::chrono::microseconds(count * 1'000'000 / CaptureConverter::kRate);
    sound_end_ = clock;
    // Only stopping_ ends the wait early; a Queue notify does not shorten a frame.
    wake_.wait_until(lock, clock, [this] { return stopping_; });
    // Blocks that ran out in this frame are reported only after the frame's time has passed.
    ReportPlayed();
  }
  ReportPlayed();
}

}  // namespace platform
