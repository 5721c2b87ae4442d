// The AT-SPI2 accessibility backend.
#pragma once

#include <memory>

#include "platform/accessibility/accessibility.hpp"

namespace platform {

std::unique_ptr<Accessibility> CreateAtspiAccessibility();

}  // namespace platform
