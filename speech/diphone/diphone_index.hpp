// The diphone database: the index of units (DIFONES2.IND, 15-byte records sorted by name)
// held in memory, and the sample file (DIFONES2.DIF) read unit by unit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.hpp"

namespace speech::diphone {

struct UnitEntry {
  std::string name;  // at most 8 characters, upper case
  uint16_t sample_count = 0;
  uint32_t offset = 0;
};

constexpr size_t kIndexRecordSize = 15;

// The 15-byte record of an entry: length byte and 8 name characters, count, offset.
std::string EncodeIndexRecord(const UnitEntry& entry);
std::vector<UnitEntry> DecodeIndex(std::span<const uint8_t> bytes);

class DiphoneDatabase {
 public:
  // Reads the whole index and opens the sample file; false when either cannot be opened.
  bool Open(const std::string& index_path, const std::string& samples_path);
  void Close();
  bool IsOpen() const { return samples_.is_open(); }

  const UnitEntry* Find(std::string_view upper_name) const;
  // Reads up to `count` samples at `offset`; fewer when the file ends first.
  std::vector<uint8_t> ReadSamples(uint32_t offset, size_t count);
  size_t size() const { return entries_.size(); }

 private:
  std::vector<UnitEntry> entries_;
  platform::FileDescriptor samples_;
};

}  // namespace speech::diphone
