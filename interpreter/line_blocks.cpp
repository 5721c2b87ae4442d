// Block kinds and loop heads of the stored lines, read once per line.
#include "interpreter/line_blocks.hpp"

namespace interpreter {
namespace {

// Classifies a line once, from its folded text; for example "  se   a = 1" folds to "SE A = 1",
// giving kIf with condition "A = 1", kept upper-cased and with runs of spaces collapsed.
void Classify(std::string_view text, DecodedLine& line) {
  std::string block;
  FoldBlockText(text, block);
  if (block == "FIM SE") {
    line.block = BlockKind::kEndIf;
  } else if (block == "FIM ENQUANTO") {
    line.block = BlockKind::kEndWhile;
  } else if (block == "FIM REPETE") {
    line.block = BlockKind::kEndRepeat;
  } else if (block == "SENAO" || block == "SEN\xC3O") {
    line.block = BlockKind::kElse;
  } else if (block.starts_with("SE ")) {
    line.block = BlockKind::kIf;
    line.condition = block.substr(3);
  }
  // The loop head is judged separately from the block kind, on the unfolded first word, so a lone
  // "REPETE" with no space after it gets no head.
  const std::string_view trimmed = Trim(text);
  const size_t space = trimmed.find(' ');
  if (space != std::string_view::npos) {
    const std::string_view word = trimmed.substr(0, space);
    if (EqualsFolded(word, "ENQUANTO")) line.head = HeadKind::kWhile;
    if (EqualsFolded(word, "REPETE")) line.head = HeadKind::kRepeat;
  }
  // Set last, so StoredLine classifies each line at most once.
  line.classified = true;
}

}  // namespace

// Trims, then upper-cases each character and keeps only the first space of each run: "fim   se"
// becomes "FIM SE".
void FoldBlockText(std::string_view line, std::string& out) {
  const std::string_view text = Trim(line);
  out.clear();
  for (char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(UpperChar(c));
  }
}

// Lines are numbered from 1 and index the decoded forms and the store at line - 1; a number
// outside 1..decoded.size() gives nullptr.
DecodedLine* StoredLine(State& state, int line) {
  if (line < 1 || line > static_cast<int>(state.decoded.size())) return nullptr;
  DecodedLine& decoded = state.decoded[static_cast<size_t>(line) - 1];
  if (!decoded.classified) Classify(state.store[static_cast<size_t>(line) - 1], decoded);
  return &decoded;
}

}  // namespace interpreter
