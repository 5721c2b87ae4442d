// The diphone database: the index of units (DIFONES2.IND, 15-byte records sorted by name)
// held in memory, and the sample file (DIFONES2.DIF) read unit by unit.
#include "speech/diphone/diphone_index.hpp"

#include <algorithm>
#include <iterator>

#include "platform/files/file_stream.hpp"

namespace speech::diphone {

// Layout is little-endian: byte 0 is the name length, bytes 1-8 the name zero-padded, bytes 9-10
// the count low byte first, and bytes 11-14 the offset. A longer name is cut, so "ABCDEFGHIJ" is
// written as length 8 and "ABCDEFGH".
std::string EncodeIndexRecord(const UnitEntry& entry) {
  std::string record(kIndexRecordSize, '\0');
  const size_t length = std::min<size_t>(entry.name.size(), 8);
  record[0] = static_cast<char>(length);
  std::copy_n(entry.name.begin(), length, record.begin() + 1);
  record[9] = static_cast<char>(entry.sample_count & 0xFF);
  record[10] = static_cast<char>(entry.sample_count >> 8);
  for (int k = 0; k < 4; ++k) record[11 + k] = static_cast<char>((entry.offset >> (8 * k)) & 0xFF);
  return record;
}

// Only whole records are decoded: 40 bytes give two entries, and the last 10 bytes are dropped. A
// length byte above 8 is clamped to 8.
std::vector<UnitEntry> DecodeIndex(std::span<const uint8_t> bytes) {
  std::vector<UnitEntry> entries;
  entries.reserve(bytes.size() / kIndexRecordSize);
  for (size_t at = 0; at + kIndexRecordSize <= bytes.size(); at += kIndexRecordSize) {
    const uint8_t* r = bytes.data() + at;
    UnitEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(r + 1), std::min<size_t>(r[0], 8));
    entry.sample_count = static_cast<uint16_t>(r[9] | (r[10] << 8));
    entry.offset =
        uint32_t(r[11]) | uint32_t(r[12]) << 8 | uint32_t(r[13]) << 16 | uint32_t(r[14]) << 24;
    entries.push_back(std::move(entry));
  }
  // The file is written sorted; sorting again keeps a hand-edited index searchable.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const UnitEntry& a, const UnitEntry& b) { return a.name < b.name; });
  return entries;
}

// Closing first means that a failed open leaves the database empty instead of holding the previous
// files. The index is read whole before the sample file is opened, and entries_ is filled only
// once both have succeeded.
bool DiphoneDatabase::Open(const std::string& index_path, const std::string& samples_path) {
  Close();
  const auto index = platform::ReadWholeFile(index_path);
  if (!index) return false;
  auto samples = platform::OpenRegular(samples_path);
  if (!samples) return false;
  samples_ = std::move(*samples);
  entries_ = DecodeIndex(std::span(reinterpret_cast<const uint8_t*>(index->data()), index->size()));
  return true;
}

void DiphoneDatabase::Close() {
  entries_.clear();
  samples_ = platform::FileDescriptor();
}

// The binary search relies on the sort done in DecodeIndex, and it compares case-sensitively, so
// callers must pass the upper-case name. When names repeat, the first in file order is returned
// because the sort is stable.
const UnitEntry* DiphoneDatabase::Find(std::string_view upper_name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), upper_name,
                             [](const UnitEntry& e, std::string_view n) { return e.name < n; });
  return (it != entries_.end() && it->name == upper_name) ? &*it : nullptr;
}

// An empty vector means either that no sample file is open or that the read failed.
std::vector<uint8_t> DiphoneDatabase::ReadSamples(uint32_t offset, size_t count) {
  std::string bytes;
  if (!samples_.is_open() || !platform::ReadAt(samples_, offset, count, bytes)) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace speech::diphone
