// The runtime's folders depend one way: commands -> interpreter -> console -> speech ->
// platform, and only platform/ includes host headers (POSIX, SDL, espeak-ng, ...). These
// tests read every source of the runtime and fail on an include that goes the wrong way, so
// a new cycle is caught when it is written, not when the link breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lower folders first; a file may include from its own folder and those below it. Every
// other top-level folder (programs, tools, tests, bench) stands above all of them.
const std::vector<std::string> kLayers = {"platform", "speech", "console", "interpreter",
                                          "commands"};

// Includes that still go the wrong way while they are being moved (file, included header).
// An entry that no longer matches anything fails too, so this list only shrinks.
const std::set<std::pair<std::string, std::string>> kKnownExceptions = {
    {"commands/byte_buffer.cpp", "fcntl.h"},
    {"commands/byte_buffer.cpp", "sys/stat.h"},
    {"commands/byte_buffer.cpp", "unistd.h"},
    {"commands/file_channels.cpp", "sys/stat.h"},
    {"commands/file_commands.cpp", "fcntl.h"},
    {"commands/file_commands.cpp", "langinfo.h"},
    {"commands/file_commands.cpp", "locale.h"},
    {"commands/file_commands.cpp", "sys/stat.h"},
    {"commands/file_commands.cpp", "unistd.h"},
};

struct Include {
  std::string file;     // relative to the source root
  std::string header;   // as written between the quotes or angle brackets
  bool quoted = false;  // "..." rather than <...>
};

// Rank of a top-level folder: its place in kLayers, or above them all.
size_t Rank(const std::string& folder) {
  const auto found = std::find(kLayers.begin(), kLayers.end(), folder);
  return found == kLayers.end() ? kLayers.size() : static_cast<size_t>(found - kLayers.begin());
}

std::string TopFolder(const std::string& path) {
  return path.substr(0, path.find('/'));
}

// `#include "x"` or `#include <x>`, spaces allowed around the hash.
bool ParseInclude(const std::string& line, Include& include) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return false;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return false;
  const char close = line[at] == '"' ? '"' : '>';
  const size_t end = line.find(close, at + 1);
  if (end == std::string::npos) return false;
  include.quoted = close == '"';
  include.header = line.substr(at + 1, end - at - 1);
  return true;
}

std::vector<Include> RuntimeIncludes() {
  const fs::path root = ORAVEN_SOURCE_DIR;
  std::vector<Include> includes;
  for (const std::string& layer : kLayers) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      Include include;
      while (std::getline(in, line)) {
        if (!ParseInclude(line, include)) continue;
        include.file = file;
        includes.push_back(include);
      }
    }
  }
  return includes;
}

// A host header: anything in angle brackets that the C++ library does not name the C++ way
// (a ".h" or a folder in the name: <unistd.h>, <sys/stat.h>, <SDL2/SDL.h>).
bool IsHostHeader(const Include& include) {
  return !include.quoted && include.header.find_first_of("./") != std::string::npos;
}

// The problems found, known exceptions left out; `used` collects the exceptions that matched.
std::vector<std::string> WrongWayIncludes(std::set<std::pair<std::string, std::string>>& used) {
  std::vector<std::string> problems;
  for (const Include& include : RuntimeIncludes()) {
    const std::string folder = TopFolder(include.file);
    bool wrong = false;
    if (include.quoted && include.header.find('/') != std::string::npos) {
      wrong = Rank(TopFolder(include.header)) > Rank(folder);
    } else if (IsHostHeader(include)) {
      wrong = folder != "platform";
    }
    if (!wrong) continue;
    const std::pair<std::string, std::string> key{include.file, include.header};
    if (kKnownExceptions.count(key) != 0) {
      used.insert(key);
      continue;
    }
    problems.push_back(include.file + " includes " + include.header);
  }
  return problems;
}

TEST(IncludeDirection, NoFolderIncludesFromAFolderAboveIt) {
  std::set<std::pair<std::string, std::string>> used;
  const std::vector<std::string> problems = WrongWayIncludes(used);
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  EXPECT_TRUE(problems.empty());
}

TEST(IncludeDirection, EveryKnownExceptionIsStillNeeded) {
  std::set<std::pair<std::string, std::string>> used;
  WrongWayIncludes(used);
  for (const auto& exception : kKnownExceptions) {
    EXPECT_TRUE(used.count(exception) != 0)
        << exception.first << " no longer includes " << exception.second
        << ": take it off the list of known exceptions";
  }
}

// The reader itself: a quoted include across folders, a host header, and lines that only
// look like includes.
TEST(IncludeDirection, ReadsIncludeLines) {
  struct Case {
    std::string line;
    bool parsed;
    std::string header;
    bool quoted;
  };
  const Case cases[] = {
      {"#include \"console/console.hpp\"", true, "console/console.hpp", true},
      {"  #  include <sys/stat.h>", true, "sys/stat.h", false},
      {"#include <vector>", true, "vector", false},
      {"// #include \"commands/x.hpp\"", false, "", false},
      {"#define INCLUDE 1", false, "", false},
  };
  for (const Case& c : cases) {
    Include include;
    EXPECT_EQ(ParseInclude(c.line, include), c.parsed) << c.line;
    if (!c.parsed) continue;
    EXPECT_EQ(include.header, c.header) << c.line;
    EXPECT_EQ(include.quoted, c.quoted) << c.line;
  }
  EXPECT_TRUE(IsHostHeader({"", "SDL2/SDL.h", false}));
  EXPECT_FALSE(IsHostHeader({"", "string_view", false}));
  EXPECT_GT(Rank("tests"), Rank("commands"));
  EXPECT_LT(Rank("speech"), Rank("console"));
}

}  // namespace
