// The built-in voice's exception words: respellings read from portug.exc, taken as written,
// sorted for binary search.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace speech::diphone {

class ExceptionWords {
 public:
  static constexpr size_t kMaxEntries = 15000;

  // Entries may come in any order; the list sorts itself before the first look-up.
  void Add(std::string word, std::string respelling);
  // The respelling of `word`; when absent and the word ends in "s" or "m", that letter is set
  // aside and the rest looked up, and a hit gets it back at its end.
  std::optional<std::string> Lookup(std::string_view word) const;
  size_t size() const { return entries_.size(); }

 private:
  const std::pair<std::string, std::string>* Find(std::string_view word) const;

  mutable bool sorted_ = true;
  mutable std::vector<std::pair<std::string, std::string>> entries_;
};

// Reads "word=respelling|comment" lines (at most 255 characters each, blank lines skipped);
// nothing when the file cannot be opened. A line without "=" is reported in `problems` and
// skipped; so are lines past the 15000th entry.
std::optional<ExceptionWords> LoadExceptionWords(const std::string& host_path,
                                                 std::vector<std::string>* problems);

}  // namespace speech::diphone
