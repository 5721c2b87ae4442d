// The compact guide: building, queries and the index file.
#include "commands/guide/guide.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include "commands/guide/guide_names.hpp"
#include "platform/files/file_system.hpp"

namespace commands::guide {
namespace {

// Texts are packed as offset << 24 | length, so one text keeps at most 16,777,215 bytes and its
// pool offset takes the upper 40 bits; Intern stores only that many bytes of a longer text.
constexpr uint64_t kLengthBits = 24;
constexpr uint64_t kLengthMask = (uint64_t{1} << kLengthBits) - 1;
// Search puts programmes starting before now plus one day ahead of all later ones.
constexpr int64_t kDay = 24 * 3600;
// Finish gives a programme whose stop is not after its start, and which has no later programme on
// its channel, a stop this many seconds after its start: start 500, stop 500 becomes stop 4100.
constexpr int64_t kUnknownLength = 3600;  // the last programme without a stop

size_t HashText(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

// Only ASCII A-Z are lowered; other bytes, including those of UTF-8 letters, stay as they are, so
// ids match without case only in their ASCII letters.
std::string LowerId(std::string_view id) {
  std::string lower(id);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

}  // namespace

// ---- queries

std::string_view Guide::Text(TextId id) const {
  // An id past the table reads as the empty text rather than indexing past it.
  if (id >= texts_.size()) return {};
  const uint64_t packed = texts_[id];
  // For example packed = (100 << 24) | 7 gives the 7 bytes at pool offset 100; Load checks that
  // every offset plus length stays inside the pool.
  return std::string_view(pool_.data() + (packed >> kLengthBits), packed & kLengthMask);
}

std::string_view Guide::DisplayName(size_t channel) const {
  const GuideChannel& c = channels_[channel];
  return c.name_count > 0 ? Text(display_names_[c.first_name]) : Text(c.id);
}

// Both maps are rebuilt from the arrays alone, which is why they are not saved. emplace never
// replaces a key, so when two channels share a key the lower-numbered one keeps it, and because
// all display names go in before any id, a display name wins over another channel's id with the
// same key.
void Guide::IndexNames() {
  by_key_.clear();
  by_id_.clear();
  for (uint32_t i = 0; i < channels_.size(); ++i) {
    const GuideChannel& c = channels_[i];
    by_id_.emplace(LowerId(Text(c.id)), i);
    for (uint32_t n = 0; n < c.name_count; ++n) {
      const std::string key = ChannelKey(Text(display_names_[c.first_name + n]));
      // A name whose key comes out empty is left out, and FindChannel skips empty keys too, so
      // such names never match.
      if (!key.empty()) by_key_.emplace(key, i);
    }
  }
  // An id is a name of last resort ("Globo.br" -> "globo br").
  for (uint32_t i = 0; i < channels_.size(); ++i) {
    const std::string key = ChannelKey(Text(channels_[i].id));
    if (!key.empty()) by_key_.emplace(key, i);
  }
}

long Guide::FindChannel(std::string_view tvg_id, std::string_view tvg_name,
                        std::string_view name) const {
  // The tvg-id is tried first and matches only exactly, apart from ASCII case; names are used only
  // when it is empty or unknown, tvg-name before the entry's name, each turned into a key by the
  // same ChannelKey as in IndexNames.
  if (!tvg_id.empty()) {
    const auto found = by_id_.find(LowerId(tvg_id));
    if (found != by_id_.end()) return found->second;
  }
  for (const std::string_view text : {tvg_name, name}) {
    const std::string key = ChannelKey(text);
    if (key.empty()) continue;
    const auto found = by_key_.find(key);
    if (found != by_key_.end()) return found->second;
  }
  return kNone;
}

long Guide::OnNow(size_t channel, int64_t now) const {
  // FirstFrom gives the first programme not yet over at now; it is on now only if it has also
  // started. With [10,20) and [30,40) and now 25, FirstFrom gives [30,40), whose start 30 is after
  // 25, so the answer is kNone.
  const long at = FirstFrom(channel, now);
  return at != kNone && programmes_[at].start <= now ? at : kNone;
}

long Guide::FirstFrom(size_t channel, int64_t since) const {
  // A channel past the table gives kNone, as does a channel with an empty run.
  if (channel >= channels_.size()) return kNone;
  const GuideChannel& c = channels_[channel];
  const auto begin = programmes_.begin() + c.first_programme;
  const auto end = begin + c.programme_count;
  // Stops ascend with starts (overlaps were cut), so the first stop after `since` is it.
  const auto found =
      std::upper_bound(begin, end, since, [](int64_t t, const Programme& p) { return t < p.stop; });
  // upper_bound with t < p.stop finds the first programme whose stop is greater than since, so one
  // ending exactly at since is already over: with [10,20) and [20,30), since 20 gives the second.
  // Results are indexes into the whole programme array, not into the channel's run.
  return found == end ? kNone : static_cast<long>(found - programmes_.begin());
}

long Guide::Next(size_t channel, int64_t now) const {
  if (channel >= channels_.size()) return kNone;
  const GuideChannel& c = channels_[channel];
  const auto begin = programmes_.begin() + c.first_programme;
  const auto end = begin + c.programme_count;
  // The first programme whose start is strictly after now; one starting exactly at now counts as
  // on now, not as next.
  const auto found =
      std::upper_bound(begin, end, now, [](int64_t t, const Programme& p) { return t < p.start; });
  return found == end ? kNone : static_cast<long>(found - programmes_.begin());
}

std::vector<size_t> Guide::Search(std::string_view words, int64_t now, size_t limit) const {
  std::vector<std::string> wanted;
  // The words are folded the same way as the texts and split at spaces; repeated spaces give no
  // empty words, and npos is clamped to the size so the loop ends.
  const std::string folded = FoldForSearch(words);
  for (size_t at = 0; at < folded.size();) {
    const size_t end = std::min(folded.find(' ', at), folded.size());
    if (end > at) wanted.push_back(folded.substr(at, end - at));
    at = end + 1;
  }
  // Words that fold to nothing find nothing rather than everything.
  if (wanted.empty()) return {};
  // Each distinct text is folded and tried once; programmes then test their texts' marks.
  std::vector<bool> matches(texts_.size(), false);
  std::string scratch;
  // Starting at 1 leaves the empty text unmarked, so an absent sub-title or description never
  // matches. scratch is reused so that each text costs no new allocation.
  for (TextId id = 1; id < texts_.size(); ++id) {
    FoldForSearch(Text(id), scratch);
    matches[id] = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
      return scratch.find(w) != std::string::npos;
    });
  }
  std::vector<size_t> soon, later;
  for (size_t i = 0; i < programmes_.size(); ++i) {
    const Programme& p = programmes_[i];
    // Programmes ending at or before now are skipped; one that is on now has start < now + kDay,
    // so it goes with the soon ones.
    if (p.stop <= now || !(matches[p.title] || matches[p.sub_title] || matches[p.desc])) continue;
    (p.start < now + kDay ? soon : later).push_back(i);
  }
  // Equal starts are ordered by index, which after Finish means by channel, so the result order is
  // fixed.
  const auto by_start = [this](size_t a, size_t b) {
    return programmes_[a].start != programmes_[b].start
               ? programmes_[a].start < programmes_[b].start
               : a < b;
  };
  std::sort(soon.begin(), soon.end(), by_start);
  std::sort(later.begin(), later.end(), by_start);
  soon.insert(soon.end(), later.begin(), later.end());
  // The limit is applied after the groups are joined, so it drops later programmes first.
  if (soon.size() > limit) soon.resize(limit);
  return soon;
}

// ---- building

GuideBuilder::GuideBuilder() : slots_(1 << 16, 0) {
  guide_.texts_.push_back(0);  // TextId 0: the empty text
}

TextId GuideBuilder::Intern(std::string_view text) {
  if (text.empty()) return 0;
  // The table is kept at most half full, so probing always finds an empty slot. When it is half
  // full it doubles, staying a power of two so that & (size - 1) acts as the modulo, and each id
  // is reinserted from its pooled text. It starts at 65,536 slots.
  if (guide_.texts_.size() * 2 >= slots_.size()) {
    std::vector<TextId> grown(slots_.size() * 2, 0);
    for (TextId id = 1; id < guide_.texts_.size(); ++id) {
      size_t at = HashText(guide_.Text(id)) & (grown.size() - 1);
      while (grown[at] != 0) at = (at + 1) & (grown.size() - 1);
      grown[at] = id;
    }
    slots_.swap(grown);
  }
  size_t at = HashText(text) & (slots_.size() - 1);
  // Linear probing: from the hash slot onward until an empty slot (0 is never a stored id) or one
  // whose text equals this one.
  for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1)) {
    if (guide_.Text(slots_[at]) == text) return slots_[at];
  }
  const auto id = static_cast<TextId>(guide_.texts_.size());
  guide_.texts_.push_back(static_cast<uint64_t>(guide_.pool_.size()) << kLengthBits |
                          std::min<uint64_t>(text.size(), kLengthMask));
  const std::string_view kept = text.substr(0, kLengthMask);
  guide_.pool_.insert(guide_.pool_.end(), kept.begin(), kept.end());
  slots_[at] = id;
  return id;
}

