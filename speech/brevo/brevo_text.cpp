// Text helpers of the Portuguese engine.
#include "speech/brevo/brevo_text.hpp"

#include <cstdio>
#include <iterator>

#include "platform/files/file_stream.hpp"
#include "platform/text/codepage.hpp"

namespace speech::brevo {
namespace {

// Cap handed to ReadWholeFile. A larger file comes back as nothing, so the loaders treat it like a
// file that cannot be opened.
constexpr size_t kMaxDataFileBytes = 16u << 20;

}  // namespace

bool IsLetter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // À Á Â Ã Ç É Ê Ì Í Ñ Ó Ô Õ Ù Ú Ü and their small forms.
  const char upper = static_cast<char>(static_cast<unsigned char>(c) & ~0x20u);
  // Clearing bit 0x20 maps each small accented letter onto its capital, so the one list serves
  // both cases.
  return static_cast<unsigned char>(c) >= 0xC0 &&
         InSet(upper, "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCC\xCD\xD1\xD3\xD4\xD5\xD9\xDA\xDC");
}

bool IsSpellConsonant(char c) {
  return InSet(c, "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz\xC7\xD1\xE7\xF1");
}

char LocaleUpper(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Small letters sit 32 above their capitals in ASCII and in the 0xE0 block. 0xF7 and 0xFF are
  // kept out because subtracting 32 does not give their capital; 0xFF is handled in the switch
  // instead.
  if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 32);
  if (byte >= 0xE0 && byte != 0xF7 && byte != 0xFF) return static_cast<char>(byte - 32);
  switch (byte) {
    case 0x9A:
      return '\x8A';  // š
    case 0x9C:
      return '\x8C';  // œ
    case 0x9E:
      return '\x8E';  // ž
    case 0xFF:
      return '\x9F';  // ÿ
    default:
      return c;
  }
}

std::string LocaleUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LocaleUpper(c);
  return out;
}

// Every byte up to 0x20 counts as blank, so tabs and line ends are trimmed too. An all-blank input
// gives an empty view.
std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

std::optional<std::string> ReadDataFile(const std::string& host_path) {
  auto bytes = platform::ReadWholeFile(host_path, kMaxDataFileBytes);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::vector<std::string> SplitDataLines(std::string_view rest) {
  std::vector<std::string> lines;
  // The loop stops as soon as rest is empty, so a final line end adds no empty last line. An empty
  // line in the middle still counts: "a\n\nb" gives "a", "", "b".
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\r\n");
    lines.emplace_back(rest.substr(0, end));
    // No line end is left, so the remainder was the last line.
    if (end == std::string_view::npos) break;
    // A CR followed by LF is skipped as one line end; a lone CR or LF is skipped as one character.
    const size_t next =
        (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? end + 2 : end + 1;
    rest.remove_prefix(next);
  }
  return lines;
}

std::optional<std::vector<std::string>> ReadDataLines(const std::string& host_path) {
  std::optional<std::string> bytes = ReadDataFile(host_path);
  if (!bytes) return std::nullopt;
  return SplitDataLines(*bytes);
}

// The file name is already UTF-8, while the message is converted from Windows-1252 for the
// terminal. The line number is 1-based, as ParseLetterRules passes n + 1.
void ReportDataLine(std::string_view file, size_t line, std::string_view message) {
  const std::string text = std::string(file) + ":" + std::to_string(line) + ": " +
                           platform::Cp1252ToUtf8(message) + "\n";
  std::fputs(text.c_str(), stderr);
}

}  // namespace speech::brevo
