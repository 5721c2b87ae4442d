// The program's recent events, behind one lock: the console thread notes speech-log lines,
// the media feed's thread notes sounds, the key script reads them on the console thread.
#include "platform/program_events.hpp"

#include <deque>
#include <iterator>
#include <mutex>

namespace platform {
namespace {

// Far more than a key script's wait ever spans: it reads the events at every poll.
constexpr size_t kKeptEvents = 4096;

struct EventBoard {
  std::mutex mutex;
  std::deque<ProgramEvent> events;
  uint64_t last = 0;
};

// Never destroyed: threads of devices may still note an event while statics are torn down.
EventBoard& Board() {
  static EventBoard* const board = new EventBoard();
  return *board;
}

}  // namespace

void NoteProgramEvent(EventSource source, std::string_view text) {
  EventBoard& board = Board();
  std::lock_guard lock(board.mutex);
  board.events.push_back(
      {++board.last, std::chrono::steady_clock::now(), source, std::string(text)});
  if (board.events.size() > kKeptEvents) board.events.pop_front();
}

std::vector<ProgramEvent> ProgramEventsAfter(uint64_t after) {
  EventBoard& board = Board();
  std::lock_guard lock(board.mutex);
  auto first = board.events.end();
  while (first != board.events.begin() && std::prev(first)->number > after) --first;
  return {first, board.events.end()};
}

uint64_t LastProgramEventNumber() {
  EventBoard& board = Board();
  std::lock_guard lock(board.mutex);
  return board.last;
}

}  // namespace platform
