// Script files into program lines.
#include "interpreter/script_source.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include "interpreter/state.hpp"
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

bool LoadScriptFile(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": n\u00e3o foi poss\u00edvel abrir o roteiro\n";
    return false;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  lines = ScriptLines(bytes.str());
  const std::string refusal = CheckScriptSize(path, lines.size());
  if (refusal.empty()) return true;
  std::cerr << platform::Cp1252ToUtf8(refusal) << "\n";
  return false;
}

}  // namespace interpreter
