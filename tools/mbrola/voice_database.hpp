// The diphone voice database ("br4") of libmbrola: its file format, the loader that checks
// every field before trusting it, and the writer voicegen uses.
//
// Layout (little-endian): the header, the diphone records, the samples (int16, mono; each
// diphone with `margin` samples of its recording before and after it, which grains that
// reach past its ends read), the
// pitch marks (uint32 each: the position inside its diphone, bit 31 set where the mark
// stands on a glottal pulse, clear on the evenly spaced marks of unvoiced stretches) and the
// description text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mbrola {

inline constexpr char kMagic[8] = {'B', 'R', 'V', 'O', 'I', 'C', 'E', '1'};
inline constexpr uint32_t kVoicedMark = 0x80000000u;
inline constexpr size_t kNameBytes = 4;  // phoneme names of up to 3 characters, NUL padded

struct Diphone {
  std::string left, right;  // the two phonemes
  uint32_t first_sample = 0;
  uint32_t length = 0;    // samples
  uint32_t boundary = 0;  // where `right` begins, in samples from the diphone's start
  uint32_t first_mark = 0;
  uint32_t mark_count = 0;
};

struct VoiceDatabase {
  uint32_t sample_rate = 16000;
  uint32_t natural_pitch = 120;  // Hz: the voice's own level, used where no pitch is given
  uint32_t margin = 0;           // samples readable before and after every diphone
  std::string description;
  std::vector<Diphone> diphones;  // sorted by (left, right), byte order
  std::vector<int16_t> samples;
  std::vector<uint32_t> marks;

  // The diphone left-right, or null.
  const Diphone* Find(const std::string& left, const std::string& right) const;
  // Any diphone whose left (or right) phoneme is `name`, or null.
  const Diphone* AnyWithLeft(const std::string& name) const;
  const Diphone* AnyWithRight(const std::string& name) const;
  bool HasPhoneme(const std::string& name) const;
};

// Reads and checks a database file. False with a message in `error` when the file is missing,
// unreadable, truncated or inconsistent (offsets outside the data, unsorted marks, ...).
bool LoadVoiceDatabase(const std::string& path, VoiceDatabase& database, std::string& error);
// The same checks on a file's bytes; `name` only goes into the message.
bool ParseVoiceDatabase(std::string_view file, const std::string& name, VoiceDatabase& database,
                        std::string& error);
// Sorts the diphones and writes the file. False when it cannot be written.
bool WriteVoiceDatabase(const std::string& path, VoiceDatabase database);

}  // namespace mbrola
