// XMLTV through expat, fed by a byte source that inflates gzip when the content starts with
// its magic bytes (several concatenated members too).
#include "platform/xmltv/xmltv_reader.hpp"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files/file_system.hpp"
#include "platform/text/codepage.hpp"

namespace platform {
namespace {

// Declared ahead because BeginProgramme parses the start and stop attributes before the time
// helpers are defined.
bool ParseTime(std::string_view text, int64_t& utc);  // below, with the time helpers

// Raw bytes are read and inflated up to 256 KiB at a time; Run tops up its input whenever less
// than one chunk is waiting.
constexpr size_t kChunk = 256 * 1024;
// A channel keeps at most this many display names; EndField drops any later ones.
constexpr size_t kMaxDisplayNames = 8;
constexpr size_t kMaxShortChars = 80;  // category, episode, display name

// Where raw (possibly compressed) bytes come from: answers how many it put, 0 at the end.
using RawSource = std::function<Result<size_t>(char* data, size_t count)>;

// ---- texts

bool IsPreferredLanguage(const char* lang) {
  // Accepts "pt", "pt-…" and "pt_…" in any case, and any tag that starts with "por". A missing
  // lang attribute is not preferred.
  if (lang == nullptr) return false;
  const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
  return (lower(lang[0]) == 'p' && lower(lang[1]) == 't' &&
          (lang[2] == 0 || lang[2] == '-' || lang[2] == '_')) ||
         (lower(lang[0]) == 'p' && lower(lang[1]) == 'o' && lower(lang[2]) == 'r');
}

// Blanks and control characters collapse to one blank; the ends are trimmed.
std::string Collapse(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // Blanks are every byte up to 0x20, DEL and 0xA0. `blank` is set only once output has text,
    // and a pending blank is written only before a following character. So leading and trailing
    // runs vanish: "  a \t b  " becomes "a b".
    if (byte <= 0x20 || byte == 0x7F || byte == 0xA0) {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

// Cut to `max_chars` at a blank when one lies in the last third, ending in "...".
std::string CutText(std::string text, size_t max_chars, bool was_cut) {
  // Text within the limit that was not cut while reading comes back unchanged. A field cut in
  // OnText is always shortened and marked, even when its collapsed text fits.
  if (text.size() <= max_chars && !was_cut) return text;
  // Example: for a limit of 80 and a text of 120, end is 77. A blank at 60 is at least 77*2/3 =
  // 51, so end moves to 60. Trailing " ,.;:-" characters are then dropped, and "..." keeps the
  // result within 80.
  size_t end = std::min(text.size(), max_chars - 3);
  const size_t blank = text.rfind(' ', end);
  if (blank != std::string::npos && blank >= end * 2 / 3) end = blank;
  while (end > 0 && std::strchr(" ,.;:-", text[end - 1]) != nullptr) --end;
  text.resize(end);
  return text + "...";
}

// ---- the parse

enum class Field { kNone, kDisplayName, kTitle, kSubTitle, kDesc, kCategory, kEpisode };

// Chooses among repeated elements of one programme field. The first offer is taken, and a later
// one replaces it only when the kept one is not preferred and the new one is. So the first
// preferred offer wins, and otherwise the first offer.
struct Candidate {
  std::string text;
  bool set = false;
  bool preferred = false;

  void Offer(std::string value, bool is_preferred) {
    if (set && (preferred || !is_preferred)) return;
    text = std::move(value);
    set = true;
    preferred = is_preferred;
  }
  void Reset() { text.clear(), set = false, preferred = false; }
};

// The state shared by the expat callbacks through the user-data pointer. `depth` counts open
// elements: the root is 1, channels and programmes are 2, and their fields are 3. `channel` and
// `programme` are reused for each element and are handed to the sink when it ends.
struct Parse {
  explicit Parse(XmltvSink& s) : sink(s) {}
  XmltvSink& sink;
  XML_Parser parser = nullptr;
  int depth = 0;
  bool root_seen = false;
  bool root_is_tv = false;
  bool in_channel = false;
  bool in_programme = false;
  bool programme_valid = false;
  XmltvChannel channel;
  XmltvProgramme programme;
  Candidate title, sub_title, desc, category, episode;
  Field field = Field::kNone;
  bool field_preferred = false;
  size_t field_max_chars = 0;
  bool field_cut = false;
  std::string buffer;  // UTF-8 of the field being read
};

// expat passes attributes as a null-terminated array of name/value pairs. Returns the value of the
// first matching name, or null.
const char* Attribute(const XML_Char** attributes, const char* name) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
  }
  return nullptr;
}

void BeginField(Parse& p, Field field, size_t max_chars, bool preferred) {
  p.field = field;
  p.field_max_chars = max_chars;
  p.field_preferred = preferred;
  p.field_cut = false;
  p.buffer.clear();
}

// A programme is kept only with a parseable start and a non-empty channel. A missing or bad stop
// becomes 0 instead of rejecting the programme. The candidates are reset because they still hold
// the previous programme's choice.
void BeginProgramme(Parse& p, const XML_Char** attributes) {
  p.in_programme = true;
  const char* start = Attribute(attributes, "start");
  const char* stop = Attribute(attributes, "stop");
  const char* channel = Attribute(attributes, "channel");
  p.programme.channel = channel != nullptr ? Utf8ToCp1252(channel) : std::string();
  p.programme_valid =
      start != nullptr && ParseTime(start, p.programme.start) && !p.programme.channel.empty();
  if (stop == nullptr || !ParseTime(stop, p.programme.stop)) p.programme.stop = 0;
  for (Candidate* c : {&p.title, &p.sub_title, &p.desc, &p.category, &p.episode}) c->Reset();
}

// Inside a channel, only display-name is read. For episode-num, preference comes from
// system="onscreen" rather than from lang, so the onscreen numbering wins over other systems.
void BeginChild(Parse& p, std::string_view name, const XML_Char** attributes) {
  const bool pt = IsPreferredLanguage(Attribute(attributes, "lang"));
  if (p.in_channel) {
    if (name == "display-name") BeginField(p, Field::kDisplayName, kMaxShortChars, pt);
    return;
  }
  if (name == "title") BeginField(p, Field::kTitle, kMaxTitleChars, pt);
  if (name == "sub-title") BeginField(p, Field::kSubTitle, kMaxTitleChars, pt);
  if (name == "desc") BeginField(p, Field::kDesc, kMaxDescChars, pt);
  if (name == "category") BeginField(p, Field::kCategory, kMaxShortChars, pt);
  if (name == "episode-num") {
    const char* system = Attribute(attributes, "system");
    BeginField(p, Field::kEpisode, kMaxShortChars,
               system != nullptr && std::strcmp(system, "onscreen") == 0);
  }
}

// Only children of the root become channels or programmes, and only their children become fields.
// Deeper elements still raise depth, so each end is matched at the right level.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& p = *static_cast<Parse*>(data);
  ++p.depth;
  const std::string_view element(name);
  if (p.depth == 1) {
    p.root_seen = true;
    p.root_is_tv = element == "tv";
  } else if (p.depth == 2 && element == "channel") {
    p.in_channel = true;
    const char* id = Attribute(attributes, "id");
    p.channel.id = id != nullptr ? Utf8ToCp1252(id) : std::string();
    p.channel.display_names.clear();
  } else if (p.depth == 2 && element == "programme") {
    BeginProgramme(p, attributes);
  } else if (p.depth == 3 && (p.in_channel || p.in_programme)) {
    BeginChild(p, element, attributes);
  }
}

// expat may deliver one element's text in several calls, so text is appended. The depth check
// drops the text of elements nested inside a field.
void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  auto& p = *static_cast<Parse*>(data);
  if (p.field == Field::kNone || p.depth != 3) return;
  // Each character takes at most 4 bytes of UTF-8; what lies past the cut is never kept.
  const size_t room = p.field_max_chars * 4 + 4;
  // Example: for an 80-character field, room is 324 bytes. Once the buffer holds 324, take is 0
  // and field_cut is set, so CutText marks the text with "...".
  const size_t take = std::min(static_cast<size_t>(length), room - std::min(room, p.buffer.size()));
  p.buffer.append(text, take);
  if (take < static_cast<size_t>(length)) p.field_cut = true;
}

