// Script files into program lines.
#include "interpreter/script_source.hpp"

#include <iostream>

#include "interpreter/state.hpp"
#include "platform/files/file_system.hpp"
#include "platform/text/codepage.hpp"

namespace interpreter {

std::vector<std::string> ScriptLines(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::string text =
      platform::IsValidUtf8(bytes) ? platform::Utf8ToCp1252(bytes) : std::string(bytes);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text, start, i - start);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start);
  return lines;
}

std::string CheckScriptSize(std::string_view file_name, size_t line_count) {
  if (line_count <= static_cast<size_t>(kStoreCapacity)) return {};
  return std::string(file_name) + ": o roteiro tem " + std::to_string(line_count) +
         " linhas e o m\xE1ximo \xE9 " + std::to_string(kStoreCapacity) +
         "; nada foi executado";
}

namespace {

// No script comes near this size (5000 lines of ordinary length are a few hundred KiB); a
// larger file is refused before it is read into memory.
constexpr size_t kMaxScriptBytes = size_t{64} << 20;

// Reads a script file into `bytes`, stopping as soon as it is plainly no script: a folder or
// anything but a regular file, more than kMaxScriptBytes, or more lines than the store holds.
// Answers why it was refused (UTF-8), or nothing.
std::string ReadScriptBytes(const std::string& path, std::string& bytes) {
  const auto facts = platform::FactsOfTarget(path);
  const std::string refused = "; nada foi executado";
  if (facts && facts->directory) return path + ": \u00e9 uma pasta, n\u00e3o um roteiro" + refused;
  if (facts && !facts->regular) {
    return path + ": n\u00e3o \u00e9 um arquivo comum, n\u00e3o pode ser um roteiro" + refused;
  }
  const std::string too_large =
      path + ": o roteiro tem mais de " + std::to_string(kMaxScriptBytes >> 20) + " MiB" + refused;
  if (facts && facts->size > kMaxScriptBytes) return too_large;
  const auto file = platform::OpenRegular(path);
  if (!file) return path + ": n\u00e3o foi poss\u00edvel abrir o roteiro";
  // Line ends as ScriptLines counts them: LF, CR LF and a lone CR each end one line.
  size_t line_ends = 0;
  bool after_cr = false;
  std::string block(64 * 1024, '\0');
  for (;;) {
    const auto got = platform::ReadSome(*file, block.data(), block.size());
    if (!got) return path + ": n\u00e3o foi poss\u00edvel ler o roteiro";
    if (*got == 0) break;
    // More lines than the store holds, and the file goes on: reading stops here. At the end
    // of the file the exact count is told by the caller.
    if (line_ends > static_cast<size_t>(kStoreCapacity)) {
      return path + ": o roteiro tem mais de " + std::to_string(kStoreCapacity) +
             " linhas e o m\u00e1ximo \u00e9 " + std::to_string(kStoreCapacity) + refused;
    }
    if (bytes.size() + *got > kMaxScriptBytes) return too_large;  // it grew since
    for (size_t i = 0; i < *got; ++i) {
      const char c = block[i];
      if (c == '\r' || (c == '\n' && !after_cr)) ++line_ends;
      after_cr = c == '\r';
    }
    bytes.append(block, 0, *got);
  }
  return {};
}

}  // namespace

std::string ReadScriptFile(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (std::string refusal = ReadScriptBytes(path, bytes); !refusal.empty()) return refusal;
  lines = ScriptLines(bytes);
  return platform::Cp1252ToUtf8(CheckScriptSize(path, lines.size()));
}

bool LoadScriptFile(const std::string& path, std::vector<std::string>& lines) {
  const std::string refusal = ReadScriptFile(path, lines);
  if (refusal.empty()) return true;
  std::cerr << refusal << "\n";
  return false;
}

}  // namespace interpreter