uint32_t GuideBuilder::ChannelFor(std::string_view id) {
  // Ids match here exactly, case included. An id first seen in a programme creates a nameless
  // channel, which a later Channel call can still name.
  const auto found = channel_of_id_.find(std::string(id));
  if (found != channel_of_id_.end()) return found->second;
  const auto index = static_cast<uint32_t>(guide_.channels_.size());
  GuideChannel channel{};
  channel.id = Intern(id);
  guide_.channels_.push_back(channel);
  channel_of_id_.emplace(std::string(id), index);
  return index;
}

void GuideBuilder::Channel(const platform::XmltvChannel& channel) {
  GuideChannel& c = guide_.channels_[ChannelFor(channel.id)];
  if (c.name_count > 0) return;  // declared twice: the first declaration names it
  // A declaration without display names leaves name_count at 0, so a later declaration of the same
  // id may still name the channel.
  c.first_name = static_cast<uint32_t>(guide_.display_names_.size());
  for (const std::string& name : channel.display_names) {
    guide_.display_names_.push_back(Intern(name));
  }
  c.name_count = static_cast<uint32_t>(channel.display_names.size());
}

void GuideBuilder::Programme(const platform::XmltvProgramme& programme) {
  // Times are taken as read; Finish sorts them and repairs the stops.
  commands::guide::Programme p{};
  p.start = programme.start;
  p.stop = programme.stop;
  p.channel = ChannelFor(programme.channel);
  p.title = Intern(programme.title);
  p.sub_title = Intern(programme.sub_title);
  p.desc = Intern(programme.desc);
  p.category = Intern(programme.category);
  p.episode = Intern(programme.episode);
  guide_.programmes_.push_back(p);
}