void EndField(Parse& p) {
  // Converts to Windows-1252 before collapsing and cutting, so the limits count code-page
  // characters rather than UTF-8 bytes.
  std::string text = CutText(Collapse(Utf8ToCp1252(p.buffer)), p.field_max_chars, p.field_cut);
  const bool pt = p.field_preferred;
  switch (p.field) {
    case Field::kDisplayName:
      // Empty display names are skipped; empty programme texts below still count as offers.
      if (!text.empty() && p.channel.display_names.size() < kMaxDisplayNames) {
        p.channel.display_names.push_back(std::move(text));
      }
      break;
    case Field::kTitle:
      p.title.Offer(std::move(text), pt);
      break;
    case Field::kSubTitle:
      p.sub_title.Offer(std::move(text), pt);
      break;
    case Field::kDesc:
      p.desc.Offer(std::move(text), pt);
      break;
    case Field::kCategory:
      p.category.Offer(std::move(text), pt);
      break;
    case Field::kEpisode:
      p.episode.Offer(std::move(text), pt);
      break;
    case Field::kNone:
      break;
  }
  p.field = Field::kNone;
}

// The chosen texts are moved out of the candidates; a programme without a title passes on an empty
// one.
void EndProgramme(Parse& p) {
  p.in_programme = false;
  if (!p.programme_valid) return;
  p.programme.title = std::move(p.title.text);
  p.programme.sub_title = std::move(p.sub_title.text);
  p.programme.desc = std::move(p.desc.text);
  p.programme.category = std::move(p.category.text);
  p.programme.episode = std::move(p.episode.text);
  p.sink.Programme(p.programme);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
  auto& p = *static_cast<Parse*>(data);
  // Checked at the closing element's depth, before depth drops. An unrecognised field element left
  // `field` at kNone, so nothing is stored for it.
  if (p.depth == 3 && p.field != Field::kNone) EndField(p);
  if (p.depth == 2 && p.in_channel) {
    p.in_channel = false;
    // A channel without an id is not reported.
    if (!p.channel.id.empty()) p.sink.Channel(p.channel);
  } else if (p.depth == 2 && p.in_programme) {
    EndProgramme(p);
  }
  --p.depth;
}

