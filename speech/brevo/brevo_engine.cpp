// Start, close and one utterance of the Portuguese engine.
#include "speech/brevo/brevo_engine.hpp"

#include <algorithm>
#include <cstring>

#include "platform/audio/wave_file.hpp"
#include "platform/files/path_mapper.hpp"
#include "speech/brevo/brevo_text.hpp"
#include "speech/speech_host.hpp"

namespace speech::brevo {
namespace {

constexpr std::string_view kLibraryName = "libmbrola.so";
// Size of the read buffer, and the cap on each count that read_MBR reports.
constexpr int kReadSamples = 64000;
constexpr size_t kPlayBytes = 64000;  // gathered before each hand-over to the device
// In bytes: Finish pads a shorter tail with zeros up to this.
constexpr size_t kShortestPlay = 256;
constexpr int kSpeakNoError = -63;
// Silence after the last sound of an utterance: enough to part two lines of a menu.
constexpr int kTrailingPauseMs = 100;

// Tries the candidates in order and keeps the first that opens. Returns null when none opens.
std::unique_ptr<platform::SharedLibrary> OpenFirstLibrary() {
  for (const std::string& path : MbrolaLibraryCandidates()) {
    auto library = platform::OpenSharedLibrary(path);
    if (library) return std::move(library.value());
  }
  return nullptr;
}

// The engine's open_library hook, when set, replaces the search. A library that opens but lacks a
// symbol is released when this returns, and mbr is cleared so that no partly bound pointers
// remain.
bool LoadLibrary(BrevoEngine& engine) {
  auto library = engine.open_library ? engine.open_library() : OpenFirstLibrary();
  engine.found_library = library && BindMbrola(*library, engine.mbr);
  if (!engine.found_library) {
    engine.mbr = {};
    return false;
  }
  engine.library = std::move(library);
  return true;
}

void UnloadLibrary(BrevoEngine& engine) {
  engine.mbr = {};
  engine.library.reset();
}

// The path is copied because init_MBR takes a mutable char pointer. StartBrevo treats a negative
// result as failure.
int InitDatabase(BrevoEngine& engine) {
  std::string path = engine.database_path;
  return engine.mbr.init_MBR(path.data());
}

// After a refused line the library may be in any state: it is started afresh.
void ReloadLibrary(BrevoEngine& engine) {
  if (engine.mbr.close_MBR) engine.mbr.close_MBR();
  UnloadLibrary(engine);
  if (LoadLibrary(engine)) InitDatabase(engine);
}

void SetLastError(BrevoEngine& engine, std::string_view text) {
  // At most 255 characters are kept.
  engine.last_error = std::string(text.substr(0, 255));
}

std::string FileOrDefault(std::string_view name, std::string_view fallback) {
  // An empty name takes the default, and either one goes through MapPath.
  return platform::MapPath(name.empty() ? fallback : name);
}

// Loads in a fixed order and stops at the first failure, recording its message. Prosody and
// diphone failures share one message. Prosody also gets its unmapped name and the host's
// show_message.
bool LoadDataFiles(BrevoEngine& engine, std::string_view rules, std::string_view exceptions,
                   std::string_view abbreviations, std::string_view prosody,
                   std::string_view diphones) {
  if (!LoadPronunciationData(FileOrDefault(rules, "portug.nrl"),
                             FileOrDefault(exceptions, "portug.exc"), engine.pronunciation)) {
    SetLastError(engine, "Erro na base de dados de portugu\xEAs");
    return false;
  }
  if (!LoadAbbreviations(FileOrDefault(abbreviations, "portug.abr"), engine.abbreviations)) {
    SetLastError(engine, "Erro no arquivo de abreviaturas");
    return false;
  }
  const std::string_view prosody_name = prosody.empty() ? "portug.pro" : prosody;
  if (!LoadProsody(platform::MapPath(prosody_name), prosody_name, engine.prosody,
                   Host().show_message) ||
      !LoadDiphoneList(FileOrDefault(diphones, "portug.dfn"), engine.diphones)) {
    SetLastError(engine,
                 "Erro no arquivo de pros\xF3"
                 "dia");
    return false;
  }
  return true;
}

bool OpenOutputFile(BrevoEngine& engine) {
  auto file =
      platform::OpenStream(platform::MapPath(engine.output_file), platform::StreamMode::kReplace);
  if (!file) return false;
  engine.wav = std::move(*file);
  // The header gives a data length of 0 for now, and CloseBrevo rewrites it once the length is
  // known.
  const std::string header = WavHeader(0);
  if (std::fwrite(header.data(), 1, header.size(), engine.wav.get()) != header.size() ||
      std::fflush(engine.wav.get()) != 0) {
    SetLastError(engine,
                 "Arquivo de sa\xED"
                 "da n\xE3o pode ser criado");
    engine.wav.reset();
    return false;
  }
  engine.wav_open = true;
  return true;
}

// Runs before each load and at close, so earlier data never mixes with new data.
void DropData(BrevoEngine& engine) {
  FreePronunciationData(engine.pronunciation);
  engine.diphones = {};
}

// Samples on their way out of one utterance: gathered for the device, or written to the file.
class Delivery {
 public:
  explicit Delivery(BrevoEngine& engine) : engine_(engine) {}