Guide GuideBuilder::Finish() {
  auto& all = guide_.programmes_;
  // The sort is stable, so among programmes with the same channel and start the one read first
  // comes first and is the one kept.
  std::stable_sort(all.begin(), all.end(),
                   [](const commands::guide::Programme& a, const commands::guide::Programme& b) {
                     return a.channel != b.channel ? a.channel < b.channel : a.start < b.start;
                   });
  // One pass keeps each channel's run gapless in order: a repeated start is dropped, a stop
  // missing, before its start or past the next start becomes that next start.
  size_t kept = 0;
  // Compacts in place: kept counts the survivors, each copied down over the dropped ones.
  for (size_t i = 0; i < all.size(); ++i) {
    if (kept > 0 && all[kept - 1].channel == all[i].channel &&
        all[kept - 1].start == all[i].start) {
      continue;
    }
    all[kept++] = all[i];
  }
  all.resize(kept);
  for (size_t i = 0; i < all.size(); ++i) {
    const bool has_next = i + 1 < all.size() && all[i + 1].channel == all[i].channel;
    auto& p = all[i];
    // For example, a start of 100 with a stop of 0, or of 200, followed by a start of 160, gets
    // stop 160. A stop earlier than the next start is left as it is, so gaps stay.
    if (has_next && (p.stop <= p.start || p.stop > all[i + 1].start)) p.stop = all[i + 1].start;
    if (p.stop <= p.start) p.stop = p.start + kUnknownLength;
  }
  // Reset first so that a channel with no programmes ends with an empty run at 0.
  for (auto& c : guide_.channels_) c.first_programme = c.programme_count = 0;
  // Walking backward leaves first_programme at the lowest index of each channel's run; the sort
  // made every run contiguous.
  for (size_t i = all.size(); i-- > 0;) {
    GuideChannel& c = guide_.channels_[all[i].channel];
    c.first_programme = static_cast<uint32_t>(i);
    ++c.programme_count;
  }
  guide_.programmes_.shrink_to_fit();
  guide_.IndexNames();
  // The builder's lookup tables are released; the finished guide does not use them.
  slots_ = {};
  channel_of_id_ = {};
  return std::move(guide_);
}

// ---- the index file

namespace {

// The first 8 bytes of an index; Load refuses any other value.
constexpr char kMagic[8] = {'O', 'R', 'V', 'G', 'U', 'I', 'A', '1'};

// Written and read as raw bytes; each count is the item count of one array that follows, in the
// order of the fields.
struct IndexHeader {
  char magic[8];
  uint64_t source_size;
  int64_t source_modified_ns;
  uint64_t channels, programmes, names, texts, pool;
};

template <typename Items>
std::string_view Bytes(const Items& items) {
  return {reinterpret_cast<const char*>(items.data()),
          items.size() * sizeof(typename Items::value_type)};
}

// Reads `count` items straight into `out`; false when the file ends first.
template <typename Items>
bool ReadArray(const platform::FileDescriptor& file, uint64_t count, uint64_t& left, Items& out) {
  using T = typename Items::value_type;
  // The count is checked against the bytes left before resizing, so a damaged count can neither
  // ask for a huge array nor overflow count * sizeof(T).
  if (count > left / sizeof(T)) return false;
  out.resize(count);
  auto* bytes = reinterpret_cast<char*>(out.data());
  size_t got = 0;
  while (got < count * sizeof(T)) {
    auto n = platform::ReadSome(file, bytes + got, count * sizeof(T) - got);
    // A read error and end of file (0 bytes) both fail; short reads are continued.
    if (!n || *n == 0) return false;
    got += *n;
  }
  left -= got;
  return true;
}

}  // namespace

