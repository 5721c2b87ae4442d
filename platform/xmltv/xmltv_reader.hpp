// A streaming reader of XMLTV programme guides (expat over zlib): channels and programmes are
// handed to a sink one by one as they end, so a guide of any size is never held as one text.
// Plain and gzip-compressed files are told apart by their content. Texts reach the sink in
// Windows-1252, blanks collapsed, long ones cut at a word with "...".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct XmltvChannel {
  std::string id;
  std::vector<std::string> display_names;
};

// Times are seconds since 1970-01-01 UTC; `stop` is 0 when the guide gave none.
struct XmltvProgramme {
  std::string channel;
  int64_t start = 0;
  int64_t stop = 0;
  std::string title, sub_title, desc, category, episode;
};

class XmltvSink {
 public:
  virtual ~XmltvSink() = default;
  virtual void Channel(const XmltvChannel& channel) = 0;
  virtual void Programme(const XmltvProgramme& programme) = 0;
};

// Told how many bytes of the file were consumed of how many; answering false stops the read,
// which then fails with ECANCELED.
using XmltvProgress = std::function<bool(uint64_t done, uint64_t total)>;

// A guide that decompresses to more than this is refused (a gzip bomb).
constexpr uint64_t kMaxGuideBytes = uint64_t{2} << 30;

// Longest texts kept, in characters (a longer one is cut at a blank and ends in "...").
constexpr size_t kMaxTitleChars = 150;
constexpr size_t kMaxDescChars = 1000;

// Reads the whole guide at `host_path`. A file that is not XML, is cut short or passes
// `max_bytes` once decompressed fails; the sink may have been given part of it by then, so a
// caller keeps what it builds only when the read succeeds.
Status ReadXmltvFile(const std::string& host_path, XmltvSink& sink,
                     const XmltvProgress& progress = {}, uint64_t max_bytes = kMaxGuideBytes);

// The same over bytes in memory (plain or gzip).
Status ReadXmltvBytes(std::string_view bytes, XmltvSink& sink, uint64_t max_bytes = kMaxGuideBytes);

// "20260503084250 -0300" (seconds and offset optional) as UTC seconds; EINVAL when it is not
// a time.
Result<int64_t> ParseXmltvTime(std::string_view text);

// The civil date and time of a UTC time (seconds since 1970).
struct CivilTime {
  int year, month, day, hour, minute, second;
};
CivilTime UtcCivilTime(int64_t utc);

// A UTC time as XMLTV writes it: "YYYYMMDDhhmmss +0000".
std::string FormatXmltvTime(int64_t utc);

}  // namespace platform
