// Programme guides for tests: the real guides of the shared fixtures with every time moved by
// one offset (so that "now" falls inside them), small guides written by hand, and gzip.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <regex>
#include <stdexcept>
#include <string>

#include "build_paths.hpp"
#include "platform/xmltv/xmltv_reader.hpp"
#include "tests/support/test_support.hpp"

namespace guide_fixtures {

inline std::string FixturePath(const std::string& name) {
  return std::string(ORAVEN_SOURCE_DIR) + "/tests/data/epg/" + name;
}

// Every "YYYYMMDDhhmmss ±hhmm" of `xml` moved by `offset` seconds.
inline std::string ShiftTimes(const std::string& xml, int64_t offset) {
  static const std::regex time(R"(\d{14} [+-]\d{4})");
  std::string out;
  auto last = xml.cbegin();
  for (std::sregex_iterator it(xml.begin(), xml.end(), time), end; it != end; ++it) {
    const auto utc = platform::ParseXmltvTime(it->str());
    if (!utc) throw std::runtime_error("bad time");
    out.append(last, (*it)[0].first);
    out += platform::FormatXmltvTime(*utc + offset);
    last = (*it)[0].second;
  }
  out.append(last, xml.cend());
  return out;
}

// The offset that puts `now` `into` seconds after the start of the guide's programme number
// `index` (0 the first in the file).
inline int64_t OffsetPlacing(const std::string& xml, size_t index, int64_t now, int64_t into) {
  static const std::regex start(R"(start="(\d{14} [+-]\d{4})\")");
  size_t n = 0;
  for (std::sregex_iterator it(xml.begin(), xml.end(), start), end; it != end; ++it, ++n) {
    if (n != index) continue;
    return now - platform::ParseXmltvTime((*it)[1].str()).value() - into;
  }
  throw std::runtime_error("no such programme");
}

inline std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A small guide: `body` inside <tv>.
inline std::string Tv(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n" + body + "</tv>\n";
}

inline std::string ProgrammeXml(const std::string& channel, int64_t start, int64_t stop,
                                const std::string& title, const std::string& extra = "") {
  return "<programme start=\"" + platform::FormatXmltvTime(start) + "\" stop=\"" +
         platform::FormatXmltvTime(stop) + "\" channel=\"" + channel + "\"><title>" + title +
         "</title>" + extra + "</programme>\n";
}

}  // namespace guide_fixtures
