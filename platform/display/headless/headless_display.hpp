// The display without a screen: shows nothing (the console's grid is the truth) and types
// the keys of the ORAVEN_KEYS script.
#pragma once

#include <optional>
#include <string>

#include "platform/display/display.hpp"
#include "platform/display/headless/key_script.hpp"

namespace platform {

class HeadlessDisplay : public Display {
 public:
  // `keys_path`: the key script (host path), none for no keys.
  explicit HeadlessDisplay(std::optional<std::string> keys_path, MessageQueue& queue = Messages());

  std::string_view Name() const override { return "headless"; }
  void DrawRun(int, int, const uint8_t*, int, uint8_t, const Rgb[16]) override {}
  void SetCursor(int, int) override {}
  void ShowCaret(bool) override {}
  void SetTitle(std::string_view) override {}
  void Present() override {}
  MessageSource* Input() override { return &keys_; }
  void SetWaitingForKey(bool waiting) override { keys_.SetWaiting(waiting); }
  bool HasFocus() const override { return true; }

 private:
  KeyScript keys_;
};

}  // namespace platform
