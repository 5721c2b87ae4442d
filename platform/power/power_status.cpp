// Power status from the kernel's power supply class in sysfs.
#include "platform/power/power_status.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

std::optional<int> Number(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(text.substr(0, 9));
}

}  // namespace

PowerStatus ReadPowerStatus(const std::string& root) {
  PowerStatus status;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    const std::string type = FirstLine(entry.path() / "type");
    if (type == "Battery") {
      // A laptop may have two batteries: the first one with a charge speaks for both.
      status.has_battery = true;
      const auto capacity = Number(FirstLine(entry.path() / "capacity"));
      if (capacity && status.battery_percent < 0) status.battery_percent = std::min(*capacity, 100);
    } else if (type == "Mains") {
      const auto online = Number(FirstLine(entry.path() / "online"));
      if (online) status.on_mains = status.on_mains.value_or(false) || *online != 0;
    }
  }
  return status;
}

}  // namespace platform
