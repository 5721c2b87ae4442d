// Cardinal and ordinal numbers in Portuguese words, for the normaliser and the natural
// readings of money, dates and times. Windows-1252.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace speech::brevo {

// The largest number read as a whole; longer digit runs are read in parts.
inline constexpr int64_t kLargestCardinal = 999'999'999'999'999;

// The digits' words ("zero" to "nove").
inline constexpr std::array<std::string_view, 10> kUnitWords = {
    "zero", "um", "dois", "tr\xEAs", "quatro", "cinco", "seis", "sete", "oito", "nove"};

// Cardinal words of 0 <= n <= 999 999 999 999 999 ("mil e duzentos e trinta e quatro").
std::string CardinalWords(int64_t n);
// Ordinal words, gender 'm' or 'f' (primeira, vigésima...). From 2000 on, the cardinal.
std::string OrdinalWords(int64_t n, char gender);
}  // namespace speech::brevo
