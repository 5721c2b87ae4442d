// The decoded form of a stored line, made the first time the run meets it and kept beside the
// store for the rest of the run: the handler already found, the argument text split off, the
// block a scan recognises in it, where its scans land, and for the busiest commands their
// operands, expressions and label read once. It holds only what the line's text alone
// decides, so running it behaves exactly as re-reading the text; `plain_reading` in the state
// turns it off, and the lines are then re-read every time. The state keeps one per line; the
// block scans fill the first part (line_blocks), the decoder the command (decoded_line).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "interpreter/command_table.hpp"
#include "interpreter/operand_memo.hpp"

namespace interpreter {

// How the block scans see a line (trimmed, folded, runs of spaces collapsed).
enum class BlockKind : uint8_t { kOther, kIf, kEndIf, kEndWhile, kEndRepeat, kElse };
// A loop head: the first word of a line that has more than one.
enum class HeadKind : uint8_t { kNone, kWhile, kRepeat };

struct FastLine;
struct FastLineDeleter {
  void operator()(FastLine* line) const;
};

// A command as the run loop reads it.
struct DecodedCommand {
  enum class Kind : uint8_t { kInert, kRefused, kUnknown, kCommand };
  Kind kind = Kind::kInert;
  std::string_view text;  // trimmed, for re-reading
  std::string_view args;  // trimmed
  Handler handler = nullptr;
  std::unique_ptr<FastLine, FastLineDeleter> fast;  // the busiest commands only
  OperandMemo memo;  // the operands the handler read, for the other commands
};

struct DecodedLine {
  bool classified = false;
  BlockKind block = BlockKind::kOther;
  HeadKind head = HeadKind::kNone;
  std::string condition;  // kIf: the block text after "SE "
  // Where SkipToBlockEnd lands from this line, per kind of block; 0 while not yet known.
  int end_if = 0, end_while = 0, end_repeat = 0;
  // For a FIM line: the loop head above it, per kind; 0 not yet known, -1 none.
  int head_while = 0, head_repeat = 0;

  bool decoded = false;
  DecodedCommand command;
};

}  // namespace interpreter
