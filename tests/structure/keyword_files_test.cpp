// Each command family's keywords are listed beside it in commands/command_families.cpp, so a
// keyword leads to its file in one step. These tests hold that list against the keyword
// tables in the files themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "build_paths.hpp"

namespace {

namespace fs = std::filesystem;

using KeywordsByFile = std::map<std::string, std::set<std::string>>;

std::string ReadSource(const std::string& path) {
  std::ifstream in(fs::path(ORAVEN_SOURCE_DIR) / path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void AddWords(std::string_view text, std::set<std::string>& words) {
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) words.insert(word);
}

// "// path.cpp: KEYWORD ..." and the "// ..." lines that continue it; a parenthesis ends the
// words of a line.
KeywordsByFile ListedKeywords(const std::string& source) {
  KeywordsByFile listed;
  std::istringstream in(source);
  std::string line, file;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, 3, "// ") != 0) {
      file.clear();
      continue;
    }
    std::string_view text = std::string_view(line).substr(start + 3);
    text = text.substr(0, text.find('('));
    const size_t colon = text.find(".cpp: ");
    if (colon != std::string_view::npos) {
      file = std::string(text.substr(0, colon + 4));
      AddWords(text.substr(colon + 6), listed[file]);
    } else if (!file.empty()) {
      AddWords(text, listed[file]);
    }
  }
  return listed;
}

// The plain keywords of a file's table: {"KEYWORD", Handler}; spellings with accented letters
// (written as escapes) are aliases of a plain one and are left out.
std::set<std::string> TableKeywords(const std::string& source) {
  std::set<std::string> keywords;
  const size_t table = source.find("CommandEntry k");
  if (table == std::string::npos) return keywords;
  const size_t end = source.find("};", table);
  for (size_t at = source.find("{\"", table); at < end; at = source.find("{\"", at + 1)) {
    const size_t close = source.find('"', at + 2);
    const std::string keyword = source.substr(at + 2, close - at - 2);
    if (keyword.find('\\') == std::string::npos) keywords.insert(keyword);
  }
  return keywords;
}

TEST(KeywordFiles, ListedKeywordsAreThoseOfEachFilesTable) {
  const KeywordsByFile listed = ListedKeywords(ReadSource("commands/command_families.cpp"));
  ASSERT_FALSE(listed.empty());
  for (const auto& [file, keywords] : listed) {
    EXPECT_EQ(keywords, TableKeywords(ReadSource(file))) << file;
  }
}

TEST(KeywordFiles, EveryFileWithAKeywordTableIsListed) {
  const KeywordsByFile listed = ListedKeywords(ReadSource("commands/command_families.cpp"));
  const fs::path root = ORAVEN_SOURCE_DIR;
  for (const char* folder : {"interpreter", "commands"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".cpp") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      if (TableKeywords(ReadSource(file)).empty()) continue;
      EXPECT_EQ(listed.count(file), 1u) << file << " has a keyword table but is not listed";
    }
  }
}

// The list reader: a family over two lines, a note in parentheses, and plain comments that
// name no file.
TEST(KeywordFiles, ReadsTheList) {
  const std::string source =
      "  // The families.\n"
      "  // a/one.cpp: SOMA DIVIDE\n"
      "  // TROCA\n"
      "  One(),\n"
      "  // b/two.cpp: LE (console forms)\n"
      "  Two(),\n";
  const KeywordsByFile expected = {{"a/one.cpp", {"SOMA", "DIVIDE", "TROCA"}},
                                   {"b/two.cpp", {"LE"}}};
  EXPECT_EQ(ListedKeywords(source), expected);
  EXPECT_EQ(
      TableKeywords("constexpr CommandEntry kX[] = {\n {\"LE\", Le},\n {\"L\\xCA\", Le},\n};"),
      std::set<std::string>{"LE"});
}

}  // namespace