  // In file mode, samples go straight to disk, and a short write marks the delivery failed.
  // Otherwise, if the new samples would bring the gathered bytes to kPlayBytes, what is gathered
  // plays first: 30000 samples held plus 2000 more make 64000 bytes, so the 30000 play and the
  // 2000 start the next batch.
  void Deliver(const short* samples, size_t count) {
    if (engine_.wav_open) {
      if (std::fwrite(samples, sizeof(short), count, engine_.wav.get()) != count) failed_ = true;
      return;
    }
    if ((gathered_.size() + count) * sizeof(short) >= kPlayBytes) PlayGathered();
    gathered_.insert(gathered_.end(), samples, samples + count);
  }

  void Finish() {
    if (engine_.wav_open || gathered_.empty()) return;
    // For example, 50 samples are 100 bytes, which is less than 256, so they are padded to 128
    // samples.
    if (gathered_.size() * sizeof(short) < kShortestPlay) {
      gathered_.resize(kShortestPlay / sizeof(short), 0);
    }
    PlayGathered();
  }

  bool failed() const { return failed_; }

 private:
  void PlayGathered() {
    // With no device, gathered samples are dropped.
    if (!gathered_.empty() && engine_.device) {
      engine_.device->Play(gathered_.data(), gathered_.size(), kMbrolaRate);
    }
    gathered_.clear();
  }

