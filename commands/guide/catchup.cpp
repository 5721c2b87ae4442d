// Catch-up addresses in the forms IPTV playlists use.
#include "commands/guide/catchup.hpp"

#include <cstdio>

#include "platform/xmltv/xmltv_reader.hpp"

namespace commands::guide {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Each position is tried against the placeholders in array order and the first match is copied in;
// any other byte is copied as it stands, and inserted values are never scanned again. The calendar
// fields come from `start` alone, so "{d}" is the start's day even when `stop` falls on the next
// one.
std::string Fill(std::string_view pattern, int64_t start, int64_t stop, int64_t now) {
  const platform::CivilTime civil = platform::UtcCivilTime(start);
  // Pads to two digits: 5 becomes "05".
  const auto two = [](int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", v);
    return std::string(text);
  };
  struct Placeholder {
    std::string_view name;
    std::string value;
  } const placeholders[] = {
      {"${start}", std::to_string(start)},
      {"${end}", std::to_string(stop)},
      {"${timestamp}", std::to_string(now)},
      {"{utcend}", std::to_string(stop)},
      {"{utc}", std::to_string(start)},
      {"{start}", std::to_string(start)},
      {"{end}", std::to_string(stop)},
      {"{lutc}", std::to_string(now)},
      {"{now}", std::to_string(now)},
      {"{duration}", std::to_string(stop - start)},
      {"{offset}", std::to_string(now - start)},
      {"{Y}", std::to_string(civil.year)},
      {"{m}", two(civil.month)},
      {"{d}", two(civil.day)},
      {"{H}", two(civil.hour)},
      {"{M}", two(civil.minute)},
      {"{S}", two(civil.second)},
  };
  std::string out;
  for (size_t at = 0; at < pattern.size();) {
    bool replaced = false;
    for (const Placeholder& p : placeholders) {
      if (pattern.substr(at, p.name.size()) == p.name) {
        out += p.value;
        at += p.name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += pattern[at++];
  }
  return out;
}

// ".../name.m3u8?x" -> ".../name-{utc}-{duration}.m3u8?x"; ".../mpegts?x" ->
// ".../timeshift_abs-{utc}.ts?x".
std::string Flussonic(std::string_view url) {
  // A missing "?" gives npos, clamped to the size, so `rest` is empty.
  const size_t query = std::min(url.find('?'), url.size());
  const std::string_view path = url.substr(0, query), rest = url.substr(query);
  const size_t slash = path.rfind('/');
  // With no slash the base is empty and the whole path is the file name.
  const std::string_view base = path.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
  const std::string_view file = path.substr(base.size());
  if (file == "mpegts") return std::string(base) + "timeshift_abs-{utc}.ts" + std::string(rest);
  const size_t dot = file.rfind('.');
  const std::string_view stem = file.substr(0, dot == std::string_view::npos ? file.size() : dot);
  const std::string_view ext = file.substr(stem.size());
  return std::string(base) + std::string(stem) + "-{utc}-{duration}" + std::string(ext) +
         std::string(rest);
}

}  // namespace

std::string CatchupAddress(std::string_view url, std::string_view type, std::string_view source,
                           int64_t start, int64_t stop, int64_t now) {
  std::string kind = Lower(type);
  // The type is compared after ASCII lowering, so "Shift" counts; an unknown type becomes
  // "default" when a source pattern exists, else "shift".
  if (kind != "append" && kind != "shift" && kind != "flussonic" && kind != "fs") {
    kind = source.empty() ? "shift" : "default";
  }
  if (kind == "default") return Fill(source, start, stop, now);
  if (kind == "append") return std::string(url) + Fill(source, start, stop, now);
  if (kind == "shift") {
    // A url that already has a query gets "&" so the parameters join it.
    const char joint = url.find('?') == std::string_view::npos ? '?' : '&';
    return std::string(url) + joint + Fill("utc={utc}&lutc={lutc}", start, stop, now);
  }
  // Both "flussonic" and "fs" arrive here: the path is rewritten first, then its placeholders
  // filled.
  return Fill(Flussonic(url), start, stop, now);
}

}  // namespace commands::guide
