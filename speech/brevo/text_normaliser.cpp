// Text normalisation: numbers, ordinals, abbreviations, spelled words and symbol names.
#include "speech/brevo/text_normaliser.hpp"

#include <array>
#include <optional>

#include "speech/brevo/brevo_text.hpp"
#include "speech/brevo/cardinal_words.hpp"
#include "speech/brevo/natural_reading.hpp"
#include "speech/portuguese_numbers.hpp"

namespace speech::brevo {
namespace {

// Names of the codes 32-126, then 161-220; the small letters and 224-252 borrow theirs.
constexpr std::array<std::string_view, 95> kAsciiNames = {"espa\xE7o",
                                                          "exclama\xE7\xE3o",
                                                          "aspas",
                                                          "sustenido",
                                                          "cifr\xE3o",
                                                          "porcento",
                                                          "\xE9 comercial",
                                                          "ap\xF3strofo",
                                                          "abre par\xEAnteses",
                                                          "fecha par\xEAnteses",
                                                          "asterisco",
                                                          "mais",
                                                          "v\xEDrgula",
                                                          "tra\xE7o",
                                                          "ponto",
                                                          "barra",
                                                          "z\xE9ro",
                                                          "um",
                                                          "dois",
                                                          "tr\xEAs",
                                                          "quatro",
                                                          "cinco",
                                                          "seis",
                                                          "s\xE9te",
                                                          "oito",
                                                          "n\xF3ve",
                                                          "dois pontos",
                                                          "ponto e v\xEDrgula",
                                                          "menor que",
                                                          "igual",
                                                          "maior que",
                                                          "interroga\xE7\xE3o",
                                                          "arr\xF4"
                                                          "ba",
                                                          "a",
                                                          "b\xEA",
                                                          " s\xEA",
                                                          " d\xEA",
                                                          "\xE9",
                                                          "\xE9"
                                                          "fe",
                                                          "j\xEA",
                                                          "ag\xE1",
                                                          "i",
                                                          "j\xF3ta",
                                                          "c\xE1",
                                                          "\xE9le",
                                                          "\xEAme",
                                                          "\xEAne",
                                                          "\xF3",
                                                          "p\xEA",
                                                          "qu\xEA",
                                                          "\xE9rre",
                                                          "\xE9sse",
                                                          "t\xEA",
                                                          "u",
                                                          "v\xEA",
                                                          "d\xE1"
                                                          "bliu",
                                                          "xis",
                                                          "\xEDpsilon",
                                                          "z\xEA",
                                                          "abre colchete",
                                                          "raiz",
                                                          "fecha colchete",
                                                          "circunflexo",
                                                          "sublinhado",
                                                          "crase",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "abre chave",
                                                          "barra vertical",
                                                          "fecha chave",
                                                          "til"};
// Names for codes 161-220, indexed by code - 161. CharacterName first maps 224-252 down by 32 onto
// 192-220, so each small accented letter reads with its capital's name.
constexpr std::array<std::string_view, 60> kHighNames = {"exclama\xE7\xE3o reversa",
                                                         "centavos de d\xF3lar",
                                                         "libras",
                                                         "s\xEDmbolo de moeda",
                                                         "iene",
                                                         "barra interrompida",
                                                         "par\xE1grafo",
                                                         "trema",
                                                         "copyright",
                                                         "ordinal feminino",
                                                         "Aspas esquerdas",
                                                         "nega\xE7\xE3o",
                                                         "h\xED"
                                                         "fen",
                                                         "Marca registrada",
                                                         "m\xE1"
                                                         "cron",
                                                         "grau",
                                                         "mais ou menos",
                                                         "elevado ao quadrado",
                                                         "elevado ao cubo",
                                                         "acento agudo",
                                                         "mi",
                                                         "pi",
                                                         "ponto no meio",
                                                         "cedilha",
                                                         "expoente um",
                                                         "ordinal masculino",
                                                         "aspas direitas",
                                                         "um quarto",
                                                         "um meio",
                                                         "tr\xEAs quartos",
                                                         "interroga\xE7\xE3o reversa",
                                                         "A grave",
                                                         "A agudo",
                                                         "A circunflexo",
                                                         "A com til",
                                                         "A com trema",
                                                         "A bola",
                                                         "A \xC9",
                                                         "C\xEA cedilha",
                                                         "\xC9 grave",
                                                         "\xC9 agudo",
                                                         "\xC9 circunflexo",
                                                         "\xC9 com trema",
                                                         "I grave",
                                                         "I agudo",
                                                         "I circunflexo",
                                                         "I com trema",
                                                         "D\xEA cortado",
                                                         "N com til",
                                                         "\xD3 grave",
                                                         "\xD3 agudo",
                                                         "\xD3 circunflexo",
                                                         "\xD3 com til",
                                                         "\xD3 tremado",
                                                         "vezes",
                                                         "\xD3 cortado",
                                                         "U grave",
                                                         "U agudo",
                                                         "U circunflexo",
                                                         "U com trema"};

// Every byte adds a blank and its character name, so a letter is read with its capital's name. A
// byte without a name adds only the blank.
std::string SpellWord(std::string_view word) {
  std::string out;
  for (const char c : word) out += " " + CharacterName(static_cast<unsigned char>(c));
  return out;
}

// Reads the words of one number token from `pos` (a digit) and moves past it.
std::string NumberToken(std::string_view text, size_t& pos) {
  // The run covers digits and hyphens. Any hyphen turns the whole run into single digit words,
  // with a word for each hyphen, so "2026-01" is read as six separate words.
  size_t run_end = pos;
  while (run_end < text.size() && (IsDigit(text[run_end]) || text[run_end] == '-')) ++run_end;
  const std::string_view run = text.substr(pos, run_end - pos);
  if (run.find('-') != std::string_view::npos) {
    // Telephone numbers, dates and codes are read digit by digit.
    std::string out;
    for (const char c : run)
      out += c == '-' ? std::string(" tra\xE7o") : " " + std::string(kUnitWords[c - '0']);
    pos = run_end;
    return out;
  }
  std::string prefix;
  // Each leading zero is read as "zero", and the last digit is always left for the number itself.
  // So "007" reads two zeros and then seven, while a lone "0" reads as the cardinal for 0.
  while (pos + 1 < text.size() && text[pos] == '0' && IsDigit(text[pos + 1])) {
    prefix += "zero ";
    ++pos;
  }
  int64_t value = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    // A '.' counts as a thousands separator only before exactly three digits, so "1.500" gives
    // 1500. "1.5" ends the token at the '.', and AppendNumbers then reads it with its point word.
    if (c == '.' && pos + 3 < text.size() + 0 && IsDigit(text[pos + 1]) && IsDigit(text[pos + 2]) &&
        IsDigit(text[pos + 3]) && (pos + 4 >= text.size() || !IsDigit(text[pos + 4]))) {
      ++pos;  // a thousands separator
      continue;
    }
    // Stops before the value would pass kLargestCardinal. The digits left over are read as a
    // separate number on the main loop's next pass.
    if (!IsDigit(c) || value > (kLargestCardinal - (c - '0')) / 10) break;
    value = value * 10 + (c - '0');
    ++pos;
  }
  const std::string_view rest = text.substr(pos);
  struct OrdinalEnding {
    std::string_view ending;
    char gender;
    std::string_view plural;
  };
  // Endings are tested only when something other than a blank follows the digits directly. For
  // example, "2a." gives the feminine ordinal of 2, and "3os." gives the masculine ordinal plus
  // "s". The stop is consumed with the ending, and no leading-zero prefix is said.
  static constexpr OrdinalEnding kEndings[] = {{"\xBA", 'm', ""}, {"\xAA", 'f', ""},
                                               {"o.", 'm', ""},   {"a.", 'f', ""},
                                               {"os.", 'm', "s"}, {"as.", 'f', "s"}};
  if (!rest.empty() && rest.front() != ' ') {
    for (const OrdinalEnding& e : kEndings) {
      if (rest.starts_with(e.ending)) {
        pos += e.ending.size();
        return OrdinalWords(value, e.gender) + std::string(e.plural);
      }
    }
  }
  return prefix + CardinalWords(value);
}

// An abbreviation entry's key may open with marks that say how it reads (a reader without
// them simply never matches such a key):
//   "*"  the key is also an ordinary word or number ("dez", "mar", "ex"): it is expanded only
//        where a number stands just before it or just after it ("15 dez. 2026", "10 min.");
//   "."  its full stop may also end the sentence: before a capital letter the stop stays.
struct AbbreviationHit {
  // Text of the entry that matched, which points into the table.
  std::string_view expansion;
  bool also_word = false;
  bool may_end_sentence = false;
};

// Linear search over the entries in file order for the first whose key, without its marks, equals
// the upper-cased word. The marks may come in any order before the key.
std::optional<AbbreviationHit> FindAbbreviation(const AbbreviationTable& table,
                                                std::string_view word) {
  const std::string key = LocaleUpper(word);
  if (key.empty()) return std::nullopt;
  for (const auto& [entry_key, expansion] : table.entries) {
    std::string_view bare = entry_key;
    AbbreviationHit hit{expansion};
    while (!bare.empty() && (bare.front() == '*' || bare.front() == '.')) {
      (bare.front() == '*' ? hit.also_word : hit.may_end_sentence) = true;
      bare.remove_prefix(1);
    }
    if (bare == key) return hit;
  }
  return std::nullopt;
}

// For "10 min." the blanks before "min" are skipped and the digit 0 is found.
bool NumberBefore(std::string_view text, size_t word_start) {
  size_t i = word_start;
  while (i > 0 && text[i - 1] == ' ') --i;
  return i > 0 && IsDigit(text[i - 1]);
}

// A number after the stop at `stop`, directly or after "de " ("dez. de 2026").
bool NumberAfter(std::string_view text, size_t stop) {
  size_t i = stop + 1;
  while (i < text.size() && text[i] == ' ') ++i;
  // "DE " is skipped only when something follows it. The search then looks past any further blanks
  // for the digit.
  if (text.size() - i > 3 && LocaleUpper(text.substr(i, 3)) == "DE ") {
    i += 3;
    while (i < text.size() && text[i] == ' ') ++i;
  }
  return i < text.size() && IsDigit(text[i]);
}

// The next word after the stop at `stop` begins with a capital letter.
bool CapitalAfter(std::string_view text, size_t stop) {
  size_t i = stop + 1;
  while (i < text.size() && text[i] == ' ') ++i;
  // A letter counts as a capital when upper-casing leaves it as it is.
  return i < text.size() && IsLetter(text[i]) &&
         LocaleUpper(text.substr(i, 1)) == text.substr(i, 1);
}

// The entry that applies to the word from `start` to the full stop at `stop` followed by a
// blank, or nothing when the word stays a word there.
std::optional<AbbreviationHit> AbbreviationAt(std::string_view text, size_t start, size_t stop,
                                              const AbbreviationTable& table) {
  // Expansion here needs the stop to be followed by a blank. "Dr.Silva" or a stop ending the text
  // is left to the rest of AppendWord.
  if (stop + 1 >= text.size() || text[stop] != '.' || text[stop + 1] != ' ') return std::nullopt;
  const auto hit = FindAbbreviation(table, text.substr(start, stop - start));
  // An entry with an empty expansion is treated as if no entry existed.
  if (!hit || hit->expansion.empty()) return std::nullopt;
  // For example, a '*' key such as "dez" is expanded in "15 dez. 2026" but stays a word in "tenho
  // dez. Depois".
  if (hit->also_word && !NumberBefore(text, start) && !NumberAfter(text, stop)) return std::nullopt;
  return hit;
}

// Reads a word from a letter at `pos`, letters joined by single hyphens.
std::string_view TakeWord(std::string_view text, size_t& pos) {
  // Letters joined by single hyphens make one word, so "guarda-chuva" is one word. A hyphen not
  // followed by a letter is still taken into the word, and the word ends after it.
  const size_t start = pos;
  while (pos < text.size() && IsLetter(text[pos])) {
    ++pos;
    if (pos < text.size() && text[pos] == '-') {
      ++pos;
      if (pos >= text.size() || !IsLetter(text[pos])) break;
    }
  }
  return text.substr(start, pos - start);
}

bool ConsonantsOnly(std::string_view word) {
  for (const char c : word) {
    // Hyphens are ignored, so a hyphenated word is spelled only when all of its letters are
    // consonants in the IsSpellConsonant sense.
    if (c != '-' && !IsSpellConsonant(c)) return false;
  }
  return true;
}

void AppendNumbers(std::string_view text, size_t& pos, std::string& out) {
  // The blanks around the words keep them apart from neighbouring tokens.
  out += " " + NumberToken(text, pos) + " ";
  // Only a comma or stop between digits continues the number. For example, "3,5" gives the words
  // for 3, the comma word and 5, each part read by NumberToken.
  while (pos + 1 < text.size() && (text[pos] == ',' || text[pos] == '.') &&
         IsDigit(text[pos + 1])) {
    out += text[pos] == ',' ? "v\xEDrgula " : "ponto ";
    ++pos;
    out += NumberToken(text, pos) + " ";
  }
}

// A word, its abbreviation's expansion, or its letters spelled when it has no vowel. An
// expansion takes the full stop with it unless the stop also ends the sentence.
void AppendWord(std::string_view text, size_t& pos, const AbbreviationTable& table,
                std::string& out) {
  const size_t start = pos;
  const std::string_view word = TakeWord(text, pos);
  // When the stop after the word is consumed by an expansion, the full stop never reaches
  // Tokenise, so no phrase boundary is made there.
  if (const auto hit = AbbreviationAt(text, start, pos, table)) {
    out += hit->expansion;
    // The stop is skipped unless the entry is marked '.' and a capital follows. In that case the
    // stop is kept, to end the sentence.
    if (!(hit->may_end_sentence && CapitalAfter(text, pos))) ++pos;
    return;
  }
  if (!ConsonantsOnly(word)) {
    out += word;
    return;
  }
  // A vowelless abbreviation written before a stop stays as written ("Dr.Silva", "o Dr.").
  const auto entry = FindAbbreviation(table, word);
  // Covers a stop that AbbreviationAt could not expand, such as one at the end of the text or
  // before a letter. Such a word is kept only when it has a plain entry.
  const bool kept = pos < text.size() && text[pos] == '.' && entry && !entry->expansion.empty() &&
                    !entry->also_word;
  out += kept ? std::string(word) : SpellWord(word);
}

}  // namespace

