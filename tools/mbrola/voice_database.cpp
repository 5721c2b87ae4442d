// The diphone voice database of libmbrola: loading with full checks, and writing.
#include "tools/mbrola/voice_database.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mbrola {
namespace {

// ParseVoiceDatabase rejects any file whose version field is not exactly this value.
constexpr uint32_t kFormatVersion = 2;
// The header is the 8 magic bytes followed by eight u32 fields: version, sample rate, natural
// pitch, diphone count, sample count, mark count, text length and margin, in the order the parser
// reads them and the writer emits them.
constexpr size_t kHeaderBytes = 8 + 4 * 8;
// Each record holds two NUL-padded name fields, then first_sample, length, boundary, first_mark
// and mark_count; with kNameBytes at 4 a record is 28 bytes.
constexpr size_t kRecordBytes = 2 * kNameBytes + 4 * 5;
constexpr uint32_t kMaxCount = 1u << 28;  // far above any real voice; bounds allocations

// Little-endian whatever the host's byte order, matching PutU32.
uint32_t GetU32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void PutU32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(char((v >> (8 * k)) & 0xFF));
}

void PutName(std::string& out, const std::string& name) {
  // The name is cut to kNameBytes - 1 characters so each field keeps at least one NUL; "abcd" is
  // written as "abc\0".
  std::string field = name.substr(0, kNameBytes - 1);
  field.resize(kNameBytes, '\0');
  out += field;
}

bool ValidName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '@';
  });
}

// Byte-order comparison on left, then right; Find and AnyWithLeft depend on the vector being
// sorted this way, which the parser demands and the writer establishes.
bool Less(const Diphone& a, const Diphone& b) {
  return a.left != b.left ? a.left < b.left : a.right < b.right;
}

// Checks one record against the sizes of the sample and mark areas.
bool RecordFits(const Diphone& d, size_t samples, size_t marks, uint32_t margin) {
  // A grain may read margin samples on either side, so [first_sample - margin, first_sample +
  // length + margin) must lie inside the samples. With margin 400, first_sample 400 and length
  // 1000, at least 1800 samples are needed. The sums use 64 bits so they cannot wrap.
  return ValidName(d.left) && ValidName(d.right) && d.length > 0 && d.boundary <= d.length &&
         d.first_sample >= margin && uint64_t(d.first_sample) + d.length + margin <= samples &&
         uint64_t(d.first_mark) + d.mark_count <= marks;
}

bool MarksFit(const VoiceDatabase& db, const Diphone& d) {
  uint32_t previous = 0;
  for (uint32_t k = 0; k < d.mark_count; ++k) {
    // Bit 31 is dropped before the check, so voiced and unvoiced marks are held to the same rule:
    // strictly increasing and below length. The first mark may be 0, since the ordering test skips
    // k == 0.
    const uint32_t at = db.marks[d.first_mark + k] & ~kVoicedMark;
    if (at >= d.length || (k > 0 && at <= previous)) return false;
    previous = at;
  }
  return true;
}

}  // namespace

const Diphone* VoiceDatabase::Find(const std::string& left, const std::string& right) const {
  Diphone key;
  key.left = left;
  key.right = right;
  const auto at = std::lower_bound(diphones.begin(), diphones.end(), key, Less);
  return at != diphones.end() && at->left == left && at->right == right ? &*at : nullptr;
}

const Diphone* VoiceDatabase::AnyWithLeft(const std::string& name) const {
  Diphone key;
  key.left = name;
  // The key's right name is empty, and an empty string sorts before any other, so lower_bound
  // lands on the first diphone whose left is `name`.
  const auto at = std::lower_bound(diphones.begin(), diphones.end(), key, Less);
  return at != diphones.end() && at->left == name ? &*at : nullptr;
}

const Diphone* VoiceDatabase::AnyWithRight(const std::string& name) const {
  // Sorting by left does not group equal rights, so this lookup is a linear scan.
  for (const Diphone& d : diphones)
    if (d.right == name) return &d;
  return nullptr;
}

bool VoiceDatabase::HasPhoneme(const std::string& name) const {
  return AnyWithLeft(name) || AnyWithRight(name);
}

bool LoadVoiceDatabase(const std::string& path, VoiceDatabase& db, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Base de dados n\xE3o encontrada: " + path;
    return false;
  }
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ParseVoiceDatabase(file, path, db, error);
}

