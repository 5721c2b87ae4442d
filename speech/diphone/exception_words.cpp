// The built-in voice's exception words: respellings read from portug.exc, taken as written,
// sorted for binary search.
#include "speech/diphone/exception_words.hpp"

#include <algorithm>
#include <string_view>

#include "platform/files/file_stream.hpp"

namespace speech::diphone {

// Once kMaxEntries entries are held, further entries are dropped without notice here;
// LoadExceptionWords checks the same limit first so that it can report those lines.
void ExceptionWords::Add(std::string word, std::string respelling) {
  if (entries_.size() >= kMaxEntries) return;
  entries_.emplace_back(std::move(word), std::move(respelling));
  // Any addition clears the flag, so a batch of Add calls costs one sort, at the next Find.
  sorted_ = false;
}

const std::pair<std::string, std::string>* ExceptionWords::Find(std::string_view word) const {
  // Find is const but sorts entries_ in place, which is why entries_ and sorted_ are mutable.
  if (!sorted_) {
    // Stable, so that of two lines for the same word the first in the file wins.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted_ = true;
  }
  // lower_bound needs the list sorted by word and lands on the first of equal words, which after
  // the stable sort is the earliest line.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), word,
                             [](const auto& entry, std::string_view w) { return entry.first < w; });
  return (it != entries_.end() && it->first == word) ? &*it : nullptr;
}

std::optional<std::string> ExceptionWords::Lookup(std::string_view word) const {
  if (const auto* hit = Find(word)) return hit->second;
  if (word.empty() || (word.back() != 's' && word.back() != 'm')) return std::nullopt;
  // Only one letter is set aside, and only after the whole word missed. For example, "casas"
  // absent and "casa" listed as "kaza" gives "kazas".
  if (const auto* hit = Find(word.substr(0, word.size() - 1))) return hit->second + word.back();
  return std::nullopt;
}

std::optional<ExceptionWords> LoadExceptionWords(const std::string& host_path,
                                                 std::vector<std::string>* problems) {
  const auto text = platform::ReadWholeFile(host_path);
  if (!text) return std::nullopt;
  ExceptionWords words;
  std::string_view rest = *text;
  for (int number = 1; !rest.empty(); ++number) {
    std::string line(rest.substr(0, rest.find('\n')));
    // The +1 skips the newline; min keeps remove_prefix in range for a last line without one (rest
    // "ab" removes 2, not 3).
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 255) line.resize(255);
    // Blank lines still advance `number`, so reported line numbers match the file.
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    std::string problem;
    if (equals == std::string::npos) {
      problem = "linha sem \"=\"";
    } else if (words.size() >= ExceptionWords::kMaxEntries) {
      problem =
          "mais de 15000 exce\xE7\xF5"
          "es";
    } else {
      std::string respelling = line.substr(equals + 1);
      // With no '|', find gives npos and min keeps the whole respelling; "a=b|c" gives "b".
      respelling.resize(std::min(respelling.size(), respelling.find('|')));
      // The key is the text before the first '=', as written; "a=b=c" gives word "a" and
      // respelling "b=c".
      words.Add(line.substr(0, equals), std::move(respelling));
    }
    if (!problem.empty() && problems)
      problems->push_back(host_path + ":" + std::to_string(number) + ": " + problem);
  }
  return words;
}

}  // namespace speech::diphone
