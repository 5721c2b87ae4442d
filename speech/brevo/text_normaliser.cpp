// Text normalisation: numbers, ordinals, abbreviations, spelled words and symbol names.
#include "speech/brevo/text_normaliser.hpp"

#include <array>

#include "speech/brevo/brevo_text.hpp"

namespace speech::brevo {
namespace {

constexpr int64_t kLargestNumber = 999'999'999'999'999;

constexpr std::array<std::string_view, 10> kUnits = {"zero",  "um",   "dois", "tr\xEAs", "quatro",
                                                     "cinco", "seis", "sete", "oito",    "nove"};
constexpr std::array<std::string_view, 10> kTeens = {
    "dez",    "onze",      "doze",      "treze",   "quatorze",
    "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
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
constexpr std::array<std::string_view, 10> kHundreds = {
    "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
// Magnitudes of the trillions, billions, millions and thousands groups.
constexpr std::array<std::string_view, 4> kMagnitudeOne = {"trilh\xE3o ", "bilh\xE3o ",
                                                           "milh\xE3o ", "mil "};
constexpr std::array<std::string_view, 4> kMagnitudeMany = {
    "trilh\xF5"
    "es ",
    "bilh\xF5"
    "es ",
    "milh\xF5"
    "es ",
    "mil "};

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

// One three-digit group, without its magnitude ("cento e vinte").
std::string GroupWords(int group) {
  if (group == 0) return "";
  if (group == 100) return "cem";
  const int h = group / 100;
  const int t = group / 10 % 10;
  const int u = group % 10;
  std::string out;
  if (h != 0) {
    out += kHundreds[h];
    if (t == 0 && u == 0) return out;
    out += " e ";
  }
  if (t == 1) return out + std::string(kTeens[u]);
  if (t >= 2) {
    out += kTens[t];
    if (u == 0) return out;
    out += " e ";
  }
  if (u != 0) out += kUnits[u];
  return out;
}

std::string SpellWord(std::string_view word) {
  std::string out;
  for (const char c : word) out += " " + CharacterName(static_cast<unsigned char>(c));
  return out;
}

// Reads the words of one number token from `pos` (a digit) and moves past it.
std::string NumberToken(std::string_view text, size_t& pos) {
  size_t run_end = pos;
  while (run_end < text.size() && (IsDigit(text[run_end]) || text[run_end] == '-')) ++run_end;
  const std::string_view run = text.substr(pos, run_end - pos);
  if (run.find('-') != std::string_view::npos) {
    // Telephone numbers, dates and codes are read digit by digit.
    std::string out;
    for (const char c : run)
      out += c == '-' ? std::string(" tra\xE7o") : " " + std::string(kUnits[c - '0']);
    pos = run_end;
    return out;
  }
  std::string prefix;
  while (pos + 1 < text.size() && text[pos] == '0' && IsDigit(text[pos + 1])) {
    prefix += "zero ";
    ++pos;
  }
  int64_t value = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '.' && pos + 3 < text.size() + 0 && IsDigit(text[pos + 1]) && IsDigit(text[pos + 2]) &&
        IsDigit(text[pos + 3]) && (pos + 4 >= text.size() || !IsDigit(text[pos + 4]))) {
      ++pos;  // a thousands separator
      continue;
    }
    if (!IsDigit(c) || value > (kLargestNumber - (c - '0')) / 10) break;
    value = value * 10 + (c - '0');
    ++pos;
  }
  const std::string_view rest = text.substr(pos);
  struct OrdinalEnding {
    std::string_view ending;
    char gender;
    std::string_view plural;
  };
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

// A word from a letter at `pos`; a consonant-only word comes back spelled unless it is an
// abbreviation directly followed by ".".
std::string WordToken(std::string_view text, size_t& pos, const AbbreviationTable& table) {
  const size_t start = pos;
  while (pos < text.size() && IsLetter(text[pos])) {
    ++pos;
    if (pos < text.size() && text[pos] == '-') {
      ++pos;
      if (pos >= text.size() || !IsLetter(text[pos])) break;
    }
  }
  const std::string_view word = text.substr(start, pos - start);
  bool consonants_only = true;
  for (const char c : word) {
    if (c != '-' && !IsSpellConsonant(c)) consonants_only = false;
  }
  if (!consonants_only) return std::string(word);
  if (pos < text.size() && text[pos] == '.' && !LookupAbbreviation(table, word).empty()) {
    return std::string(word);
  }
  return SpellWord(word);
}

void AppendNumbers(std::string_view text, size_t& pos, std::string& out) {
  out += " " + NumberToken(text, pos) + " ";
  while (pos + 1 < text.size() && (text[pos] == ',' || text[pos] == '.') &&
         IsDigit(text[pos + 1])) {
    out += text[pos] == ',' ? "v\xEDrgula " : "ponto ";
    ++pos;
    out += NumberToken(text, pos) + " ";
  }
}

void AppendWord(std::string_view text, size_t& pos, const AbbreviationTable& table,
                std::string& out) {
  const std::string word = WordToken(text, pos, table);
  if (pos + 1 < text.size() && text[pos] == '.' && text[pos + 1] == ' ') {
    const std::string expansion = LookupAbbreviation(table, word);
    if (!expansion.empty()) {
      out += expansion;
      ++pos;
      return;
    }
  }
  out += word;
}

}  // namespace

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
    if (table.entries.size() >= AbbreviationTable::kCapacity) break;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      table.entries.emplace_back("", "");  // an empty key never matches
      continue;
    }
    const std::string key = LocaleUpper(Trim(line.substr(0, equals)));
    const std::string_view expansion = Trim(line.substr(equals + 1).substr(0, 999));
    table.entries.emplace_back(key, std::string(expansion));
  }
}

