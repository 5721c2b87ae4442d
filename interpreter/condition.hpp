// Conditions of SE and ENQUANTO, and the comparison key that makes digit texts compare as
// numbers.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/line_code.hpp"
#include "interpreter/state.hpp"

namespace interpreter {

// Parses and evaluates the condition at the front of `text`; answers false when it does
// not parse. On success `truth` holds the result and `text` the trimmed rest.
bool EvaluateCondition(State& state, std::string_view& text, bool& truth);

// Upper-cased text; an all-digit text (the empty text included) widened to 21 digits.
std::string ComparisonKey(std::string_view text);
// How ComparisonKey(a) compares with ComparisonKey(b) (-1, 0, 1), without building either.
int CompareKeys(std::string_view a, std::string_view b);

// "#65" -> "A", "100#13" -> CR; extended keys and other texts give the empty text.
std::string KeyCodeToChar(std::string_view text);

}  // namespace interpreter
