// The clean-ups that command families register for the end of a run.
#include "interpreter/run_end.hpp"

#include <vector>

namespace interpreter {
namespace {

std::vector<std::function<void(State&)>>& Hooks() {
  static std::vector<std::function<void(State&)>> hooks;
  return hooks;
}

}  // namespace

void AtRunEnd(std::function<void(State&)> hook) {
  Hooks().push_back(std::move(hook));
}

void RunEndHooks(State& state) {
  // By index: a clean-up may use a family for the first time and so add another.
  for (size_t i = 0; i < Hooks().size(); ++i) Hooks()[i](state);
}

}  // namespace interpreter