// Guides declared in Windows-1252 (or its ISO-8859-1 name, which expat knows already).
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  // expat calls this only for encoding names it does not know; the name is matched without case.
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != "windows-1252" && lower != "cp1252") return XML_STATUS_ERROR;
  // Mapping every byte to one code point makes each byte a single-byte character, so no convert
  // function is needed.
  for (int i = 0; i < 256; ++i)
    info->map[i] = static_cast<int>(Cp1252ToCodePoint(static_cast<uint8_t>(i)));
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// Lets unique_ptr free the parser on every early return from Run.
struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// The message carries expat's current line and error text, with EBADMSG as the code.
Error NotXml(XML_Parser parser) {
  return Error::WithCode(EBADMSG, "guia: linha " +
                                      std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                                      XML_ErrorString(XML_GetErrorCode(parser)));
}

// ---- decompression

bool StartsGzip(std::string_view bytes) {
  // Fewer than two bytes never count as gzip.
  return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0x1F &&
         static_cast<uint8_t>(bytes[1]) == 0x8B;
}

// Inflates gzip members one after another; `Next` answers decompressed bytes.
class Inflater {
 public:
  // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer rather than a zlib wrapper.
  Inflater() { inflateInit2(&stream_, 16 + MAX_WBITS); }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // `input` holds compressed bytes; answers how many were written to `out`, and consumes from
  // `input` what it used. `member_done` says a member ended exactly.
  Result<size_t> Inflate(std::string& input, char* out, size_t count, bool& member_done) {
    stream_.next_in = reinterpret_cast<Bytef*>(input.data());
    stream_.avail_in = static_cast<uInt>(input.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(count);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    // Removes the consumed bytes from the front; the rest is passed again on the next call.
    input.erase(0, input.size() - stream_.avail_in);
    member_done = status == Z_STREAM_END;
    // After a member ends, inflateReset readies the stream for the next member's header, which is
    // how concatenated members are read; bytes past the end stay in `input`.
    if (status == Z_STREAM_END) inflateReset(&stream_);
    // Z_BUF_ERROR means no progress was possible with the input and room given, as when input is
    // empty mid-member, so it is not treated as damage.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return Error::WithCode(EBADMSG, "guia compactado danificado");
    }
    return count - stream_.avail_out;
  }

