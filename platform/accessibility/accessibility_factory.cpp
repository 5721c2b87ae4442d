// The accessibility backend: AT-SPI2, which does nothing by itself on a host without an
// accessibility bus (the null backend stands in for it in tests).
#include "platform/accessibility/atspi/atspi_accessibility.hpp"

namespace platform {

std::unique_ptr<Accessibility> CreateAccessibility() {
  return CreateAtspiAccessibility();
}

}  // namespace platform
