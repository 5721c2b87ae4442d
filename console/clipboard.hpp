// Clipboard text: the host's clipboard when the display has one (SDL) or an X desktop answers,
// else one kept in the process. Texts are Windows-1252 here; the host boundary converts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// Puts the text (up to its first zero byte) on the clipboard.
void CopyToClipboard(std::string_view text);
// The clipboard's text cut to `size` - 1 characters; empty for size 0 or 1 or no text.
std::string PasteFromClipboard(size_t size);

}  // namespace console
