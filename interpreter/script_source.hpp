// Turns a script file's bytes into program lines: UTF-8 or Windows-1252 in, Windows-1252
// lines out; and the store's limit on their number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace interpreter {

// Lines end with CR LF, LF or a lone CR; a file that is not valid UTF-8 is Windows-1252.
std::vector<std::string> ScriptLines(std::string_view file_bytes);

// Empty when `line_count` fits in the program store; else the message (Windows-1252) that
// names the file and its line count.
std::string CheckScriptSize(std::string_view file_name, size_t line_count);

// Reads a script file and checks its size; answers why it was refused (UTF-8), or nothing.
std::string ReadScriptFile(const std::string& path, std::vector<std::string>& lines);
// The same, saying why on the standard error.
bool LoadScriptFile(const std::string& path, std::vector<std::string>& lines);

// The embedded script of a program, made at build time.
struct EmbeddedScript {
  std::string_view title;
  const std::string_view* lines;
  size_t line_count;
};
extern const EmbeddedScript kEmbeddedScript;

}  // namespace interpreter
