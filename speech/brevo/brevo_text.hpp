// Text helpers shared by the stages of the Portuguese engine: its character sets, the locale's
// upper-casing, trimming, reading its data files line by line, and reporting a bad line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace speech::brevo {

inline bool InSet(char c, std::string_view set) {
  return c != 0 && set.find(c) != std::string_view::npos;
}

// Letters of the normaliser and the tokeniser: A-Z, a-z and the accented letters Portuguese
// (and a few loan words) use, both cases.
bool IsLetter(char c);
// Consonants as the normaliser spells them: B-Z without vowels, Ç, Ñ, both cases.
bool IsSpellConsonant(char c);
inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The Windows locale's upper-casing of Windows-1252: a-z, the accented small letters (not the
// division sign), and the three small letters of 0x9A-0x9E and ÿ, whose capitals live elsewhere.
char LocaleUpper(char c);
std::string LocaleUpper(std::string_view text);

// Blanks and control characters off both ends.
std::string_view Trim(std::string_view text);

// The lines of a data file given by a host path, each without its line end (LF, CR LF or CR);
// nothing when the file cannot be opened. Files larger than 16 MiB are refused: no data file
// of the engine comes near that.
std::optional<std::vector<std::string>> ReadDataLines(const std::string& host_path);
std::optional<std::string> ReadDataFile(const std::string& host_path);
// The lines of a file's text, split at LF, CR LF and CR.
std::vector<std::string> SplitDataLines(std::string_view text);

// A bad line of a data file: "file:line: message" on standard error; `file` is a host path
// (UTF-8), `message` Windows-1252.
void ReportDataLine(std::string_view file, size_t line, std::string_view message);

}  // namespace speech::brevo