// The table is cleared before the read, so a file that cannot be read leaves it empty.
bool LoadAbbreviations(const std::string& host_path, AbbreviationTable& table) {
  table.entries.clear();
  const auto lines = ReadDataLines(host_path);
  if (!lines) return false;
  ParseAbbreviations(*lines, table);
  return true;
}

void ParseAbbreviations(const std::vector<std::string>& lines, AbbreviationTable& table) {
  table.entries.clear();
  for (const std::string& raw : lines) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';') continue;
    // Lines past kCapacity are dropped; the placeholder entries below count toward it.
    if (table.entries.size() >= AbbreviationTable::kCapacity) break;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      table.entries.emplace_back("", "");  // an empty key never matches
      continue;
    }
    // Keys are stored upper-cased, marks included, because FindAbbreviation compares them with an
    // upper-cased word.
    const std::string key = LocaleUpper(Trim(line.substr(0, equals)));
    // The expansion is cut to 999 characters before it is trimmed.
    const std::string_view expansion = Trim(line.substr(equals + 1).substr(0, 999));
    table.entries.emplace_back(key, std::string(expansion));
  }
}

// Returns the expansion without applying the conditions of the marks, or "" when there is no
// entry.
std::string LookupAbbreviation(const AbbreviationTable& table, std::string_view word) {
  const auto hit = FindAbbreviation(table, word);
  return hit ? std::string(hit->expansion) : "";
}

