// The Portuguese engine's state and lifecycle: the synthesis library loaded by name and its 23
// functions bound, the voice database opened, the five data files loaded, the optional WAV
// file, and SpeakUtterance, which runs the whole chain for one text and hands the samples to
// the sound device or the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_stream.hpp"
#include "platform/library/shared_library.hpp"
#include "speech/brevo/pronunciation.hpp"
#include "speech/brevo/prosody.hpp"
#include "speech/brevo/text_normaliser.hpp"
#include "speech/sample_sink.hpp"

namespace speech::brevo {

constexpr int kMbrolaRate = 16000;

// The functions of the synthesis library the engine calls; the other sixteen of its interface
// are only required to be there.
struct MbrolaApi {
  int (*init_MBR)(char* database) = nullptr;
  int (*write_MBR)(char* line) = nullptr;
  int (*flush_MBR)() = nullptr;
  int (*read_MBR)(short* buffer, int count) = nullptr;
  void (*close_MBR)() = nullptr;
  int (*reset_MBR)() = nullptr;
  void (*setNoError_MBR)(int flag) = nullptr;
};

// The 23 names, in the interface's order; the first seven are those of MbrolaApi.
extern const char* const kMbrolaFunctionNames[23];
// Binds `api` from `library`; false when any of the 23 is missing.
bool BindMbrola(platform::SharedLibrary& library, MbrolaApi& api);

// Host paths tried for the library: the program's folder, c:\telmar\, c:\telmar\brevotts\.
std::vector<std::string> MbrolaLibraryCandidates();

struct BrevoEngine {
  // Finds and loads the library (the candidates above, first that loads); tests put a fake.
  std::function<std::unique_ptr<platform::SharedLibrary>()> open_library;
  // Where samples go when no WAV file is the target (the speech host's device by default).
  SampleSink* device = nullptr;

  std::unique_ptr<platform::SharedLibrary> library;
  MbrolaApi mbr;
  std::string database_path;  // host path given to init_MBR
  std::string output_file;    // script path; empty for the sound device
  platform::Stream wav;
  bool wav_open = false;
  VoiceFactors factors;
  Reading reading = Reading::kSymbols;
  std::string last_error;      // Windows-1252, at most 255 characters
  bool found_library = false;  // the last start found a library with all its functions

  PronunciationData pronunciation;
  AbbreviationTable abbreviations;
  ProsodyTables prosody;
  DiphoneList diphones;
};

// The file names are script paths (Windows-1252); an empty one takes the default name.
bool StartBrevo(BrevoEngine& engine, std::string_view database_name, std::string_view rules,
                std::string_view exceptions, std::string_view abbreviations,
                std::string_view prosody, std::string_view diphones);
void CloseBrevo(BrevoEngine& engine);

// Synthesises `text` completely; false when the library failed on the way or the file could
// not be written.
bool SpeakUtterance(BrevoEngine& engine, std::string_view text);

// The chain from text to MBROLA phoneme lines, without the library.
std::vector<std::string> PhonemeLinesOf(const BrevoEngine& engine, std::string_view text);

// The 44-byte header of a 16 kHz, 16-bit mono WAV file with `data_bytes` of samples.
std::string WavHeader(uint32_t data_bytes);

}  // namespace speech::brevo