bool ParseVoiceDatabase(std::string_view file, const std::string& name, VoiceDatabase& db,
                        std::string& error) {
  // The message is set before any check, so every early false carries it; it is cleared only on
  // success.
  error = "Base de dados danificada: " + name;
  if (file.size() < kHeaderBytes || std::memcmp(file.data(), kMagic, 8) != 0) return false;
  const char* h = file.data() + 8;
  if (GetU32(h) != kFormatVersion) return false;
  VoiceDatabase loaded;
  loaded.sample_rate = GetU32(h + 4);
  loaded.natural_pitch = GetU32(h + 8);
  const uint32_t diphones = GetU32(h + 12), samples = GetU32(h + 16), marks = GetU32(h + 20),
                 text = GetU32(h + 24);
  loaded.margin = GetU32(h + 28);
  if (loaded.sample_rate < 4000 || loaded.sample_rate > 96000 || loaded.natural_pitch < 40 ||
      loaded.natural_pitch > 600 || diphones == 0 || diphones > kMaxCount || samples > kMaxCount ||
      marks > kMaxCount || text > kMaxCount || loaded.margin > loaded.sample_rate)
    return false;
  const uint64_t expected = kHeaderBytes + uint64_t(diphones) * kRecordBytes +
                            uint64_t(samples) * 2 + uint64_t(marks) * 4 + text;
  // The size must match exactly, so both truncated files and files with trailing bytes are
  // rejected.
  if (file.size() != expected) return false;
  const char* p = file.data() + kHeaderBytes;
  for (uint32_t k = 0; k < diphones; ++k, p += kRecordBytes) {
    Diphone d;
    d.left = std::string(p, strnlen(p, kNameBytes));
    d.right = std::string(p + kNameBytes, strnlen(p + kNameBytes, kNameBytes));
    const char* f = p + 2 * kNameBytes;
    d.first_sample = GetU32(f), d.length = GetU32(f + 4), d.boundary = GetU32(f + 8);
    d.first_mark = GetU32(f + 12), d.mark_count = GetU32(f + 16);
    if (!RecordFits(d, samples, marks, loaded.margin)) return false;
    // Strictly increasing order also rejects a duplicate pair.
    if (!loaded.diphones.empty() && !Less(loaded.diphones.back(), d)) return false;
    loaded.diphones.push_back(d);
  }
  loaded.samples.resize(samples);
  for (uint32_t k = 0; k < samples; ++k, p += 2)
    loaded.samples[k] = int16_t(uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8));
  loaded.marks.resize(marks);
  for (uint32_t k = 0; k < marks; ++k, p += 4) loaded.marks[k] = GetU32(p);
  loaded.description.assign(p, text);
  // Run last because MarksFit reads loaded.marks; RecordFits has already kept first_mark +
  // mark_count within the mark count.
  for (const Diphone& d : loaded.diphones)
    if (!MarksFit(loaded, d)) return false;
  // db is replaced only on success; on any failure the caller's database is left as it was.
  db = std::move(loaded);
  error.clear();
  return true;
}

bool WriteVoiceDatabase(const std::string& path, VoiceDatabase db) {
  // The copy is sorted; each record carries its own sample and mark offsets, so reordering the
  // records does not move the data areas.
  std::sort(db.diphones.begin(), db.diphones.end(), Less);
  std::string out(kMagic, 8);
  for (uint32_t v : {kFormatVersion, db.sample_rate, db.natural_pitch, uint32_t(db.diphones.size()),
                     uint32_t(db.samples.size()), uint32_t(db.marks.size()),
                     uint32_t(db.description.size()), db.margin})
    PutU32(out, v);
  for (const Diphone& d : db.diphones) {
    PutName(out, d.left);
    PutName(out, d.right);
    for (uint32_t v : {d.first_sample, d.length, d.boundary, d.first_mark, d.mark_count})
      PutU32(out, v);
  }
  for (int16_t s : db.samples) {
    out.push_back(char(uint16_t(s) & 0xFF));
    out.push_back(char(uint16_t(s) >> 8));
  }
  for (uint32_t m : db.marks) PutU32(out, m);
  out += db.description;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), std::streamsize(out.size()));
  // The result reflects stream failure on open, write or flush; the fields are not checked here
  // the way the parser checks them.
  return bool(file.flush());
}

}  // namespace mbrola
