// A programme guide in compact form: channels, their programmes sorted by start (each
// channel's a contiguous run), and every text once in one string pool. Built from an XMLTV
// reading (GuideBuilder) or read back from the index file it was saved as.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/memory/large_blocks.hpp"
#include "platform/result.hpp"
#include "platform/xmltv/xmltv_reader.hpp"

namespace commands::guide {

using TextId = uint32_t;  // into the pool; 0 is the empty text

// Plain data without member initialisers, so that the arrays read from an index are not
// written before they are read into: make one with `{}` to have it zeroed.
struct Programme {
  int64_t start;  // UTC seconds
  int64_t stop;   // after start, never past the channel's next programme
  uint32_t channel;
  TextId title, sub_title, desc, category, episode;
};

struct GuideChannel {
  TextId id;
  uint32_t first_name;  // into display_names
  uint32_t name_count;
  uint32_t first_programme;
  uint32_t programme_count;
};

constexpr long kNone = -1;

// Leaves new elements of trivial types uninitialised, so that growing an array only to read
// the index file into it does not write it twice; big arrays get blocks of their own on huge
// pages (a 60 MB array is otherwise 15,000 page faults).
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  static constexpr size_t kLarge = size_t{4} << 20;
  using value_type = T;
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}  // NOLINT
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  T* allocate(size_t n) {
    if (n * sizeof(T) < kLarge) return std::allocator<T>::allocate(n);
    void* block = platform::AllocateLargeBlock(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n * sizeof(T) < kLarge) return std::allocator<T>::deallocate(p, n);
    platform::FreeLargeBlock(p, n * sizeof(T));
  }
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using Array = std::vector<T, UninitialisedAllocator<T>>;

class Guide {
 public:
  size_t ChannelCount() const { return channels_.size(); }
  size_t ProgrammeCount() const { return programmes_.size(); }
  const GuideChannel& Channel(size_t index) const { return channels_[index]; }
  const Programme& At(size_t index) const { return programmes_[index]; }
  std::string_view Text(TextId id) const;
  std::string_view DisplayName(size_t channel) const;  // the first one, else the id

  // The guide channel of a playlist entry: by tvg-id, else tvg-name, else the entry's name
  // against the display names (see ChannelKey); kNone when none matches.
  long FindChannel(std::string_view tvg_id, std::string_view tvg_name, std::string_view name) const;
  // The programme of `channel` on at `now`, or kNone.
  long OnNow(size_t channel, int64_t now) const;
  // The first programme of `channel` that starts after `now`, or kNone.
  long Next(size_t channel, int64_t now) const;
  // The first programme of `channel` still on at `since` or later (kNone: none).
  long FirstFrom(size_t channel, int64_t since) const;
  // Programmes not yet ended whose title, sub-title or description holds every word of
  // `words` (without case and accents): those starting within a day of `now` (or on now)
  // first, each group by start; at most `limit`.
  std::vector<size_t> Search(std::string_view words, int64_t now, size_t limit) const;

  // The index file: a copy of this guide tied to the source file's size and change time.
  platform::Status Save(const std::string& host_path, uint64_t source_size,
                        int64_t source_modified_ns) const;
  static platform::Result<Guide> Load(const std::string& host_path, uint64_t source_size,
                                      int64_t source_modified_ns);

 private:
  friend class GuideBuilder;
  void IndexNames();

  Array<GuideChannel> channels_;
  Array<Programme> programmes_;
  Array<TextId> display_names_;
  Array<uint64_t> texts_;  // offset << 24 | length, by TextId
  Array<char> pool_;
  // Built after loading: ChannelKey of ids and display names, and ids without case.
  std::unordered_map<std::string, uint32_t> by_key_;
  std::unordered_map<std::string, uint32_t> by_id_;
};

// Receives an XMLTV reading and makes the guide. Programmes of channels the guide never
// declares get a channel of their own (named by the id), so nothing is lost; times out of
// order are sorted, overlaps cut at the next start, repeats of a start dropped.
class GuideBuilder : public platform::XmltvSink {
 public:
  GuideBuilder();
  void Channel(const platform::XmltvChannel& channel) override;
  void Programme(const platform::XmltvProgramme& programme) override;
  Guide Finish();

 private:
  TextId Intern(std::string_view text);
  uint32_t ChannelFor(std::string_view id);

  Guide guide_;
  std::vector<TextId> slots_;  // open addressing over the pool's texts
  std::unordered_map<std::string, uint32_t> channel_of_id_;
};

}  // namespace commands::guide
