// The interpreter state: program store, run fields, return stack, variables, channels and
// named lists. One instance per process.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interpreter/line_form.hpp"
#include "interpreter/list_items.hpp"
#include "interpreter/text.hpp"

namespace interpreter {

constexpr int kStoreCapacity = 5000;
constexpr int kReturnStackDepth = 20;
constexpr int kFirstVariableSlot = 65;  // "A"
constexpr int kFirstNamedSlot = 91;     // the first "$" name
constexpr int kNamedVariables = 101;
constexpr int kVariableSlots = 127;  // slots 65..191
constexpr int kChannels = 10;
constexpr int kNamedLists = 20;

// The longest line a channel reads.
constexpr size_t kMaxLineBytes = size_t{64} << 20;

// A file or network channel "#0".."#9"; the file and network commands supply them.
class Channel {
 public:
  virtual ~Channel() = default;
  // Writes `text`, followed by the channel's line end when `line_end`; answers the result
  // code that `check status` receives (0 when it worked).
  virtual int Write(std::string_view text, bool line_end) = 0;
  // Reads the next line, without its line end, into `line`; answers the result code that
  // `check status` receives: 0 when a line came, 1 at the end (line empty), else an error.
  // A line longer than kMaxLineBytes is an error (line empty), so that no file, device or
  // peer can make a read grow without end; the next read goes on after what was consumed.
  virtual int ReadLine(std::string& line) = 0;
  // Flushes what is still buffered and releases the channel; answers 0 or an error number.
  // Called at most once.
  virtual int Close() = 0;
  // What the script opened (a file name, Windows-1252), for the run-error report.
  virtual std::string_view Name() const { return {}; }
};

struct NamedList {
  std::string name;  // empty: the slot is free
  ListItems items;
};

// Hash that lets string_views look up string keys without building a string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct State {
  // Program store: slot i holds line i + 1, unchanged.
  std::vector<std::string> store;
  int line_count = 0;
  // First line of each label, by folded name; built once when the store is filled.
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> labels;

  int current_line = 1;
  bool stop_request = false;
  bool silent_end = false;
  bool run_failure = false;
  std::string command_word;
  std::string failure_reason;  // the command, file and reason of the failure, when noted
  std::array<int, kReturnStackDepth> return_stack{};
  int return_depth = 0;
  int check_status = 0;
  bool debug = false;

  std::array<Text, kVariableSlots> variables;
  std::vector<std::string> variable_names;  // upper-cased, in order of first use
  // The slot of each of them: a command's "$" operand is looked up at every run of its line.
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> variable_slots;

  std::array<std::unique_ptr<Channel>, kChannels> channels;
  std::array<NamedList, kNamedLists> lists;

  int64_t start_time = 0;           // hundredths of a second since midnight
  int start_weekday = 0;            // 0 = Sunday
  uint32_t seed = 0;                // of the RAND generator
  std::vector<std::string> params;  // command-line parameters, Windows-1252

  std::string scratch;      // reused by scans so that they allocate nothing per line
  std::string line_buffer;  // reused by the reads of a channel's lines
  // The memo of the decoded line whose handler is running, if any: the readers consult it.
  OperandMemo* memo = nullptr;

  // Decoded forms of the stored lines, slot i for line i + 1, made as the run meets them;
  // empty outside RunProgram and while `plain_reading` is set.
  std::vector<DecodedLine> decoded;
  // Re-read every line from its text (the reference behaviour the decoded forms must give);
  // rotalino sets it when ORAVEN_PLAIN_READING is 1.
  bool plain_reading = false;

  Text& Variable(int slot) { return variables[slot - kFirstVariableSlot]; }
  const NamedList* FindList(std::string_view name) const;
};

State& Interpreter();
// Creates the process's state in its reset state (done once, before start-up).
void ResetState(State& state);

// Puts `text` into slot `number` (1..5000) and makes it the last line; false when the
// number is outside the store.
bool StoreLine(State& state, std::string_view text, int number);
// Indexes the labels of the stored lines; the first line with a name wins.
void IndexLabels(State& state);

// Time of day in hundredths of a second and the weekday (0 = Sunday), local time.
void TimeOfDay(int64_t& hundredths, int& weekday);

}  // namespace interpreter
