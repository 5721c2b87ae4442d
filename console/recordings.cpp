// Recording names and folders, reading a recording's samples, and the built-in short sounds.
#include "console/recordings.hpp"

#include <array>
#include <iterator>
#include <random>

#include "console/console_parts.hpp"
#include "platform/audio/wave_file.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"

namespace console {
namespace {

// The rate of the built-in sounds and of every image WaveImage writes.
constexpr int kRecordedRate = 11025;
using platform::kWaveHeaderSize;

}  // namespace

RecordingFolders& Folders() {
  return ConsolePart<RecordingFolders>();
}

std::string WithBackslash(std::string_view folder) {
  std::string text(folder);
  // For example, "SONS" becomes "SONS\".
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

bool ScriptFileExists(std::string_view script_path) {
  return platform::IsRegularFile(platform::MapPath(script_path));
}

std::string CharacterRecording(uint8_t code) {
  // Code 65 looks for characters + "_65.wav". The "_unknown.wav" fallback is returned without
  // checking that it exists.
  std::string path = Folders().characters + "_" + std::to_string(code) + ".wav";
  return ScriptFileExists(path) ? path : Folders().characters + "_unknown.wav";
}

std::string NamedRecording(std::string_view name) {
  // A leading "_" chooses the letters folder: "_DEL" gives letters + "_DEL.wav". Any other name
  // uses the program folder.
  const std::string& folder =
      !name.empty() && name.front() == '_' ? Folders().letters : Folders().program;
  return folder + std::string(name) + ".wav";
}

std::string NumberWordFile(std::string_view recording) {
  return Folders().characters + std::string(recording) + ".wav";
}

std::optional<std::string> TouchToneFile(uint8_t character) {
  // "*" is filed under "X", so both '*' and 'X' give "dtmf_X.wav".
  if (character == '*') character = 'X';
  if ((character < '0' || character > '9') && character != '#' && character != 'X') {
    return std::nullopt;
  }
  return Folders().characters + "dtmf_" + static_cast<char>(character) + ".wav";
}

std::optional<std::vector<uint8_t>> RecordingSamples(std::string_view script_path) {
  const auto file = platform::ReadWholeFile(platform::MapPath(script_path));
  if (!file) return std::nullopt;
  // A file shorter than the header is readable but yields no samples. The header is skipped at its
  // fixed size, not parsed.
  if (file->size() < kWaveHeaderSize) return std::vector<uint8_t>{};
  return std::vector<uint8_t>(file->begin() + kWaveHeaderSize, file->end());
}

std::vector<uint8_t> WaveImage(const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> image;
  image.reserve(kWaveHeaderSize + samples.size());
  const auto size = static_cast<uint32_t>(samples.size());
  // The header records the sample count as its data length, cast to 32 bits.
  const auto header = platform::WaveHeader(platform::MonoPcm(kRecordedRate, 8), size);
  image.insert(image.end(), header.begin(), header.end());
  image.insert(image.end(), samples.begin(), samples.end());
  return image;
}

std::vector<uint8_t> ClickSound() {
  // 128 is silence for unsigned 8-bit samples, so only the first 64 samples sound.
  std::vector<uint8_t> samples(256, 128);
  // Seeded on every call, so each click differs.
  std::minstd_rand random(std::random_device{}());
  std::uniform_int_distribution<int> level(128, 187);
  for (int i = 0; i < 64; ++i) samples[i] = static_cast<uint8_t>(level(random));
  return samples;
}

std::vector<uint8_t> BuzzSound() {
  constexpr std::array<uint8_t, 8> kPattern = {128, 112, 96, 80, 64, 80, 96, 112};
  std::vector<uint8_t> samples(512);
  // The 8-sample pattern repeats 64 times. At 11 025 Hz that is about 1378 cycles a second.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = kPattern[i % kPattern.size()];
  samples.back() = 128;  // ends at the silence level, so the device does not click
  return samples;
}

}  // namespace console
