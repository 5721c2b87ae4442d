// Reads INI (profile) files with the semantics the environment relies on.
#include "platform/profile/profile_file.hpp"

#include <array>
#include <filesystem>
#include <fstream>

#include "platform/text/codepage.hpp"
#include "platform/text/upper_case.hpp"

namespace platform {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Reads through istream::read, which turns the stream buffer's exceptions (a folder, an I/O
// error) into a bad stream instead of letting them escape.
std::optional<std::string> ReadWholeFile(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  std::array<char, 4096> chunk;
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    text.append(chunk.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  if (text.starts_with(kUtf8Mark)) return Utf8ToCp1252(std::string_view(text).substr(3));
  return text;
}

// Blanks around names and values; the '\r' of a CR LF line ends up here too.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string_view TakeLine(std::string_view& text) {
  const size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view section, std::string_view key,
                                            const std::string& file) {
  const std::optional<std::string> text = ReadWholeFile(file);
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  bool inside = false;  // in the first block of `section`; later blocks of it never count
  while (!rest.empty()) {
    const std::string_view line = Trim(TakeLine(rest));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (inside) return std::nullopt;
      const std::string_view name = line.substr(1, line.find(']') - 1);
      inside = EqualIgnoringCase(Trim(name), section);
      continue;
    }
    const size_t equals = line.find('=');
    if (!inside || equals == std::string_view::npos) continue;
    if (EqualIgnoringCase(Trim(line.substr(0, equals)), key)) {
      return std::string(Unquote(Trim(line.substr(equals + 1))));
    }
  }
  return std::nullopt;
}

std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view fallback, size_t buffer_size,
                              const std::string& file) {
  std::string value = FindProfileValue(section, key, file).value_or(std::string(fallback));
  if (value.size() >= buffer_size) value.resize(buffer_size == 0 ? 0 : buffer_size - 1);
  return value;
}

}  // namespace platform