  BrevoEngine& engine_;
  std::vector<int16_t> gathered_;
  bool failed_ = false;
};

}  // namespace

// The order matters, because BindMbrola copies entries 0 to 6 by index into the matching fields.
// All 23 entries must resolve.
const char* const kMbrolaFunctionNames[23] = {
    "init_MBR",       "write_MBR",           "flush_MBR",          "read_MBR",
    "close_MBR",      "reset_MBR",           "setNoError_MBR",     "init_rename_MBR",
    "readtype_MBR",   "lastError_MBR",       "lastErrorStr_MBR",   "getNoError_MBR",
    "setFreq_MBR",    "getFreq_MBR",         "setVolumeRatio_MBR", "getVolumeRatio_MBR",
    "getVersion_MBR", "getDatabaseInfo_MBR", "setParser_MBR",      "init_Phone",
    "reset_Phone",    "close_Phone",         "appendf0_Phone"};

// Fails at the first missing symbol. Nothing is copied into api until every lookup has succeeded.
bool BindMbrola(platform::SharedLibrary& library, MbrolaApi& api) {
  void* found[23];
  for (size_t i = 0; i < 23; ++i) {
    found[i] = library.Symbol(kMbrolaFunctionNames[i]);
    if (!found[i]) return false;
  }
  // Function pointers from dlsym's object pointers, as POSIX allows.
  std::memcpy(&api.init_MBR, &found[0], sizeof(void*));
  std::memcpy(&api.write_MBR, &found[1], sizeof(void*));
  std::memcpy(&api.flush_MBR, &found[2], sizeof(void*));
  std::memcpy(&api.read_MBR, &found[3], sizeof(void*));
  std::memcpy(&api.close_MBR, &found[4], sizeof(void*));
  std::memcpy(&api.reset_MBR, &found[5], sizeof(void*));
  std::memcpy(&api.setNoError_MBR, &found[6], sizeof(void*));
  return true;
}

std::vector<std::string> MbrolaLibraryCandidates() {
  // The program folder comes first, then c:\telmar, then c:\telmar\brevotts.
  return {platform::ProgramFolderHost() + "/" + std::string(kLibraryName),
          platform::MapPath("c:\\telmar\\" + std::string(kLibraryName)),
          platform::MapPath("c:\\telmar\\brevotts\\" + std::string(kLibraryName))};
}

std::string WavHeader(uint32_t data_bytes) {
  const auto header = platform::WaveHeader(platform::MonoPcm(kMbrolaRate, 16), data_bytes);
  return std::string(header.begin(), header.end());
}

// The steps run in order: library, database path from the registry key of database_name (else the
// built-in br4 path), init, data files, output. A failed init unloads the library, but a failed
// data file leaves it loaded for the caller to close. An empty output_file means device playback.
bool StartBrevo(BrevoEngine& engine, std::string_view database_name, std::string_view rules,
                std::string_view exceptions, std::string_view abbreviations,
                std::string_view prosody, std::string_view diphones) {
  if (!LoadLibrary(engine)) return false;
  const std::string key = "SOFTWARE\\TCTS\\Mbrola\\databases\\" + std::string(database_name) + "\\";
  const auto registered =
      Host().read_registry ? Host().read_registry("HKEY_LOCAL_MACHINE", key) : std::nullopt;
  engine.database_path = platform::MapPath(registered ? *registered : "c:\\telmar\\brevotts\\br4");
  if (InitDatabase(engine) < 0) {
    UnloadLibrary(engine);
    return false;
  }
  DropData(engine);
  if (!LoadDataFiles(engine, rules, exceptions, abbreviations, prosody, diphones)) return false;
  if (engine.output_file.empty()) {
    engine.mbr.setNoError_MBR(0);
    return true;
  }
  return OpenOutputFile(engine);
}

// wav_open is cleared first. The rewritten header announces the file size minus kWaveHeaderSize,
// which is never below 0, so a failing ftell gives a length of 0.
void CloseBrevo(BrevoEngine& engine) {
  if (engine.wav_open) {
    engine.wav_open = false;
    // The data length is known only now: the header is written again.
    std::FILE* file = engine.wav.get();
    if (std::fseek(file, 0, SEEK_END) == 0) {
      const auto size = static_cast<int64_t>(std::ftell(file));
      const std::string header = WavHeader(
          static_cast<uint32_t>(std::max<int64_t>(0, size - int64_t{platform::kWaveHeaderSize})));
      std::rewind(file);
      std::fwrite(header.data(), 1, header.size(), file);
    }
    (void)platform::CloseStream(std::move(engine.wav));  // the engine is closing either way
  }
  DropData(engine);
  if (engine.mbr.close_MBR) engine.mbr.close_MBR();
  UnloadLibrary(engine);
}

// Text passes through normalising, tokenising, prosody codes, phonetising and line building. The
// final silence is then capped at kTrailingPauseMs.
std::vector<std::string> PhonemeLinesOf(const BrevoEngine& engine, std::string_view text) {
  const std::string normalised = NormaliseText(text, engine.abbreviations, engine.reading);
  const auto tokens = Tokenise(normalised, engine.prosody);
  const auto words = AssignProsodyCodes(tokens, engine.prosody);
  const auto phonemes = PhonetiseWords(engine.pronunciation, words);
  auto lines = BuildPhonemeLines(phonemes, engine.prosody, engine.diphones, engine.factors);
  CapTrailingPause(lines, kTrailingPauseMs);
  return lines;
}

// Blank text counts as spoken without touching the library. plain_playback is switched on around
// the loop and off after it.
bool SpeakUtterance(BrevoEngine& engine, std::string_view text) {
  if (Trim(text).empty()) return true;
  if (!engine.library) return false;
  const std::vector<std::string> lines = PhonemeLinesOf(engine, text);
  if (Host().plain_playback) Host().plain_playback(true);
  engine.mbr.reset_MBR();
  engine.mbr.setNoError_MBR(kSpeakNoError);
  Delivery delivery(engine);
  bool failed = false;
  std::vector<short> buffer(kReadSamples);
  for (size_t i = 0; i < lines.size() && engine.library; ++i) {
    // A waiting key has already silenced the device: the rest would only be dropped.
    if (!engine.wav_open && Host().stop_requested && Host().stop_requested()) break;
    const bool last = i + 1 == lines.size();
    // Empty lines are skipped, except the last one, which still has to reach write and flush.
    if (lines[i].empty() && !last) continue;
    std::string line = lines[i] + "\r\n";
    // A refused line reloads the library and marks the utterance failed. The following lines are
    // still tried while a library is loaded.
    if (engine.mbr.write_MBR(line.data()) < 0) {
      ReloadLibrary(engine);
      failed = true;
      if (!engine.library) break;
    }
    if (last) engine.mbr.flush_MBR();
    // Drains every sample the library has ready after each line.
    for (int got = engine.mbr.read_MBR(buffer.data(), kReadSamples); got > 0;
         got = engine.mbr.read_MBR(buffer.data(), kReadSamples)) {
      delivery.Deliver(buffer.data(), static_cast<size_t>(std::min(got, kReadSamples)));
    }
  }
  delivery.Finish();
  if (Host().plain_playback) Host().plain_playback(false);
  return !failed && !delivery.failed();
}

}  // namespace speech::brevo
