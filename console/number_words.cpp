// Number words: a number cut into groups of three digits, each read with its scale word.
#include "console/number_words.hpp"

#include <algorithm>
#include <array>

#include "speech/portuguese_numbers.hpp"

namespace console {
namespace {

// Indexed by a single digit. GroupWords reads it only for a units digit other than 0, because
// NumberWords answers 0 itself.
constexpr std::array<std::string_view, 10> kUnits = {"zero",  "um",   "dois", "tres", "quatro",
                                                     "cinco", "seis", "sete", "oito", "nove"};
// Indexed by the tens digit. The two empty entries are never read: tens 0 adds no word, and tens 1
// goes through kTeenWords instead.
constexpr std::array<std::string_view, 10> kTens = {"",         "",          "vinte",    "trinta",
                                                    "quarenta", "cinquenta", "sessenta", "setenta",
                                                    "oitenta",  "noventa"};
using speech::kHundredWords;
using speech::kScaleWordMany;
using speech::kScaleWordOne;
using speech::kTeenWords;

// Words of a group of three digits (0 to 999); empty for 0.
std::string GroupWords(int group) {
  if (group == 0) return {};
  // An exact 100 has its own word. Any other group with hundreds joins kHundredWords to the rest
  // with " e ", so 101 gives kHundredWords[1] + " e um".
  if (group == 100) return "cem";
  const int hundreds = group / 100, tens = group / 10 % 10, units = group % 10;
  std::string words;
  if (hundreds != 0) {
    words += kHundredWords[hundreds];
    if (group % 100 != 0) words += " e ";
  }
  // Ten to nineteen take a single word chosen by the units digit, and it returns at once so the
  // units word is not added too. For example, 215 gives kHundredWords[2] + " e " + kTeenWords[5].
  if (tens == 1) return words + std::string(kTeenWords[units]);
  if (tens >= 2) {
    words += kTens[tens];
    if (units != 0) words += " e ";
  }
  if (units != 0) words += kUnits[units];
  return words;
}

}  // namespace

std::string NumberWords(int64_t value) {
  // A negative value clamps to 0 and reads "zero". Values above the largest spoken number read as
  // that number.
  value = std::clamp<int64_t>(value, 0, kLargestSpokenNumber);
  if (value == 0) return "zero";
  std::array<int, 5> groups{};
  // Group 4 holds the last three digits and group 0 the first. For example, 1 234 567 gives {0, 0,
  // 1, 234, 567}.
  for (int i = 4; i >= 0; --i, value /= 1000) groups[i] = static_cast<int>(value % 1000);
  int last = 4;
  while (groups[last] == 0) --last;
  std::string text;
  for (int i = 0; i <= last; ++i) {
    if (groups[i] == 0) continue;
    // "e " goes before the final non-zero group only when words already precede it.
    if (i == last && !text.empty()) text += "e ";
    text += GroupWords(groups[i]);
    // Groups 0 to 3 carry a scale word, singular when the group is exactly 1. Group 4 has none.
    if (i < 4) text += " " + std::string(groups[i] == 1 ? kScaleWordOne[i] : kScaleWordMany[i]);
  }
  // "um mil" is read as "mil", but "um milh..." keeps its "um".
  if (text.starts_with("um mil") && !text.starts_with("um milh")) text.erase(0, 3);
  return text;
}

// Only a final "um" or "dois" takes the feminine recordings. Elsewhere the masculine word is kept.
std::string NumberWordRecording(std::string_view word, Gender gender, bool last_word) {
  if (gender == Gender::kFeminine && last_word) {
    if (word == "um") return "_uma";
    if (word == "dois") return "_duas";
  }
  std::string plain(word == "dezessete" ? std::string_view("dezeset") : word);
  for (char& c : plain) {
    if (c == '\xE3') c = 'a';
    if (c == '\xF5') c = 'o';
  }
  std::string name = "_" + plain;
  // The name is cut to 8 characters counting the "_". So "quarenta" becomes "_quarent", and
  // "dezessete", mapped above, becomes "_dezeset".
  if (name.size() > 8) name.resize(8);
  return name;
}

}  // namespace console
