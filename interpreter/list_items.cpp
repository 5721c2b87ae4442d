// Packed list items: bytes in blocks that double up to a megabyte, spans that say where.
#include "interpreter/list_items.hpp"

#include <algorithm>
#include <cstring>

namespace interpreter {
namespace {
constexpr size_t kFirstBlock = 4096;
constexpr size_t kLargestBlock = size_t{1} << 20;
}  // namespace

ListItems::ListItems(std::initializer_list<std::string_view> items) {
  for (std::string_view item : items) push_back(item);
}

char* ListItems::Reserve(size_t size, uint64_t& block, uint64_t& offset) {
  // A new block also when the next offset would not fit its field (a full block, or one that
  // holds a large item alone), even for an empty item.
  if (blocks_.empty() || used_ + size > block_sizes_.back() || used_ > kOffsetMask) {
    size_t capacity =
        blocks_.empty() ? kFirstBlock : std::min(block_sizes_.back() * 2, kLargestBlock);
    capacity = std::max(capacity, size);
    // Left uninitialised: only the bytes written become resident.
    blocks_.emplace_back(new char[capacity]);
    block_sizes_.push_back(capacity);
    used_ = 0;
  }
  block = blocks_.size() - 1;
  offset = used_;
  char* at = blocks_.back().get() + used_;
  used_ += size;
  return at;
}

void ListItems::push_back(std::string_view bytes) {
  const bool long_item = bytes.size() >= kLongLength;
  const size_t prefix = long_item ? sizeof(uint64_t) : 0;
  uint64_t block, offset;
  char* at = Reserve(bytes.size() + prefix, block, offset);
  if (long_item) {
    const uint64_t length = bytes.size();
    std::memcpy(at, &length, sizeof length);
  }
  if (!bytes.empty()) std::memcpy(at + prefix, bytes.data(), bytes.size());
  spans_.push_back(block << kBlockShift | offset << kLengthBits |
                   std::min<uint64_t>(bytes.size(), kLongLength));
  live_bytes_ += bytes.size();
  if (indexed_) first_of_.emplace(std::string_view(at + prefix, bytes.size()), spans_.size() - 1);
}

void ListItems::erase(size_t index) {
  const size_t length = Length(index);
  dead_bytes_ += length;
  live_bytes_ -= length;
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(index));
  first_of_.clear();
  indexed_ = false;
  // Erased bytes stay until they outweigh the live ones; then the items are packed again.
  if (dead_bytes_ > kLargestBlock && dead_bytes_ > live_bytes_) Compact();
}

void ListItems::Compact() {
  ListItems packed;
  for (size_t i = 0; i < size(); ++i) packed.push_back((*this)[i]);
  *this = std::move(packed);
}

void ListItems::clear() {
  *this = ListItems();
}

int64_t ListItems::Find(std::string_view bytes) {
  if (!indexed_) {
    first_of_.clear();
    first_of_.reserve(spans_.size());
    for (size_t i = 0; i < spans_.size(); ++i) first_of_.emplace((*this)[i], i);
    indexed_ = true;
  }
  const auto found = first_of_.find(bytes);
  return found == first_of_.end() ? -1 : static_cast<int64_t>(found->second);
}

}  // namespace interpreter
