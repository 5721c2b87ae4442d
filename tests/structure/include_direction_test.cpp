// The runtime's folders depend one way: commands -> interpreter -> console -> speech ->
// platform, and only platform/ includes host headers (POSIX, SDL, espeak-ng, ...). These
// tests read every source of the runtime and fail on an include that goes the wrong way, so
// a new cycle is caught when it is written, not when the link breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "build_paths.hpp"

namespace {

namespace fs = std::filesystem;

// Lower folders first; a file may include from its own folder and those below it. Every
// other top-level folder (programs, tools, tests, bench) stands above all of them.
const std::vector<std::string> kLayers = {"platform", "speech", "console", "interpreter",
                                          "commands"};

// Includes that still go the wrong way while they are being moved (file, included header).
// An entry that no longer matches anything fails too, so this list only shrinks.
const std::set<std::pair<std::string, std::string>> kKnownExceptions = {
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

// A module is a .hpp/.cpp pair, named by its path without the extension.
std::string ModuleOf(const std::string& path) {
  return path.substr(0, path.rfind('.'));
}

// Module -> the modules of the runtime it includes (itself left out).
using ModuleGraph = std::map<std::string, std::set<std::string>>;

ModuleGraph RuntimeModules(const std::vector<Include>& includes) {
  ModuleGraph graph;
  for (const Include& include : includes) {
    const std::string from = ModuleOf(include.file);
    graph[from];
    if (!include.quoted || Rank(TopFolder(include.header)) == kLayers.size()) continue;
    const std::string to = ModuleOf(include.header);
    if (to != from) graph[from].insert(to);
  }
  return graph;
}

// The knots of the graph: each set of two or more modules that reach one another, found by
// Tarjan's algorithm.
std::vector<std::set<std::string>> Knots(const ModuleGraph& graph) {
  struct Walk {
    const ModuleGraph& graph;
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> on_stack;
    std::vector<std::set<std::string>> knots;
    int next = 0;
    void Visit(const std::string& module) {
      index[module] = low[module] = next++;
      stack.push_back(module);
      on_stack.insert(module);
      const auto edges = graph.find(module);
      for (const std::string& to : edges == graph.end() ? std::set<std::string>{} : edges->second) {
        if (index.count(to) == 0) {
          Visit(to);
          low[module] = std::min(low[module], low[to]);
        } else if (on_stack.count(to) != 0) {
          low[module] = std::min(low[module], index[to]);
        }
      }
      if (low[module] != index[module]) return;
      std::set<std::string> knot;
      std::string member;
      do {
        member = stack.back();
        stack.pop_back();
        on_stack.erase(member);
        knot.insert(member);
      } while (member != module);
      if (knot.size() > 1) knots.push_back(knot);
    }
  } walk{graph, {}, {}, {}, {}, {}, 0};
  for (const auto& [module, edges] : graph) {
    if (walk.index.count(module) == 0) walk.Visit(module);
  }
  return walk.knots;
}

// Knots known and still to be untied: none. A knot listed here that is gone or has changed
// fails too, so the list only shrinks.
const std::vector<std::set<std::string>> kKnownKnots = {};

// The console's modules in layers, lowest first: a module includes only modules of its own
// layer or of those below it. A new module of console/ is placed here when it is written.
const std::vector<std::vector<std::string>> kConsoleLayers = {
    // The grid and the window, and what they show and read.
    {"console_parts", "console_grid", "colours", "console_state", "console", "program_end",
     "settings", "key_codes", "clipboard", "picture", "foreground_window", "review_hooks"},
    // The keys.
    {"keyboard"},
    // Sound and voice.
    {"number_words", "recordings", "speech_shortening", "builtin_speech", "wave_output", "tone",
     "speech_host", "speech_state", "speech_log", "speech_front", "spoken_sounds", "open_word"},
    // The braille line and keyboard.
    {"braille_transcription", "braille_keyboard", "braille_display"},
    // The editors: spoken key reads, the field editor, the menu, the screen review, the
    // magnified line.
    {"key_echo", "field_editor", "menu", "screen_review", "magnified_line"},
    // What puts them together.
    {"console_setup"},
};

// The layer of a console module, or -1 when it has none.
int ConsoleLayer(const std::string& module) {
  for (size_t layer = 0; layer < kConsoleLayers.size(); ++layer) {
    const auto& names = kConsoleLayers[layer];
    if (std::find(names.begin(), names.end(), module.substr(module.find('/') + 1)) != names.end()) {
      return static_cast<int>(layer);
    }
  }
  return -1;
}

TEST(ModuleStructure, NoModuleIncludesOneThatIncludesItBack) {
  const std::vector<std::set<std::string>> knots = Knots(RuntimeModules(RuntimeIncludes()));
  for (const auto& knot : knots) {
    if (std::find(kKnownKnots.begin(), kKnownKnots.end(), knot) != kKnownKnots.end()) continue;
    std::string members;
    for (const std::string& module : knot) members += " " + module;
    ADD_FAILURE() << "these modules include one another, directly or through others:" << members;
  }
  for (const auto& known : kKnownKnots) {
    EXPECT_TRUE(std::find(knots.begin(), knots.end(), known) != knots.end())
        << "a known knot is gone or has changed: update the list of known knots";
  }
}

TEST(ModuleStructure, ConsoleModulesIncludeOnlyTheirLayerAndThoseBelow) {
  for (const auto& [module, edges] : RuntimeModules(RuntimeIncludes())) {
    if (TopFolder(module) != "console") continue;
    const int layer = ConsoleLayer(module);
    if (layer < 0) {
      ADD_FAILURE() << module << " has no place among the console's layers";
      continue;
    }
    for (const std::string& to : edges) {
      if (TopFolder(to) == "console" && ConsoleLayer(to) > layer) {
        ADD_FAILURE() << module << " includes " << to << ", a layer above it";
      }
    }
  }
}

// The knot finder itself, on small graphs: a cycle through three modules, a self-contained
// chain, and two knots joined by a one-way edge.
TEST(ModuleStructure, FindsKnots) {
  struct Case {
    ModuleGraph graph;
    std::vector<std::set<std::string>> knots;
  };
  const Case cases[] = {
      {{{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}, {{"a", "b", "c"}}},
      {{{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}, {}},
      {{{"a", {"b"}}, {"b", {"a", "c"}}, {"c", {"d"}}, {"d", {"c"}}}, {{"c", "d"}, {"a", "b"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::set<std::string>> found = Knots(c.graph);
    std::vector<std::set<std::string>> expected = c.knots;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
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

// Whether a line of source opens or walks files by itself: <filesystem> or <fstream>
// included, a file stream of the C++ library, or a stdio call that opens a file.
bool AccessesFilesDirectly(const std::string& line) {
  Include include;
  if (ParseInclude(line, include)) {
    return !include.quoted && (include.header == "filesystem" || include.header == "fstream");
  }
  const std::string code = line.substr(0, line.find("//"));
  for (const char* word : {"fopen", "freopen", "fdopen", "tmpfile", "std::ifstream",
                           "std::ofstream", "std::fstream", "std::filesystem"}) {
    for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
      const size_t after = at + std::string_view(word).size();
      const auto is_name = [&](size_t i) {
        return std::isalnum(static_cast<unsigned char>(code[i])) || code[i] == '_';
      };
      const bool starts_word = at == 0 || !is_name(at - 1);
      const bool ends_word = after == code.size() || !is_name(after);
      if (starts_word && ends_word) return true;
    }
  }
  return false;
}

// Above platform/, files are reached through platform/files, which answers every failure as
// a Result: a direct open or <filesystem> there would bring back exceptions and bare errors.
TEST(FileAccess, OnlyPlatformOpensFilesItself) {
  const fs::path root = ORAVEN_SOURCE_DIR;
  for (const std::string& layer : kLayers) {
    if (layer == "platform") continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        if (!AccessesFilesDirectly(line)) continue;
        ADD_FAILURE() << fs::relative(entry.path(), root).generic_string() << ":" << number
                      << ": opens or walks files itself; use platform/files (file_system.hpp, "
                         "file_stream.hpp) instead\n    "
                      << line;
      }
    }
  }
}

TEST(FileAccess, RecognisesDirectFileAccess) {
  struct Case {
    std::string line;
    bool direct;
  };
  const Case cases[] = {
      {"#include <filesystem>", true},
      {"#include <fstream>", true},
      {"#include <cstdio>", false},  // snprintf and the like
      {"  FILE* f = std::fopen(path, \"rb\");", true},
      {"  FILE* f = fopen(path, \"rb\");", true},
      {"  freopen(path, \"w\", stdout);", true},
      {"  std::ifstream in(path);", true},
      {"  std::ofstream out(path, std::ios::binary);", true},
      {"  std::fstream both;", true},
      {"  std::filesystem::remove(path, ignored);", true},
      {"  platform::FileOpen(path);", false},
      {"  platform::OpenStream(path, StreamMode::kRead);", false},
      {"  // fopen(x) would block here", false},
      {"  MyFopen(x);", false},
      {"  std::ifstreamish x;", false},
      {"#include \"platform/files/fstream.hpp\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AccessesFilesDirectly(c.line), c.direct) << c.line;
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
