// The character classes of the built-in voice's translator and synthesizer (ASCII only).
#pragma once

#include <string_view>

namespace speech::diphone {

// Only ASCII lower-case letters move, by 32 ('a' is 97 and becomes 'A' at 65); accented
// Windows-1252 letters and every other byte come back unchanged.
constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
constexpr char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Only the 52 ASCII letters count, so accented letters are neither vowels nor consonants in the
// classes below.
constexpr bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsVowel(char c) {
  return std::string_view("AEIOUaeiou").find(c) != std::string_view::npos && c != 0;
}
constexpr bool IsConsonant(char c) {
  return IsLetter(c) && !IsVowel(c);
}
// IsWordChar counts these five mark characters as part of a word, together with letters.
constexpr bool IsMark(char c) {
  return c != 0 && std::string_view("\"'^`~").find(c) != std::string_view::npos;
}
constexpr bool IsWordChar(char c) {
  return IsLetter(c) || IsMark(c);
}
// The space counts as punctuation here, alongside the six marks.
constexpr bool IsPunctuation(char c) {
  return c != 0 && std::string_view(" !,.:;?").find(c) != std::string_view::npos;
}
constexpr bool IsBackVowel(char c) {
  return c != 0 && std::string_view("AOao").find(c) != std::string_view::npos;
}
constexpr bool IsFrontVowel(char c) {
  return c != 0 && std::string_view("EIei").find(c) != std::string_view::npos;
}

// Unit notation of the synthesizer.
constexpr bool IsUnitVowel(char c) {
  // In unit notation 'w' and 'y' are vowels (the glides of IsGlide), unlike IsVowel; 'h' belongs
  // to neither unit set.
  return c != 0 && std::string_view("AEIOUaeiouwy").find(c) != std::string_view::npos;
}
constexpr bool IsUnitConsonant(char c) {
  return c != 0 && std::string_view("bcdfgjklmnpqrstvxz").find(c) != std::string_view::npos;
}
constexpr bool IsGlide(char c) {
  return c == 'w' || c == 'y';
}
constexpr bool IsNasalMark(char c) {
  return c == '^' || c == '~';
}
// Only the five upper-case vowels answer true; lower-case vowels and the glides do not.
constexpr bool IsStressedVowel(char c) {
  return c != 0 && std::string_view("AEIOU").find(c) != std::string_view::npos;
}

}  // namespace speech::diphone
