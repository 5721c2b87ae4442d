// No desktop (no X server answers): no other windows, keys and clicks go nowhere.
#pragma once

#include "platform/desktop/desktop.hpp"

namespace platform {

class NullDesktop : public Desktop {
 public:
  bool Present() const override { return false; }
  std::optional<KeyStroke> KeyForCharacter(uint8_t) override { return std::nullopt; }
  std::optional<KeyStroke> DeadKeyFor(uint8_t) override { return std::nullopt; }
  std::optional<uint32_t> KeyForVirtualKey(int) override { return std::nullopt; }
  std::optional<uint32_t> KeyForModifier(int) override { return std::nullopt; }
  void SendKey(uint32_t, bool) override {}
  void MovePointer(ScreenPoint) override {}
  void SendLeftButton(bool) override {}
  std::vector<DesktopWindow> Windows() override { return {}; }
  std::optional<std::string> ActiveWindowTitle() override { return std::nullopt; }
  std::optional<ScreenPoint> ActiveWindowCorner() override { return std::nullopt; }
  void Act(uint64_t, WindowAction) override {}
  Status CopyToClipboard(std::string_view) override {
    return Error::WithCode(ENOTSUP, "no desktop clipboard");
  }
  std::optional<std::string> PasteFromClipboard() override { return std::nullopt; }
};

}  // namespace platform