 private:
  z_stream stream_{};
};

// Each pass tops up the raw input, decides once from the first two bytes whether it is gzip, then
// gives expat one block: the raw bytes, or what inflate produced. Progress is reported after each
// raw read and can cancel the read. `max_bytes` bounds the total given to expat, so a small
// compressed file cannot expand without limit.
Status Run(const RawSource& raw, XmltvSink& sink, const XmltvProgress& progress, uint64_t total,
           uint64_t max_bytes) {
  Parse p(sink);
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) return Error::WithCode(ENOMEM, "guia: expat");
  p.parser = parser.get();
  XML_SetUserData(parser.get(), &p);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetUnknownEncodingHandler(parser.get(), OnUnknownEncoding, nullptr);

  std::string input;              // raw bytes not yet used
  std::vector<char> out(kChunk);  // inflated bytes
  Inflater inflater;
  // member_done starts true, so nothing is inflated until compressed bytes arrive.
  bool gzip = false, decided = false, raw_end = false, member_done = true;
  uint64_t consumed = 0, produced = 0;
  for (;;) {
    if (!raw_end && input.size() < kChunk) {
      const size_t had = input.size();
      input.resize(had + kChunk);
      auto got = raw(input.data() + had, kChunk);
      if (!got) return got.error();
      input.resize(had + *got);
      consumed += *got;
      // A read of 0 marks the end of the raw source.
      raw_end = *got == 0;
      if (progress && !progress(consumed, total)) return Error::WithCode(ECANCELED, "guia");
    }
    // A source shorter than two bytes is decided at its end and read as plain XML.
    if (!decided && (input.size() >= 2 || raw_end)) {
      decided = true;
      gzip = StartsGzip(input);
    }
    if (!decided) continue;
    const char* block = out.data();
    size_t count = 0;
    if (!gzip) {
      block = input.data();
      count = input.size();
    } else if (!input.empty() || !member_done) {
      auto inflated = inflater.Inflate(input, out.data(), out.size(), member_done);
      if (!inflated) return inflated.error();
      count = *inflated;
      // No output, an unfinished member and nothing left to read means the compressed stream ends
      // mid-member.
      if (count == 0 && !member_done && raw_end && input.empty()) {
        return Error::WithCode(EBADMSG, "guia compactado cortado");
      }
      // Bytes after a member that start no other member (padding) end the guide.
      if (member_done && (input.size() >= 2 || raw_end) && !input.empty() && !StartsGzip(input)) {
        input.clear();
        raw_end = true;
      }
    }
    produced += count;
    if (produced > max_bytes) return Error::WithCode(EFBIG, "guia passa do tamanho permitido");
    // Plain text is last once the source has ended, since all of it is in this block. Gzip is last
    // only when nothing is left to inflate and this pass produced nothing, so expat's final call
    // gets zero bytes.
    const bool last = raw_end && (gzip ? input.empty() && member_done && count == 0 : true);
    if (XML_Parse(parser.get(), block, static_cast<int>(count), last) != XML_STATUS_OK) {
      return NotXml(parser.get());
    }
    // Plain input was given to expat in full; gzip input keeps whatever inflate did not consume.
    if (!gzip) input.clear();
    if (last) break;
  }
  // A well-formed document whose root is not tv is rejected only after the whole parse.
  if (!p.root_seen || !p.root_is_tv) return Error::WithCode(EBADMSG, "guia sem elemento tv");
  return Success();
}