// Small ASCII letters and 224-252 are first mapped to their capitals. For example, 'a' (97)
// becomes 65 and reads kAsciiNames[33], and 233 becomes 201 and reads kHighNames[40]. Codes
// 127-160, 221-223 and 253-255 have no name.
std::string CharacterName(unsigned char code) {
  if (code >= 97 && code <= 122) code -= 32;
  if (code >= 224 && code <= 252) code -= 32;
  if (code >= 32 && code <= 126) return std::string(kAsciiNames[code - 32]);
  if (code >= 161 && code <= 220) return std::string(kHighNames[code - 161]);
  return "";
}

std::string NormaliseText(std::string_view input, const AbbreviationTable& abbreviations,
                          Reading reading) {
  std::string named;
  // A text of one character is replaced by its name, so a lone letter or symbol is spoken as a
  // name. `named` owns that text while `input` views it.
  if (input.size() == 1) {
    named = CharacterName(static_cast<unsigned char>(input[0]));
    input = named;
  }
  const std::string_view text = input;
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
    // In natural reading, ReadNaturally is tried first at every position, and its words take the
    // place of the other branches.
    if (reading == Reading::kNatural) {
      if (const auto words = ReadNaturally(text, pos)) {
        out += " " + *words + " ";
        continue;
      }
    }
    // A hyphen with a blank on both sides becomes a comma, which gives a pause.
    if (c == '-' && pos > 0 && text[pos - 1] == ' ' && next == ' ') {
      out += ',';
      ++pos;
    } else if (c == '-' && IsDigit(next)) {
      out += "menos ";
      ++pos;
    } else if (IsDigit(c)) {
      AppendNumbers(text, pos, out);
    } else if (IsLetter(c)) {
      AppendWord(text, pos, abbreviations, out);
    } else if (text.substr(pos).starts_with("...")) {
      out += "... ";
      pos += 3;
    } else if (c == '.' && next != '\0' && next != ' ') {
      out += " ponto ";
      ++pos;
    } else if (InSet(c, " !(),.:;?")) {
      out += c;
      ++pos;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      ++pos;
    } else {
      // Any other character is replaced by its name between blanks, or by blanks alone when it has
      // no name.
      out += " " + CharacterName(static_cast<unsigned char>(c)) + " ";
      ++pos;
    }
  }
  return out;
}

}  // namespace speech::brevo
