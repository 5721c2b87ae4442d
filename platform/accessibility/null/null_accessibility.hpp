// The accessibility backend of a host without an accessibility layer: no events, no objects.
#pragma once

#include "platform/accessibility/accessibility.hpp"

namespace platform {

class NullAccessibility : public Accessibility {
 public:
  void StartEvents(std::function<void(const AccessibleEvent&)>) override {}
  void StopEvents() override {}
  void DeliverEvents() override {}
  std::optional<AccessibleInfo> DescribeEventObject(uint64_t) override { return std::nullopt; }
  std::optional<AccessibleInfo> DescribeObjectAt(int, int) override { return std::nullopt; }
};

}  // namespace platform
