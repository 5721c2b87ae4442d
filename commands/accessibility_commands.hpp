// MSAA: following the focus of other programs through the accessibility layer, and reading
// the name, role, state, value and place of the focused object or of the object at a point.
#pragma once

#include <memory>
#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/state.hpp"
#include "platform/accessibility/accessibility.hpp"

namespace commands {

bool Msaa(interpreter::State& state, std::string_view args);

// Replaces the accessibility backend (tests); the events and the current object are dropped.
void UseAccessibility(std::unique_ptr<platform::Accessibility> backend);

interpreter::CommandFamily AccessibilityCommands();

}  // namespace commands
