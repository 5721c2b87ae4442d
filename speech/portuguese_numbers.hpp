// Words of Portuguese cardinals that every reader of numbers shares (Windows-1252): the teens,
// the hundreds and the words of the trillions, billions, millions and thousands groups, in the
// order the groups are read. Units and tens differ between readers (recorded file names are
// written without accents), so each keeps its own.
#pragma once

#include <array>
#include <string_view>

namespace speech {

inline constexpr std::array<std::string_view, 10> kTeenWords = {
    "dez",    "onze",      "doze",      "treze",   "quatorze",
    "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
inline constexpr std::array<std::string_view, 10> kHundredWords = {
    "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
// The group's word followed by a blank: for exactly one, and for more.
inline constexpr std::array<std::string_view, 4> kScaleWordOne = {"trilh\xE3o ", "bilh\xE3o ",
                                                                  "milh\xE3o ", "mil "};
inline constexpr std::array<std::string_view, 4> kScaleWordMany = {"trilh\xF5" "es ", "bilh\xF5" "es ",
                                                                   "milh\xF5" "es ", "mil "};

}  // namespace speech
