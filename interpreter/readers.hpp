// The argument readers every command uses: each takes a piece from the front of the text
// and leaves the rest, trimmed, for the next reader. Readers fail without a message.
#pragma once

#include <cstdint>
#include <string_view>

#include "interpreter/state.hpp"

namespace interpreter {

// Slot of an upper-cased "$" name, entering it in the name list on first use; -1 when the
// 101 named slots are all taken.
int NamedSlot(State& state, std::string_view upper_name);

// The slot of a name already in the list, or -1; enters nothing.
int FindNamedSlot(const State& state, std::string_view upper_name);
// Reads a quoted text; a doubled quote stands for one quote, an unclosed quote takes the rest.
Text TakeQuoted(std::string_view& text);

// The readers recall what they read from the running line's arguments before (see
// operand_memo.hpp); ReadTarget and ReadOperand always read the text.
bool TakeTarget(State& state, std::string_view& text, int& slot);
bool TakeOperand(State& state, std::string_view& text, Text& value);
bool ReadTarget(State& state, std::string_view& text, int& slot);
bool ReadOperand(State& state, std::string_view& text, Text& value);
// An unreadable operand counts as the empty text.
Text OperandOrEmpty(State& state, std::string_view& text);
bool TakeChannel(std::string_view& text, int& channel);
bool TakeListName(std::string_view& text, std::string_view& name);
// Reads operands until one fails and joins them; false when not even one was read.
bool TakePieces(State& state, std::string_view& text, Text& joined);
// Reads an operand whose trimmed text is integer text (a 32-bit number); false otherwise.
bool TakeIntegerOperand(State& state, std::string_view& text, int32_t& value);
// Removes the sub-keyword `upper_word` from the front of `text` when it starts it in any case
// (no blank needed after it) and trims the rest; false, leaving `text`, when it does not.
bool TakeKeyword(std::string_view& text, std::string_view upper_word);
// Removes a final "&" (and trims again); true when there was one.
bool TakeTrailingAmpersand(std::string_view& text);

// Signed 64-bit integer arithmetic over numbers, variables, + - * / and parentheses; leaves
// `text` at the first token it did not consume. Division by zero fails.
bool EvaluateArithmetic(State& state, std::string_view& text, int64_t& value);

}  // namespace interpreter
