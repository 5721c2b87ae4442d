// The interpreter state, its reset and the program store.
#include "interpreter/state.hpp"

#include <chrono>
#include <ctime>

namespace interpreter {

// A function-local static: one State, made on the first call and shared by the whole process.
State& Interpreter() {
  static State state;
  return state;
}

const NamedList* State::FindList(std::string_view name) const {
  for (const auto& list : lists) {
    // Free slots have empty names and are skipped, so an empty name never matches one. The first
    // matching list wins.
    if (!list.name.empty() && list.name == name) return &list;
  }
  return nullptr;
}

void TimeOfDay(int64_t& hundredths, int& weekday) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // For example, 13:05:07 and 480 ms give ((13 * 60 + 5) * 60 + 7) * 100 + 48 = 4710748.
  hundredths = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + ms / 10;
  weekday = local.tm_wday;
}

void ResetState(State& state) {
  // Rebuilds all kStoreCapacity slots as empty lines, dropping any earlier program.
  state.store.assign(kStoreCapacity, std::string());
  state.line_count = 0;
  state.labels.clear();
  state.current_line = 1;
  state.stop_request = state.run_failure = state.silent_end = false;
  state.command_word.clear();
  state.failure_reason.clear();
  state.return_depth = 0;
  state.check_status = 0;
  state.variable_names.clear();
  state.variable_slots.clear();
  for (auto& v : state.variables) v = Text();
  for (auto& c : state.channels) c.reset();
  for (auto& l : state.lists) l = NamedList();
  TimeOfDay(state.start_time, state.start_weekday);
}

bool StoreLine(State& state, std::string_view text, int number) {
  if (number < 1 || number > kStoreCapacity) return false;
  state.store[number - 1] = std::string(text);
  state.line_count = number;
  return true;
}

void IndexLabels(State& state) {
  state.labels.clear();
  for (int line = 1; line <= state.line_count; ++line) {
    const std::string& text = state.store[line - 1];
    if (text.empty() || text[0] != '@') continue;
    // The key is everything after the "@", upper-cased and not trimmed. try_emplace keeps the
    // first line when a name repeats.
    state.labels.try_emplace(UpperText(std::string_view(text).substr(1)), line);
  }
}

}  // namespace interpreter
