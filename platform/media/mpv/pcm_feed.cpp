// The PCM feed's pipe and thread.
#include "platform/media/mpv/pcm_feed.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "platform/program_events.hpp"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// The done reports of media blocks carry this tag; the wave output counts only its own.
constexpr int64_t kMediaBlockTag = int64_t{1} << 40;
// How far ahead of the real-time clock the feed queues sound.
constexpr auto kLead = std::chrono::milliseconds(60);
// The pipe holds about 90 ms of sound: a pause or a stop leaves little behind.
constexpr int kPipeBytes = 4096;
constexpr size_t kReadBytes = 2048;

enum Request : int { kFlush = 1, kMute = 2, kUnmute = 4, kStop = 8 };

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/oraven-media-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

Clock::duration SoundLength(size_t bytes) {
  return std::chrono::microseconds(static_cast<int64_t>(bytes / 2) * 1'000'000 / PcmFeed::kRate);
}

}  // namespace

std::unique_ptr<PcmFeed> PcmFeed::Start(const std::string& capture_path) {
  const std::string folder = TempFolder();
  if (folder.empty()) return nullptr;
  const std::string pipe_path = folder + "/pcm";
  // Read and write: mpv's open never waits for a reader, and the feed never sees an end.
  int pipe_fd = -1;
  if (mkfifo(pipe_path.c_str(), 0600) == 0) pipe_fd = open(pipe_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (pipe_fd < 0 || wake_fd < 0) {
    if (pipe_fd >= 0) close(pipe_fd);
    if (wake_fd >= 0) close(wake_fd);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return nullptr;
  }
  fcntl(pipe_fd, F_SETPIPE_SZ, kPipeBytes);
  auto device = CreateCaptureAudioDevice(capture_path);
  if (device->Open(PcmFormat{kRate, 16, 1}, -1) != kAudioOk) device.reset();
  return std::make_unique<PcmFeed>(std::move(device), folder, pipe_path, pipe_fd, wake_fd);
}

PcmFeed::PcmFeed(std::unique_ptr<AudioDevice> device, std::string folder, std::string pipe_path,
                 int pipe_fd, int wake_fd)
    : device_(std::move(device)),
      folder_(std::move(folder)),
      pipe_path_(std::move(pipe_path)),
      pipe_fd_(pipe_fd),
      wake_fd_(wake_fd) {
  thread_ = std::thread([this] { Run(); });
}

PcmFeed::~PcmFeed() {
  Request(kStop);
  if (thread_.joinable()) thread_.join();
  if (device_) device_->Close();
  close(pipe_fd_);
  close(wake_fd_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

// The writing core leaves gaps of at most a pipe's worth between its writes.
bool PcmFeed::Sounding() const {
  const auto until = Clock::time_point(Clock::duration(heard_until_.load()));
  return !muted_ && Clock::now() < until + std::chrono::milliseconds(150);
}

void PcmFeed::SetGain(double gain) { gain_ = std::clamp(gain, 0.0, 1.0); }

// 16-bit little-endian samples times the gain.
void PcmFeed::Scale(std::span<uint8_t> bytes) const {
  const double gain = gain_;
  if (gain >= 1.0) return;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
    const auto scaled = static_cast<uint16_t>(static_cast<int16_t>(std::lround(sample * gain)));
    bytes[i] = static_cast<uint8_t>(scaled & 0xFF);
    bytes[i + 1] = static_cast<uint8_t>(scaled >> 8);
  }
}

void PcmFeed::SetMuted(bool muted) { Request(muted ? kMute : kUnmute); }
void PcmFeed::Flush() { Request(kFlush); }

// Hands the request to the thread and waits (at most a second) until it has been served.
void PcmFeed::Request(int what) {
  std::unique_lock lock(mutex_);
  requests_ |= what;
  const uint64_t ticket = ++asked_;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  served_.wait_for(lock, std::chrono::seconds(1), [&] { return done_ >= ticket; });
}

void PcmFeed::DrainPipe() {
  std::vector<uint8_t> scrap(kPipeBytes);
  while (read(pipe_fd_, scrap.data(), scrap.size()) > 0) {
  }
}

void PcmFeed::Serve(int what) {
  if (what & kMute) muted_ = true;
  if (what & kUnmute) {
    muted_ = false;
    starting_ = true;
  }
  if ((what & (kFlush | kMute | kStop)) != 0) {
    if (device_) device_->Reset();
    DrainPipe();
  }
}

void PcmFeed::Run() {
  std::vector<uint8_t> buffer(kReadBytes);
  size_t held = 0;  // bytes of a sample split between two reads
  Clock::time_point fed_until = Clock::now();
  for (;;) {
    const Clock::time_point now = Clock::now();
    // Muted, the pipe is emptied as fast as mpv fills it, so mpv never waits on it.
    const bool ahead = !muted_ && fed_until - now > kLead;
    const int timeout = ahead ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     fed_until - now - kLead)
                                                     .count()) + 1
                              : -1;
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {pipe_fd_, static_cast<short>(ahead ? 0 : POLLIN), 0}};
    if (poll(fds, 2, timeout) < 0) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
      std::unique_lock lock(mutex_);
      const int what = std::exchange(requests_, 0);
      Serve(what);
      held = 0;
      fed_until = Clock::now();
      done_ = asked_;
      served_.notify_all();
      if (what & kStop) return;
      continue;
    }
    if (ahead || !(fds[1].revents & POLLIN)) continue;
    const ssize_t n = read(pipe_fd_, buffer.data() + held, buffer.size() - held);
    if (n <= 0) continue;
    const size_t have = held + static_cast<size_t>(n);
    const size_t whole = have & ~size_t{1};
    if (!muted_ && device_) {
      Scale(std::span<uint8_t>(buffer.data(), whole));
      device_->Queue(std::span<const uint8_t>(buffer.data(), whole), kMediaBlockTag, Repeat::kOnce);
      fed_until = std::max(fed_until, now) + SoundLength(whole);
      heard_until_ = fed_until.time_since_epoch().count();
      if (std::exchange(starting_, false)) NoteProgramEvent(EventSource::kMedia, kSoundStarted);
    }
    held = have - whole;
    if (held != 0) buffer[0] = buffer[whole];
  }
}

}  // namespace platform
