// libFuzzer target of libmbrola's inputs: the first byte picks the voice database loader
// (the rest is a database file) or the phoneme-line reader (the rest is lines, said with a
// small voice made here). Neither may read outside its data, loop, or fail a check; a loaded
// database answers lookups inside its own samples.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/mbrola/synthesizer.hpp"
#include "tools/mbrola/voice_database.hpp"

namespace {

// Two phonemes and a pause, every pair present, each diphone a 200 Hz tone.
const mbrola::VoiceDatabase& SmallVoice() {
  static const mbrola::VoiceDatabase voice = [] {
    mbrola::VoiceDatabase v;
    v.margin = 400;
    const char* names[] = {"_", "a", "s"};
    for (const char* left : names)
      for (const char* right : names) {
        mbrola::Diphone d{left, right, uint32_t(v.samples.size() + v.margin),
                          1600, 800,   uint32_t(v.marks.size()),
                          0};
        for (uint32_t k = 0; k < 1600 + 2 * v.margin; ++k)
          v.samples.push_back(int16_t(k % 80 < 40 ? 8000 : -8000));
        for (uint32_t at = 0; at < 1600; at += 80, ++d.mark_count)
          v.marks.push_back(at | (std::string(left) == "s" ? 0 : mbrola::kVoicedMark));
        v.diphones.push_back(d);
      }
    return v;
  }();
  return voice;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    mbrola::VoiceDatabase db;
    std::string error;
    if (!mbrola::ParseVoiceDatabase(rest, "fuzz", db, error)) {
      if (error.empty()) std::abort();  // a refusal always says why
      return 0;
    }
    for (const mbrola::Diphone& d : db.diphones)
      if (d.first_sample + d.length + db.margin > db.samples.size()) std::abort();
    return 0;
  }
  // Long durations are valid but slow; digit runs of five and more are left out.
  int digits = 0;
  for (char c : rest)
    if ((digits = (c >= '0' && c <= '9') ? digits + 1 : 0) >= 5) return 0;
  mbrola::Synthesizer synth(SmallVoice());
  synth.SetNoError(data[0] & 2);
  int16_t buffer[512];
  synth.Write(rest);
  synth.Flush();
  while (synth.Read(buffer, 512) > 0) {
  }
  return 0;
}
