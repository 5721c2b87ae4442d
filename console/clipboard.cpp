// Clipboard text through the display, else the desktop (a console without a window of its
// own under X), with an in-process clipboard where neither has one.
#include "console/clipboard.hpp"

#include "console/console.hpp"
#include "console/console_parts.hpp"
#include "platform/desktop/desktop.hpp"

namespace console {
namespace {

struct OwnClipboard {
  std::string text;
};

std::string& ProcessClipboard() {
  return ConsolePart<OwnClipboard>().text;
}

}  // namespace

void CopyToClipboard(std::string_view text) {
  text = text.substr(0, text.find('\0'));  // the clipboard holds a zero-terminated text
  if (CurrentDisplay().CopyToClipboard(text)) return;
  if (platform::OpenDesktop()->CopyToClipboard(text)) return;
  ProcessClipboard() = std::string(text);
}

std::string PasteFromClipboard(size_t size) {
  if (size == 0) return {};
  std::string text;
  if (auto host = CurrentDisplay().PasteFromClipboard()) {
    text = std::move(*host);
  } else if (auto desktop = platform::OpenDesktop()->PasteFromClipboard()) {
    text = std::move(*desktop);
  } else {
    text = ProcessClipboard();
  }
  text = text.substr(0, text.find('\0'));
  if (text.size() > size - 1) text.resize(size - 1);
  return text;
}

}  // namespace console
