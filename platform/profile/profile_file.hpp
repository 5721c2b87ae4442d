// Reads INI (profile) files with the semantics the environment relies on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of `key` in `section` as ReadProfileString finds it, uncut; nullopt when the file,
// the section or the key is absent (an empty value is found, and empty). A file that opens
// with a UTF-8 byte order mark is read as UTF-8 and its text turned into Windows-1252.
std::optional<std::string> FindProfileValue(std::string_view section, std::string_view key,
                                            const std::string& file);

// Value of `key` in `section` of the INI file at host path `file` (Windows-1252 content),
// or `fallback` when the file, section or key is absent. Section and key names match
// without case; the value is the rest of the line after the first "=", with blanks around it
// removed and one pair of enclosing quotes removed; the first occurrence of a section or key
// counts; the result is cut to `buffer_size` - 1 characters. Comment lines (";") are skipped.
std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view fallback, size_t buffer_size,
                              const std::string& file);

}  // namespace platform
