// The items of a named list, packed: their bytes in a few large blocks and 8 bytes of
// bookkeeping each, so that a list of a million channel names costs little more than the
// names themselves, and appending never copies the items already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace interpreter {

class ListItems {
 public:
  ListItems() = default;
  ListItems(std::initializer_list<std::string_view> items);
  ListItems(ListItems&&) noexcept = default;
  ListItems& operator=(ListItems&&) noexcept = default;

  size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  // Valid until the list is changed other than by appending.
  std::string_view operator[](size_t index) const {
    const uint64_t span = spans_[index];
    const char* at = blocks_[span >> kBlockShift].get() + ((span >> kLengthBits) & kOffsetMask);
    const size_t length = span & kLongLength;
    if (length != kLongLength) return {at, length};
    uint64_t long_length;
    std::memcpy(&long_length, at, sizeof long_length);
    return {at + sizeof long_length, long_length};
  }

  void push_back(std::string_view bytes);
  void erase(size_t index);
  void clear();

  // The number (from 0) of the first item equal to `bytes`, byte for byte; -1 when none.
  // The index it uses is built on the first search and kept while items are only appended.
  int64_t Find(std::string_view bytes);

 private:
  // An item's span: its block, its offset in the block and its length, 20, 20 and 24 bits. A
  // block is at most 1 MiB unless it holds one item alone, at offset 0; an item of
  // kLongLength bytes or more has that in its length field, and its length in the 8 bytes
  // before its own.
  static constexpr int kLengthBits = 24;
  static constexpr int kOffsetBits = 20;
  static constexpr int kBlockShift = kLengthBits + kOffsetBits;
  static constexpr uint64_t kLongLength = (uint64_t{1} << kLengthBits) - 1;
  static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;

  // Room for `size` bytes: in the current block when they fit, else in a new one.
  char* Reserve(size_t size, uint64_t& block, uint64_t& offset);
  size_t Length(size_t index) const { return (*this)[index].size(); }
  void Compact();

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<size_t> block_sizes_;
  size_t used_ = 0;        // bytes used of the last block
  size_t dead_bytes_ = 0;  // bytes of erased items still in the blocks
  size_t live_bytes_ = 0;
  std::deque<uint64_t> spans_;
  // The items point into blocks that never move while they live, so the index keys on them.
  std::unordered_map<std::string_view, size_t> first_of_;
  bool indexed_ = false;
};

}  // namespace interpreter
