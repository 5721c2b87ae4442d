// The readings people use for money, dates, times and percentages ("dez reais e cinquenta
// centavos", "treze de dezembro de dois mil e vinte e seis"), for the normaliser when the
// settings ask for them (BREVOTTS LEITURA=NATURAL). Windows-1252.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace speech::brevo {

// When an amount in reais ("R$ 10,50"), a valid date ("13/12/2026"), a time ("10h30",
// "21:05") or a percentage ("50%", "3,5%") starts at `pos`, its words, with `pos` moved past
// it; otherwise nothing and `pos` unchanged.
std::optional<std::string> ReadNaturally(std::string_view text, size_t& pos);

}  // namespace speech::brevo
