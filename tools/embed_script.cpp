// Build-time tool: compiles a UTF-8 script into a C++ source holding its Windows-1252 lines
// and the program title. Refuses a script that does not fit in the program store.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "interpreter/script_source.hpp"
#include "platform/text/codepage.hpp"

namespace {

std::string CppLiteral(std::string_view bytes) {
  std::string out = "\"";
  char escape[8];
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 32 && c < 127 && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(escape, sizeof escape, "\\%03o", c);  // octal never swallows a digit
      out.append(escape);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "uso: embed_script ROTEIRO TITULO SAIDA.cpp\n";
    return 2;
  }
  std::vector<std::string> lines;
  if (!interpreter::LoadScriptFile(argv[1], lines)) return 1;
  std::ofstream out(argv[3], std::ios::binary);
  out << "// Made at build time from " << argv[1] << "; do not edit.\n"
      << "#include \"interpreter/script_source.hpp\"\n"
      << "namespace interpreter {\nnamespace {\nconstexpr std::string_view kLines[] = {\n";
  for (const auto& line : lines) {
    out << "    std::string_view(" << CppLiteral(line) << ", " << line.size() << "),\n";
  }
  if (lines.empty()) out << "    std::string_view(),\n";
  out << "};\n}  // namespace\nconst EmbeddedScript kEmbeddedScript = {"
      << CppLiteral(platform::Utf8ToCp1252(argv[2])) << ", kLines, " << lines.size()
      << "};\n}  // namespace interpreter\n";
  return out ? 0 : 1;
}
