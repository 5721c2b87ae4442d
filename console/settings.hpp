// The environment's settings file (Oraven.ini): where it is, the shared reader with its "@"
// shorthands and legacy fallback, and the raw reads. Settings are never cached or written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// Host folder holding Oraven.ini: the per-user settings folder when the file is there, else
// the Windows directory when the file is there, else the per-user folder.
std::string SettingsFolder();

// Host path of the settings file (SettingsFolder() + "/Oraven.ini", matched without case).
std::string SettingsFilePath();

// The shared reader: value up to 254 characters, legacy fallback, "@" expansion.
std::string ReadSetting(std::string_view section, std::string_view key);

// The raw read: settings file only, no fallback, no expansion; up to buffer_size - 1 chars.
std::string ReadRawSetting(std::string_view section, std::string_view key,
                           std::string_view fallback, size_t buffer_size = 80);

// Registry value read from registry.ini in the settings folder ("root\path\value").
std::optional<std::string> ReadRegistryText(std::string_view root, std::string_view path);

// The legacy fallback flag: true from start until the speech front sets it.
void SetLegacyFallback(bool on);
bool LegacyFallback();

// Whole number as the key table reads it: leading blanks, digits up to the first other
// character; empty or non-numeric text gives `fallback`.
int SettingNumber(std::string_view value, int fallback = 0);

}  // namespace console