std::string LookupAbbreviation(const AbbreviationTable& table, std::string_view word) {
  const std::string key = LocaleUpper(word);
  if (key.empty()) return "";
  for (const auto& [entry_key, expansion] : table.entries) {
    if (entry_key == key) return expansion;
  }
  return "";
}

std::string CardinalWords(int64_t n) {
  if (n <= 0) return "zero";
  if (n > kLargestNumber) n = kLargestNumber;
  int groups[5];
  for (int i = 4; i >= 0; --i) {
    groups[i] = static_cast<int>(n % 1000);
    n /= 1000;
  }
  int last = 4;
  while (groups[last] == 0) --last;
  std::string out;
  bool earlier = false;
  for (int i = 0; i <= last; ++i) {
    std::string words = GroupWords(groups[i]);
    if (words.empty()) continue;
    if (i < 4) words += " " + std::string(groups[i] == 1 ? kMagnitudeOne[i] : kMagnitudeMany[i]);
    if (i == last && earlier) out += "e ";
    out += words;
    earlier = true;
  }
  // "um mil" is said "mil"; "um milhão" keeps its "um".
  if (out.starts_with("um mil") && !out.starts_with("um milh")) out.erase(0, 3);
  return out;
}

std::string OrdinalWords(int64_t n, char gender) {
  if (n <= 0) return "zero";
  if (n >= 2000) return CardinalWords(n);
  const std::string_view parts[] = {n >= 1000 ? std::string_view("mil\xE9simo") : "",
                                    kOrdinalHundreds[n / 100 % 10], kOrdinalTens[n / 10 % 10],
                                    kOrdinalUnits[n % 10]};
  std::string out;
  for (const std::string_view part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
    if (gender == 'f') out.back() = 'a';
  }
  return out;
}

std::string CharacterName(unsigned char code) {
  if (code >= 97 && code <= 122) code -= 32;
  if (code >= 224 && code <= 252) code -= 32;
  if (code >= 32 && code <= 126) return std::string(kAsciiNames[code - 32]);
  if (code >= 161 && code <= 220) return std::string(kHighNames[code - 161]);
  return "";
}

std::string NormaliseText(std::string_view input, const AbbreviationTable& abbreviations) {
  std::string named;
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
      out += " " + CharacterName(static_cast<unsigned char>(c)) + " ";
      ++pos;
    }
  }
  return out;
}

}  // namespace speech::brevo