platform::Status Guide::Save(const std::string& host_path, uint64_t source_size,
                             int64_t source_modified_ns) const {
  // Zeroed so that no unset bytes reach the file.
  IndexHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.source_size = source_size;
  header.source_modified_ns = source_modified_ns;
  header.channels = channels_.size();
  header.programmes = programmes_.size();
  header.names = display_names_.size();
  header.texts = texts_.size();
  header.pool = pool_.size();
  // Written aside and renamed, so a reader never sees half an index.
  const std::string temporary = host_path + ".novo";
  auto file = platform::CreateFile(temporary, platform::CreateMode::kReplace);
  if (!file) return file.error();
  // Load reads the arrays in this same order, so one order cannot change without the other.
  for (const std::string_view part :
       {std::string_view(reinterpret_cast<const char*>(&header), sizeof header), Bytes(channels_),
        Bytes(programmes_), Bytes(display_names_), Bytes(texts_), Bytes(pool_)}) {
    if (auto written = platform::WriteAll(*file, part); !written) {
      (void)platform::RemoveFile(temporary);
      return written;
    }
  }
  // A failed close also discards the file, so the rename only publishes an index that was fully
  // written.
  if (auto closed = file->Close(); !closed) {
    (void)platform::RemoveFile(temporary);
    return closed;
  }
  return platform::Rename(temporary, host_path);
}

platform::Result<Guide> Guide::Load(const std::string& host_path, uint64_t source_size,
                                    int64_t source_modified_ns) {
  auto file = platform::OpenRegular(host_path);
  if (!file) return file.error();
  auto facts = platform::FactsOf(*file);
  if (!facts) return facts.error();
  // The bytes not yet read; each ReadArray subtracts what it read.
  uint64_t left = facts->size;
  // A one-item Array lets ReadArray read the header like any other array.
  std::vector<IndexHeader> header(1);
  if (!ReadArray(*file, 1, left, header)) return platform::Error::WithCode(EBADMSG, "indice curto");
  const IndexHeader& h = header[0];
  // An index whose magic, source size or source change time differs belongs to another guide file
  // and is refused with ESTALE, telling it apart from a damaged one.
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.source_size != source_size ||
      h.source_modified_ns != source_modified_ns) {
    return platform::Error::WithCode(ESTALE, "indice de outro guia");
  }
  Guide guide;
  // left != h.pool requires exactly the pool's bytes to remain before reading it, so a file with
  // bytes missing or left over fails.
  if (!ReadArray(*file, h.channels, left, guide.channels_) ||
      !ReadArray(*file, h.programmes, left, guide.programmes_) ||
      !ReadArray(*file, h.names, left, guide.display_names_) ||
      !ReadArray(*file, h.texts, left, guide.texts_) || left != h.pool ||
      !ReadArray(*file, h.pool, left, guide.pool_)) {
    return platform::Error::WithCode(EBADMSG, "indice cortado");
  }
  // Every reference must stay inside the arrays, whatever the file holds.
  const auto bad_text = [&](TextId id) { return id >= guide.texts_.size(); };
  for (const uint64_t packed : guide.texts_) {
    // Both parts are at most 40 and 24 bits wide, so the 64-bit sum cannot wrap.
    if ((packed >> kLengthBits) + (packed & kLengthMask) > guide.pool_.size()) {
      return platform::Error::WithCode(EBADMSG, "indice danificado");
    }
  }
  for (const GuideChannel& c : guide.channels_) {
    // Widened to 64 bits so that two 32-bit values cannot wrap when added.
    if (bad_text(c.id) || uint64_t{c.first_name} + c.name_count > guide.display_names_.size() ||
        uint64_t{c.first_programme} + c.programme_count > guide.programmes_.size()) {
      return platform::Error::WithCode(EBADMSG, "indice danificado");
    }
  }
  for (const auto& p : guide.programmes_) {
    if (p.channel >= guide.channels_.size() || bad_text(p.title) || bad_text(p.sub_title) ||
        bad_text(p.desc) || bad_text(p.category) || bad_text(p.episode)) {
      return platform::Error::WithCode(EBADMSG, "indice danificado");
    }
  }
  for (const TextId id : guide.display_names_) {
    if (bad_text(id)) return platform::Error::WithCode(EBADMSG, "indice danificado");
  }
  // The name maps are not in the file, so they are rebuilt from the checked arrays.
  guide.IndexNames();
  return guide;
}

}  // namespace commands::guide
