// Clipboard text through the display, with an in-process clipboard where it has none.
#include "console/clipboard.hpp"

#include "console/console.hpp"

namespace console {
namespace {

std::string& ProcessClipboard() {
  static std::string text;
  return text;
}

}  // namespace

void CopyToClipboard(std::string_view text) {
  text = text.substr(0, text.find('\0'));  // the clipboard holds a zero-terminated text
  if (CurrentDisplay().CopyToClipboard(text)) return;
  ProcessClipboard() = std::string(text);
}

std::string PasteFromClipboard(size_t size) {
  if (size == 0) return {};
  std::string text;
  if (auto host = CurrentDisplay().PasteFromClipboard()) {
    text = std::move(*host);
  } else {
    text = ProcessClipboard();
  }
  text = text.substr(0, text.find('\0'));
  if (text.size() > size - 1) text.resize(size - 1);
  return text;
}

}  // namespace console
