// Money, dates, times and percentages read as people say them.
#include "speech/brevo/natural_reading.hpp"

#include <array>
#include <cstdint>

#include "speech/brevo/brevo_text.hpp"
#include "speech/brevo/cardinal_words.hpp"

namespace speech::brevo {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "janeiro", "fevereiro", "mar\xE7o", "abril",   "maio",     "junho",
    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};

// The cardinal's words without the blank that a final "mil " or "milhão " keeps.
std::string Words(int64_t n) {
  std::string words = CardinalWords(n);
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// Hours are feminine: "uma", "duas", "vinte e uma".
std::string HourWords(int hour) {
  std::string words = Words(hour);
  if (hour % 10 == 1 && hour != 11) words.replace(words.size() - 2, 2, "uma");
  if (hour % 10 == 2 && hour != 12) words.replace(words.size() - 4, 4, "duas");
  return words;
}

bool DigitAt(std::string_view text, size_t i) {
  return i < text.size() && IsDigit(text[i]);
}

// Reads `at_least` to `at_most` digits at `i`, with no digit after them, moving past them.
std::optional<int> Digits(std::string_view text, size_t& i, size_t at_least, size_t at_most) {
  size_t n = 0;
  int value = 0;
  while (n < at_most && DigitAt(text, i + n)) value = value * 10 + (text[i + n++] - '0');
  if (n < at_least || DigitAt(text, i + n)) return std::nullopt;
  i += n;
  return value;
}

// Digits with "." between groups of three ("1.234.567"), moving past them.
std::optional<int64_t> GroupedNumber(std::string_view text, size_t& i) {
  size_t at = i;
  int64_t value = 0;
  size_t digits = 0;
  while (DigitAt(text, at) && digits < 15) {
    value = value * 10 + (text[at++] - '0');
    ++digits;
    if (at < text.size() && text[at] == '.' && DigitAt(text, at + 1) && DigitAt(text, at + 2) &&
        DigitAt(text, at + 3) && !DigitAt(text, at + 4)) {
      ++at;
    }
  }
  if (digits == 0 || DigitAt(text, at)) return std::nullopt;
  i = at;
  return value;
}

std::optional<std::string> Money(std::string_view text, size_t& pos) {
  if (!text.substr(pos).starts_with("R$")) return std::nullopt;
  size_t i = pos + 2;
  while (i < text.size() && text[i] == ' ') ++i;
  const auto reais = GroupedNumber(text, i);
  if (!reais) return std::nullopt;
  int centavos = 0;
  if (i + 1 < text.size() && text[i] == ',' && DigitAt(text, i + 1)) {
    size_t after = i + 1;
    const auto cents = Digits(text, after, 2, 2);
    if (!cents) return std::nullopt;
    centavos = *cents;
    i = after;
  }
  std::string out;
  if (*reais > 0 || centavos == 0) {
    // "um milhão de reais": a whole number of millions takes "de".
    const bool of = *reais >= 1'000'000 && *reais % 1'000'000 == 0;
    out = Words(*reais) + (of ? " de" : "") + (*reais == 1 ? " real" : " reais");
  }
  if (centavos > 0) {
    out +=
        (out.empty() ? "" : " e ") + Words(centavos) + (centavos == 1 ? " centavo" : " centavos");
  }
  pos = i;
  return out;
}

int DaysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<std::string> Date(std::string_view text, size_t& pos) {
  size_t i = pos;
  const auto day = Digits(text, i, 1, 2);
  if (!day || i >= text.size() || text[i++] != '/') return std::nullopt;
  const auto month = Digits(text, i, 1, 2);
  if (!month || i >= text.size() || text[i++] != '/') return std::nullopt;
  const auto year = Digits(text, i, 4, 4);
  if (!year || (i < text.size() && text[i] == '/')) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysIn(*month, *year)) return std::nullopt;
  pos = i;
  return (*day == 1 ? std::string("primeiro") : Words(*day)) + " de " +
         std::string(kMonths[size_t(*month - 1)]) + " de " + Words(*year);
}

// "10h30", "10h", "21:05"; "10:30:15" and "25:00" are not plain times.
std::optional<std::string> Time(std::string_view text, size_t& pos) {
  size_t i = pos;
  const auto hour = Digits(text, i, 1, 2);
  if (!hour || *hour > 23 || i >= text.size()) return std::nullopt;
  const char mark = text[i];
  if (mark != 'h' && mark != ':') return std::nullopt;
  ++i;
  std::optional<int> minute;
  if (DigitAt(text, i)) minute = Digits(text, i, 2, 2);
  if (DigitAt(text, i) || (i < text.size() && (text[i] == ':' || IsLetter(text[i])))) {
    return std::nullopt;
  }
  if ((mark == ':' && !minute) || (minute && *minute > 59)) return std::nullopt;
  pos = i;
  if (!minute || *minute == 0) return HourWords(*hour) + (*hour == 1 ? " hora" : " horas");
  return HourWords(*hour) + " e " + Words(*minute);
}

// The digits after a decimal comma, read as the normaliser reads a run of digits: each leading
// zero as "zero", then the rest as one number ("3,05%": "tr\xEAs v\xEDrgula zero cinco").
std::string FractionWords(std::string_view digits) {
  std::string out;
  size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') {
    out += "zero ";
    ++i;
  }
  const std::string_view rest = digits.substr(i);
  if (rest.size() > 15) {
    for (const char c : rest) out += std::string(kUnitWords[size_t(c - '0')]) + " ";
    return std::string(Trim(out));
  }
  int64_t value = 0;
  for (const char c : rest) value = value * 10 + (c - '0');
  return out + Words(value);
}

std::optional<std::string> Percentage(std::string_view text, size_t& pos) {
  size_t i = pos;
  const auto whole = GroupedNumber(text, i);
  if (!whole) return std::nullopt;
  std::string fraction;
  if (i + 1 < text.size() && text[i] == ',' && DigitAt(text, i + 1)) {
    const size_t start = ++i;
    while (DigitAt(text, i)) ++i;
    fraction = " v\xEDrgula " + FractionWords(text.substr(start, i - start));
  }
  if (i >= text.size() || text[i] != '%') return std::nullopt;
  pos = i + 1;
  return Words(*whole) + fraction + " por cento";
}

}  // namespace

std::optional<std::string> ReadNaturally(std::string_view text, size_t& pos) {
  if (pos < text.size() && text[pos] == 'R') return Money(text, pos);
  // Inside a longer run ("12:10:15", "3,25") the digits are not the start of one of these.
  if (!DigitAt(text, pos) ||
      (pos > 0 && (IsDigit(text[pos - 1]) || InSet(text[pos - 1], ".,:/")))) {
    return std::nullopt;
  }
  for (auto reader : {Date, Time, Percentage}) {
    if (auto words = reader(text, pos)) return words;
  }
  return std::nullopt;
}

}  // namespace speech::brevo
