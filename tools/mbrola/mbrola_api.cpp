// The C interface of libmbrola: the 23 functions the Brevo engine binds by name after
// loading the library. One voice at a time, used from one thread.
//
//   int   init_MBR(char* database)                  0, or negative when it cannot be opened
//   int   init_rename_MBR(char* database, char* rename, char* clone)
//                                                   rename: "from to ..." pairs of input and
//                                                   voice names; clone: "existing new ..."
//   void  close_MBR(void)
//   int   reset_MBR(void)                           0
//   int   write_MBR(char* lines)                    characters taken, negative on error
//   int   flush_MBR(void)                           0, negative on error
//   int   read_MBR(short* buffer, int count)        samples placed, negative on error
//   int   readtype_MBR(void* buffer, int count, int type)  type: 0 16-bit, 1 unsigned 8-bit,
//                                                   2 mu-law, 3 A-law
//   void  setNoError_MBR(int), int getNoError_MBR(void)
//   void  setFreq_MBR(int hertz), int getFreq_MBR(void)
//   void  setVolumeRatio_MBR(float), float getVolumeRatio_MBR(void)
//   int   lastError_MBR(void), lastErrorStr_MBR(char* buffer, int size)
//   int   getVersion_MBR(char* buffer, int size), getDatabaseInfo_MBR(char* buffer, int size,
//                                                   int line)
//   void  setParser_MBR(MbrParser*)                 phones pulled from the caller instead of
//                                                   lines; null restores the lines
//   void* init_Phone(char* name, float ms), void reset_Phone(void*), void close_Phone(void*),
//   void  appendf0_Phone(void* phone, float percent, float hertz)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mbrola/synthesizer.hpp"
#include "tools/mbrola/voice_database.hpp"

#define MBR_EXPORT extern "C" __attribute__((visibility("default")))

// A source of phones that replaces the phoneme lines: next_phone answers a phone made with
// init_Phone (which the library closes once said), or null when none is waiting; a phone
// named "#" flushes.
struct MbrParser {
  void* context;
  void* (*next_phone)(void* context);
};

namespace {

using mbrola::Synthesizer;

constexpr char kVersion[] = "1.0 (Oraven br4)";

struct Library {
  std::unique_ptr<mbrola::VoiceDatabase> voice;
  std::unique_ptr<Synthesizer> synthesizer;
  int no_error = 0;
  float volume = 1.0f;
  int error_code = 0;
  std::string error;
  MbrParser* parser = nullptr;
};

Library& State() {
  static Library library;
  return library;
}

int SetError(int code, std::string text) {
  State().error_code = code;
  State().error = std::move(text);
  return code;
}

int NotOpen() {
  return SetError(mbrola::kErrorNotInitialised, "Nenhuma base de dados aberta");
}

int FromSynthesizer() {
  const Synthesizer& s = *State().synthesizer;
  return SetError(s.error_code(), s.error());
}

int CopyText(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return int(n);
}

int Open(const char* path, const char* rename, const char* clone) {
  Library& lib = State();
  lib.synthesizer.reset();
  lib.voice.reset();
  if (!path) return SetError(mbrola::kErrorDatabase, "Base de dados sem nome");
  auto voice = std::make_unique<mbrola::VoiceDatabase>();
  std::string error;
  if (!mbrola::LoadVoiceDatabase(path, *voice, error))
    return SetError(mbrola::kErrorDatabase, error);
  // "from to" pairs rename input phonemes; "existing new" pairs clone voice phonemes.
  std::map<std::string, std::string> aliases;
  std::string a, b;
  for (std::istringstream pairs(rename ? rename : ""); pairs >> a >> b;) aliases[a] = b;
  for (std::istringstream pairs(clone ? clone : ""); pairs >> a >> b;) aliases[b] = a;
  lib.voice = std::move(voice);
  lib.synthesizer = std::make_unique<Synthesizer>(*lib.voice);
  lib.synthesizer->SetAliases(std::move(aliases));
  lib.synthesizer->SetNoError(lib.no_error);
  lib.synthesizer->SetVolume(lib.volume);
  SetError(0, "");
  return 0;
}

// Says the phones a parser has waiting.
bool PullPhones() {
  Library& lib = State();
  while (lib.parser && lib.parser->next_phone) {
    auto* phone = static_cast<mbrola::Phone*>(lib.parser->next_phone(lib.parser->context));
    if (!phone) return true;
    const std::unique_ptr<mbrola::Phone> owned(phone);
    const bool ok =
        owned->name == "#" ? lib.synthesizer->Flush() : lib.synthesizer->WritePhone(*owned);
    if (!ok) return false;
  }
  return true;
}

// G.711 mu-law on the 14-bit sample: sign, 3-bit segment, 4-bit step, all bits inverted.
uint8_t ToMuLaw(int16_t sample) {
  int s = sample >> 2;
  int mask = 0xFF;
  if (s < 0) s = -s, mask = 0x7F;
  s = std::min(s, 8159) + 33;
  int segment = 0;
  for (int v = s >> 6; v > 0; v >>= 1) ++segment;
  return uint8_t(((segment << 4) | ((s >> (segment + 1)) & 0x0F)) ^ mask);
}

uint8_t ToALaw(int16_t sample) {
  int s = sample >> 3;  // 13-bit
  const int sign = s >= 0 ? 0x80 : 0;
  if (s < 0) s = -s - 1;
  int exponent = 0;
  for (int v = s >> 5; v > 0 && exponent < 7; v >>= 1) ++exponent;
  const int mantissa = exponent == 0 ? (s >> 1) & 0x0F : (s >> exponent) & 0x0F;
  return uint8_t((sign | exponent << 4 | mantissa) ^ 0x55);
}

}  // namespace