// Days since 1970-01-01 for a Gregorian date, counting years from March so the leap day falls
// last. Example for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 369*365+92-3+306 =
// 135080. Then 4*146097+135080-719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Exactly `count` ASCII digits starting at `at`; false when the text is too short or any byte is
// not a digit.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// The parse of ParseXmltvTime: false when the text is not a time.
bool ParseTime(std::string_view text, int64_t& utc) {
  // The accepted form is YYYYMMDDhhmm, optional seconds, optional blanks, an optional ±hhmm
  // offset, optional blanks and nothing more. The day is checked only against 1..31.
  int year, month, day, hour, minute, second = 0;
  if (!Digits(text, 0, 4, year) || !Digits(text, 4, 2, month) || !Digits(text, 6, 2, day) ||
      !Digits(text, 8, 2, hour) || !Digits(text, 10, 2, minute)) {
    return false;
  }
  size_t at = 12;
  // Seconds are optional, and 60 is accepted, adding a full minute.
  if (Digits(text, 12, 2, second)) at = 14;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return false;
  }
  while (at < text.size() && text[at] == ' ') ++at;
  int offset_minutes = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int oh, om;
    if (!Digits(text, at + 1, 2, oh) || !Digits(text, at + 3, 2, om)) return false;
    // Example: "-0300" gives -180 minutes. Subtracting the offset below adds three hours, so 20:30
    // local becomes 23:30 UTC.
    offset_minutes = (oh * 60 + om) * (text[at] == '-' ? -1 : 1);
    at += 5;
  }
  while (at < text.size() && text[at] == ' ') ++at;
  // Any other text after the offset rejects the whole time.
  if (at != text.size()) return false;
  utc = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
        hour * 3600 + minute * 60 + second - offset_minutes * 60;
  return true;
}

}  // namespace

Result<int64_t> ParseXmltvTime(std::string_view text) {
  int64_t utc = 0;
  if (!ParseTime(text, utc)) {
    return Error::WithCode(EINVAL, "not an XMLTV time: " + std::string(text));
  }
  return utc;
}

CivilTime UtcCivilTime(int64_t utc) {
  // Floor division puts negative times on the previous day with seconds in 0..86399. For example,
  // -1 gives day -1 and 86399 seconds, which is 23:59:59.
  const int64_t days = (utc >= 0 ? utc : utc - 86399) / 86400;
  const int64_t seconds = utc - days * 86400;
  // The inverse of DaysFromCivil, in 400-year eras counted from 1 March 0000.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilTime civil{};
  civil.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  civil.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the following year, because years were counted from March.
  civil.year = static_cast<int>(yoe + era * 400 + (civil.month <= 2));
  civil.hour = static_cast<int>(seconds / 3600);
  civil.minute = static_cast<int>(seconds / 60 % 60);
  civil.second = static_cast<int>(seconds % 60);
  return civil;
}

// Always writes UTC with "+0000", a form ParseTime reads back to the same value.
std::string FormatXmltvTime(int64_t utc) {
  const CivilTime t = UtcCivilTime(utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d +0000", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

Status ReadXmltvFile(const std::string& host_path, XmltvSink& sink, const XmltvProgress& progress,
                     uint64_t max_bytes) {
  auto file = OpenRegular(host_path);
  if (!file) return file.error();
  auto facts = FactsOf(*file);
  // The file size feeds progress when FactsOf succeeds, and 0 otherwise.
  const uint64_t total = facts ? facts->size : 0;
  const RawSource raw = [&](char* data, size_t count) { return ReadSome(*file, data, count); };
  return Run(raw, sink, progress, total, max_bytes);
}

Status ReadXmltvBytes(std::string_view bytes, XmltvSink& sink, uint64_t max_bytes) {
  size_t at = 0;
  const RawSource raw = [&](char* data, size_t count) -> Result<size_t> {
    // n becomes 0 once every byte has been served, which Run takes as the end. With no progress
    // callback, nothing can cancel this read.
    const size_t n = std::min(count, bytes.size() - at);
    std::memcpy(data, bytes.data() + at, n);
    at += n;
    return n;
  };
  return Run(raw, sink, {}, bytes.size(), max_bytes);
}

}  // namespace platform
