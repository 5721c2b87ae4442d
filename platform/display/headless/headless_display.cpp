// The display without a screen: everything but the key script is a no-op.
#include "platform/display/headless/headless_display.hpp"

namespace platform {

HeadlessDisplay::HeadlessDisplay(std::optional<std::string> keys_path, MessageQueue& queue)
    : keys_(std::move(keys_path), queue) {}

}  // namespace platform
