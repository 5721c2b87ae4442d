// Folding tables for Windows-1252 text: case and accents off, built once at compile time.
#include "commands/guide/guide_names.hpp"

#include <array>
#include <cstdint>

namespace commands::guide {
namespace {

// The table maps each byte to its folded byte. It starts as identity, then maps A..Z to a..z, then
// maps each byte of `from` to the byte at the same position in `to`.
constexpr std::array<char, 256> MakeFoldTable() {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<char>(i);
  // 32 is the ASCII distance from an upper-case letter to its lower-case one.
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<char>(c + 32);
  // Accented letters of Windows-1252 (both cases) and their plain letters.
  constexpr std::string_view from =
      "\xC0\xC1\xC2\xC3\xC4\xC5\xE0\xE1\xE2\xE3\xE4\xE5\xC7\xE7\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB"
      "\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF\xD1\xF1\xD2\xD3\xD4\xD5\xD6\xD8\xF2\xF3\xF4\xF5\xF6\xF8"
      "\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC\xDD\xFD\xFF\x9F\x8A\x9A\x8E\x9E";
  constexpr std::string_view to =
      "aaaaaaaaaaaacceeeeeeeeiiiiiiiinnoooooooooooouuuuuuuuyyyyssz"
      "z";
  // Keeps the pairs aligned: a byte without a partner would fail the build.
  static_assert(from.size() == to.size());
  for (size_t i = 0; i < from.size(); ++i) {
    table[static_cast<uint8_t>(from[i])] = to[i];
  }
  return table;
}

constexpr std::array<char, 256> kFold = MakeFoldTable();

// Only tested on folded text, so only lower-case letters and digits form words. Every other byte
// splits words, including bytes the table leaves unchanged.
bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Marks of picture quality, codec or frame rate that playlists add and guides leave out.
bool IsQualityMark(std::string_view word) {
  static constexpr std::string_view kMarks[] = {"hd",     "fhd",   "uhd",   "sd",   "hq",
                                                "4k",     "8k",    "hevc",  "h264", "h265",
                                                "fullhd", "50fps", "60fps", "hdr"};
  for (const std::string_view mark : kMarks) {
    if (word == mark) return true;
  }
  // "720p", "1080i", "2160p" and the like.
  if (word.size() >= 4 && (word.back() == 'p' || word.back() == 'i')) {
    for (size_t i = 0; i + 1 < word.size(); ++i) {
      if (word[i] < '0' || word[i] > '9') return false;
    }
    return true;
  }
  return false;
}

}  // namespace

void FoldForSearch(std::string_view text, std::string& out) {
  out.resize(text.size());
  // Each byte is looked up in the table, so the output always has the input's length.
  for (size_t i = 0; i < text.size(); ++i) out[i] = kFold[static_cast<uint8_t>(text[i])];
}

std::string FoldForSearch(std::string_view text) {
  std::string out;
  FoldForSearch(text, out);
  return out;
}

// For example, "Globo - SP 4K" gives the words "globo", "sp" and "4k"; "4k" is dropped, leaving
// "globo sp".
std::string ChannelKey(std::string_view name) {
  const std::string folded = FoldForSearch(name);
  std::string key;
  size_t at = 0;
  while (at < folded.size()) {
    while (at < folded.size() && !IsWordByte(folded[at])) ++at;
    const size_t start = at;
    while (at < folded.size() && IsWordByte(folded[at])) ++at;
    const std::string_view word(folded.data() + start, at - start);
    // Trailing separators leave an empty word at the end; it is skipped.
    if (word.empty() || IsQualityMark(word)) continue;
    if (!key.empty()) key.push_back(' ');
    key.append(word);
  }
  return key;
}

}  // namespace commands::guide
