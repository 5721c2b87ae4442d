// Cardinal and ordinal numbers in Portuguese words.
#include "speech/brevo/cardinal_words.hpp"

#include "speech/portuguese_numbers.hpp"

namespace speech::brevo {
namespace {

// Indexed by the tens digit. Entries 0 and 1 are empty because GroupWords reads 10-19 from
// kTeenWords and adds nothing for a zero tens digit.
constexpr std::array<std::string_view, 10> kTens = {"",
                                                    "",
                                                    "vinte",
                                                    "trinta",
                                                    "quarenta",
                                                    "cinq\xFC"
                                                    "enta",
                                                    "sessenta",
                                                    "setenta",
                                                    "oitenta",
                                                    "noventa"};
using speech::kHundredWords;
using speech::kScaleWordMany;
using speech::kScaleWordOne;
using speech::kTeenWords;

// Each ordinal table is indexed by one decimal digit of the number. The empty entry for zero lets
// OrdinalWords skip that place.
constexpr std::array<std::string_view, 10> kOrdinalUnits = {
    "",       "primeiro", "segundo",   "terceiro", "quarto",
    "quinto", "sexto",    "s\xE9timo", "oitavo",   "nono"};
constexpr std::array<std::string_view, 10> kOrdinalTens = {"",
                                                           "d\xE9"
                                                           "cimo",
                                                           "vig\xE9simo",
                                                           "trig\xE9simo",
                                                           "quadrag\xE9simo",
                                                           "quinquag\xE9simo",
                                                           "sexag\xE9simo",
                                                           "septuag\xE9simo",
                                                           "octag\xE9simo",
                                                           "nonag\xE9simo"};
constexpr std::array<std::string_view, 10> kOrdinalHundreds = {"",
                                                               "cent\xE9simo",
                                                               "ducent\xE9simo",
                                                               "tricent\xE9simo",
                                                               "quadrigent\xE9simo",
                                                               "quingent\xE9simo",
                                                               "seiscent\xE9simo",
                                                               "septigent\xE9simo",
                                                               "octigent\xE9simo",
                                                               "nongent\xE9simo"};

// One three-digit group, without its magnitude ("cento e vinte").
std::string GroupWords(int group) {
  // A zero group has no words; CardinalWords already skips such groups before calling.
  if (group == 0) return "";
  // Exactly 100 has its own word. Any other group with hundreds digit 1 goes through
  // kHundredWords[1].
  if (group == 100) return "cem";
  const int h = group / 100;
  const int t = group / 10 % 10;
  const int u = group % 10;
  std::string out;
  if (h != 0) {
    out += kHundredWords[h];
    // Whole hundreds, e.g. 300, end here with no "e".
    if (t == 0 && u == 0) return out;
    out += " e ";
  }
  // With tens digit 1 the whole 10-19 is one word, taken from kTeenWords by the units digit. For
  // example, 215 gives kHundredWords[2], " e ", kTeenWords[5].
  if (t == 1) return out + std::string(kTeenWords[u]);
  if (t >= 2) {
    out += kTens[t];
    if (u == 0) return out;
    out += " e ";
  }
  // Reached with a zero tens digit, or after "e" following the tens word. For example, 305 gives
  // kHundredWords[3], " e ", kUnitWords[5].
  if (u != 0) out += kUnitWords[u];
  return out;
}

}  // namespace

// The groups are read from the largest down. The "e" joins the last group to those before it
// only when that group is under a hundred or a whole number of hundreds ("mil e duzentos",
// "mil e cinquenta", but "mil duzentos e trinta e quatro"); a thousands group of one is "mil".
std::string CardinalWords(int64_t n) {
  // Zero and negatives both read "zero". Larger values are clamped, so five groups of three digits
  // always suffice.
  if (n <= 0) return "zero";
  if (n > kLargestCardinal) n = kLargestCardinal;
  int groups[5];
  // groups[0] holds the highest three digits and groups[4] the lowest. For example, 1 234 leaves
  // groups[3] = 1 and groups[4] = 234.
  for (int i = 4; i >= 0; --i) {
    groups[i] = static_cast<int>(n % 1000);
    n /= 1000;
  }
  int last = 4;
  while (groups[last] == 0) --last;
  std::string out;
  for (int i = 0; i <= last; ++i) {
    if (groups[i] == 0) continue;
    // For 1 200, groups[4] = 200 and 200 % 100 == 0, so "e " is added before it. For 1 234, 234 is
    // neither under 100 nor whole hundreds, so no "e" is added.
    if (i == last && !out.empty() && (groups[i] < 100 || groups[i] % 100 == 0)) out += "e ";
    // A thousands group of exactly one is the scale word alone, with no unit word before it.
    if (i == 3 && groups[i] == 1) {
      out += kScaleWordOne[i];
      continue;
    }
    out += GroupWords(groups[i]);
    // groups[4] is the units group and takes no scale word. The other groups take the singular
    // scale word when the group is 1 and the plural otherwise.
    if (i < 4) out += " " + std::string(groups[i] == 1 ? kScaleWordOne[i] : kScaleWordMany[i]);
  }
  return out;
}

// Zero and negatives give "zero". From 2000 on the tables would need a multiplier before the
// thousands word, so the cardinal is read instead.
std::string OrdinalWords(int64_t n, char gender) {
  if (n <= 0) return "zero";
  if (n >= 2000) return CardinalWords(n);
  // Thousands, hundreds, tens and units each come from one digit. For example, 1 023 gives the
  // thousands word, kOrdinalTens[2] and kOrdinalUnits[3], with the empty hundreds entry skipped.
  const std::string_view parts[] = {n >= 1000 ? std::string_view("mil\xE9simo") : "",
                                    kOrdinalHundreds[n / 100 % 10], kOrdinalTens[n / 10 % 10],
                                    kOrdinalUnits[n % 10]};
  std::string out;
  for (const std::string_view part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
    // Every table entry ends in o, so the feminine replaces the last letter of each part as it is
    // appended (primeiro becomes primeira). Any gender other than 'f' stays masculine.
    if (gender == 'f') out.back() = 'a';
  }
  return out;
}

}  // namespace speech::brevo
