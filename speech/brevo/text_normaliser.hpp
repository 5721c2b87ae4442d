// The first stage of the Portuguese engine: rewrites an utterance so that letter-to-sound rules
// can read all of it (numbers, ordinals, abbreviations, consonant-only words and symbols become
// words), keeping the punctuation that the later stages phrase by. Windows-1252 in and out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "speech/brevo/cardinal_words.hpp"

namespace speech::brevo {

// Upper-cased keys and their expansions, in file order; the first match wins.
struct AbbreviationTable {
  static constexpr size_t kCapacity = 2000;  // later entries of a longer file are ignored
  std::vector<std::pair<std::string, std::string>> entries;
};

// Empties the table, then reads the abbreviation file at `host_path` (key "=" expansion per
// line, ";" comments); false when the file cannot be read.
bool LoadAbbreviations(const std::string& host_path, AbbreviationTable& table);
// The same from the file's lines.
void ParseAbbreviations(const std::vector<std::string>& lines, AbbreviationTable& table);
// Expansion of `word` (compared upper-cased), empty when absent.
std::string LookupAbbreviation(const AbbreviationTable& table, std::string_view word);

// Spoken name of a character, empty for the codes without one.
std::string CharacterName(unsigned char code);

// How money, dates, times and percentages are read: symbol by symbol ("dez agá trinta"), or
// as people say them ("dez e trinta"; BREVOTTS LEITURA=NATURAL).
enum class Reading { kSymbols, kNatural };

std::string NormaliseText(std::string_view text, const AbbreviationTable& abbreviations,
                          Reading reading = Reading::kSymbols);

}  // namespace speech::brevo
