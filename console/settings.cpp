// Placeholder for the settings file reader: reads nothing, so every setting has its default.
#include "console/settings.hpp"

namespace console {
namespace {

bool legacy_fallback = true;

}  // namespace

std::string SettingsFolder() {
  return {};
}

std::string SettingsFilePath() {
  return {};
}

std::string ReadSetting(std::string_view, std::string_view) {
  return {};
}

std::string ReadRawSetting(std::string_view, std::string_view, std::string_view fallback,
                           size_t buffer_size) {
  std::string value(fallback);
  if (buffer_size > 0 && value.size() > buffer_size - 1) value.resize(buffer_size - 1);
  return value;
}

std::optional<std::string> ReadRegistryText(std::string_view, std::string_view) {
  return std::nullopt;
}

void SetLegacyFallback(bool on) {
  legacy_fallback = on;
}

bool LegacyFallback() {
  return legacy_fallback;
}

int SettingNumber(std::string_view value, int fallback) {
  size_t i = value.find_first_not_of(' ');
  if (i == std::string_view::npos || value[i] < '0' || value[i] > '9') return fallback;
  int number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    if (number < 100000000) number = number * 10 + (value[i] - '0');  // no overflow
  }
  return number;
}

}  // namespace console
