// A programme guide in compact form: channels, their programmes sorted by start (each
// channel's a contiguous run), and every text once in one string pool. Built from an XMLTV
// reading (GuideBuilder) or read back from the index file it was saved as.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.hpp"
#include "platform/xmltv/xmltv_reader.hpp"

namespace commands::guide {

using TextId = uint32_t;  // into the pool; 0 is the empty text

struct Programme {
  int64_t start = 0;  // UTC seconds
  int64_t stop = 0;   // after start, never past the channel's next programme
  uint32_t channel = 0;
  TextId title = 0, sub_title = 0, desc = 0, category = 0, episode = 0;
};

struct GuideChannel {
  TextId id = 0;
  uint32_t first_name = 0;  // into display_names
  uint32_t name_count = 0;
  uint32_t first_programme = 0;
  uint32_t programme_count = 0;
};

constexpr long kNone = -1;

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
  long FindChannel(std::string_view tvg_id, std::string_view tvg_name,
                   std::string_view name) const;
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

  std::vector<GuideChannel> channels_;
  std::vector<Programme> programmes_;
  std::vector<TextId> display_names_;
  std::vector<uint64_t> texts_;  // offset << 24 | length, by TextId
  std::string pool_;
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
