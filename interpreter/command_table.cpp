// The installed command table: one hash map from folded keyword to handler.
#include "interpreter/command_table.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace interpreter {
namespace {

using Table = std::unordered_map<std::string_view, Handler>;

// Created empty at first use, so FindCommand before any install finds nothing. Its keys are views
// into the families' keyword strings, which must outlive it.
Table& InstalledTable() {
  static Table table;
  return table;
}

}  // namespace

void InstallCommandFamilies(std::span<const CommandFamily> families) {
  Table& table = InstalledTable();
  // Cleared first, so a second install replaces the table instead of merging into it.
  table.clear();
  for (const CommandFamily& family : families) {
    for (const CommandEntry& entry : family) {
      // emplace leaves the first entry in place and reports false for a repeated keyword.
      if (!table.emplace(entry.keyword, entry.handler).second) {
        std::fprintf(stderr, "keyword defined twice: %s\n", std::string(entry.keyword).c_str());
        std::abort();
      }
    }
  }
}

Handler FindCommand(std::string_view folded_word) {
  const Table& table = InstalledTable();
  const auto found = table.find(folded_word);
  return found == table.end() ? nullptr : found->second;
}

}  // namespace interpreter