MBR_EXPORT int init_MBR(char* database) {
  return Open(database, nullptr, nullptr);
}

MBR_EXPORT int init_rename_MBR(char* database, char* rename, char* clone) {
  return Open(database, rename, clone);
}

MBR_EXPORT void close_MBR(void) {
  State().synthesizer.reset();
  State().voice.reset();
}

MBR_EXPORT int reset_MBR(void) {
  if (State().synthesizer) State().synthesizer->Reset();
  SetError(0, "");
  return 0;
}

MBR_EXPORT int write_MBR(char* lines) {
  if (!State().synthesizer) return NotOpen();
  if (!lines) return SetError(mbrola::kErrorArgument, "Texto nulo");
  if (!State().synthesizer->Write(lines)) return FromSynthesizer();
  return int(std::strlen(lines));
}

MBR_EXPORT int flush_MBR(void) {
  if (!State().synthesizer) return NotOpen();
  if (!PullPhones() || !State().synthesizer->Flush()) return FromSynthesizer();
  return 0;
}

MBR_EXPORT int read_MBR(short* buffer, int count) {
  if (!State().synthesizer) return NotOpen();
  if (!buffer || count < 0) return SetError(mbrola::kErrorArgument, "Buffer inv\xE1lido");
  if (!PullPhones()) return FromSynthesizer();
  return int(State().synthesizer->Read(reinterpret_cast<int16_t*>(buffer), size_t(count)));
}

MBR_EXPORT int readtype_MBR(void* buffer, int count, int type) {
  if (type < 0 || type > 3) return SetError(mbrola::kErrorArgument, "Tipo de amostra inv\xE1lido");
  if (type == 0) return read_MBR(static_cast<short*>(buffer), count);
  if (!buffer || count < 0) return read_MBR(nullptr, count);
  std::vector<short> samples(static_cast<size_t>(count));
  const int n = read_MBR(samples.data(), count);
  auto* out = static_cast<uint8_t*>(buffer);
  for (int k = 0; k < n; ++k)
    out[k] = type == 1   ? uint8_t((samples[size_t(k)] >> 8) + 128)
             : type == 2 ? ToMuLaw(samples[size_t(k)])
                         : ToALaw(samples[size_t(k)]);
  return n;
}

MBR_EXPORT void setNoError_MBR(int no_error) {
  State().no_error = no_error;
  if (State().synthesizer) State().synthesizer->SetNoError(no_error);
}

MBR_EXPORT int getNoError_MBR(void) {
  return State().no_error;
}

MBR_EXPORT void setFreq_MBR(int hertz) {
  if (State().synthesizer && hertz >= 4000 && hertz <= 96000) State().synthesizer->SetRate(hertz);
}

MBR_EXPORT int getFreq_MBR(void) {
  return State().synthesizer ? State().synthesizer->rate() : 0;
}

MBR_EXPORT void setVolumeRatio_MBR(float ratio) {
  if (!std::isfinite(ratio) || ratio < 0) return;
  State().volume = ratio;
  if (State().synthesizer) State().synthesizer->SetVolume(ratio);
}

MBR_EXPORT float getVolumeRatio_MBR(void) {
  return State().volume;
}

MBR_EXPORT int lastError_MBR(void) {
  return State().error_code;
}

MBR_EXPORT int lastErrorStr_MBR(char* buffer, int size) {
  return CopyText(State().error, buffer, size);
}

MBR_EXPORT int getVersion_MBR(char* buffer, int size) {
  return CopyText(kVersion, buffer, size);
}

// The database's description, one line per index; 0 past the last line.
MBR_EXPORT int getDatabaseInfo_MBR(char* buffer, int size, int line) {
  if (!State().voice) return NotOpen();
  std::istringstream text(State().voice->description);
  std::string current;
  for (int k = 0; k <= line && std::getline(text, current); ++k)
    if (k == line) return CopyText(current, buffer, size);
  CopyText("", buffer, size);
  return 0;
}

MBR_EXPORT void setParser_MBR(MbrParser* parser) {
  State().parser = parser;
}

MBR_EXPORT void* init_Phone(char* name, float ms) {
  auto* phone = new mbrola::Phone;
  phone->name = name ? name : "_";
  phone->duration_ms = std::isfinite(ms) && ms > 0 ? ms : 0;
  return phone;
}

MBR_EXPORT void reset_Phone(void* phone) {
  if (phone) static_cast<mbrola::Phone*>(phone)->points.clear();
}

MBR_EXPORT void close_Phone(void* phone) {
  delete static_cast<mbrola::Phone*>(phone);
}

MBR_EXPORT void appendf0_Phone(void* phone, float percent, float hertz) {
  if (phone && std::isfinite(percent) && std::isfinite(hertz) && hertz > 0)
    static_cast<mbrola::Phone*>(phone)->points.emplace_back(percent, hertz);
}
