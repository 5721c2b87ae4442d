// The host's power supply: whether there is a battery, its charge, and whether mains power
// is connected.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct PowerStatus {
  bool has_battery = false;
  int battery_percent = -1;      // -1: unknown
  std::optional<bool> on_mains;  // none: unknown (no mains supply reported)
};

// Reads the kernel's power supply class (one folder per supply with "type", "capacity",
// "online"); `root` is that class folder.
PowerStatus ReadPowerStatus(const std::string& root = "/sys/class/power_supply");

}  // namespace platform
