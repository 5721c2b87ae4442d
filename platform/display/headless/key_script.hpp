// The ORAVEN_KEYS seam: reads key lines from a file or FIFO and types them as key messages.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_queue.hpp"
#include "platform/program_events.hpp"

namespace platform {

// One line of a key script. Line syntax (UTF-8):
//   a single character    typed as itself ("é" is typed as Windows-1252 0xE9)
//   Name, Shift+Name ...  a named key after any of Shift+, Ctrl+, Alt+ (Ctrl+C, Shift+Down,
//                         Ctrl+Alt+F11); names: Enter Esc Tab Backspace Space Up Down Left
//                         Right Home End PageUp PageDown Insert Delete F1..F12
//   text: abc             each character after the blank
//   wait: 250             the next key is due 250 ms after the previous one was delivered
//   wait for: T Menu      the next key waits for a speech-log line that starts with "T Menu"
//   wait for sound        the next key waits until a sound played by TOCA or MCI is heard
// An empty line is skipped.
struct AwaitedEvent {
  EventSource source = EventSource::kSpeechLog;
  std::string text;  // Windows-1252; a speech-log line matches when it starts with it
};

struct KeyLine {
  enum class Kind { kKeys, kWait, kAwait, kEmpty, kUnknown };
  Kind kind = Kind::kEmpty;
  std::vector<Message> keys;  // kKeys: the messages the host would post, in order
  int wait_ms = 0;            // kWait
  AwaitedEvent awaited;       // kAwait
};

KeyLine ParseKeyLine(std::string_view utf8_line);

// Types a key script into a message queue.
//
// Delivery rule: keys are typed on demand. The next key is posted when the console waits for
// a key (SetWaiting(true)) and the message queue is empty, one key per poll, so a key that
// the console turns into nothing is followed by the next one. A key that follows `wait: N`
// is due N ms after the previous key was delivered (or after the start) and is posted at the
// first Poll or WaitFor at or after that moment even when nobody waits for a key: a timed
// key can cut speech or interrupt a long wait. A key that follows `wait for` lines waits for
// those events in their order, each noted after the previous key was delivered; it is then
// posted at once, or N ms after the last of them when a `wait: N` line is among them, again
// even when nobody waits for a key. An event that has not come within a minute is reported
// on standard error and the key is typed anyway, so no test hangs on it. WaitFor sleeps until the
// next due time or its timeout, whichever is first; Interrupt wakes it from any thread. When the
// lines are spent and the console waits for a key, kClose is posted once, so the program ends as if
// its window were closed and no test can hang.
//
// A regular file is read whole at the start. A FIFO is read line by line and only while the
// console waits for a key, since a read there blocks until the writer sends a line.
class KeyScript : public MessageSource {
 public:
  // No path: no keys.
  KeyScript(std::optional<std::string> path, MessageQueue& queue);

  void Poll() override;
  void WaitFor(std::chrono::milliseconds timeout) override;
  void Interrupt() override;

  void SetWaiting(bool waiting) { waiting_ = waiting; }

 private:
  using Clock = std::chrono::steady_clock;
  struct PendingKey {
    Message message;
    int wait_ms = 0;  // 0 and no events awaited: typed on demand
    std::vector<AwaitedEvent> awaited;
    size_t events_come = 0;  // how many of `awaited` have come
    Clock::time_point last_event_came;
  };

  void AddLine(std::string_view line);
  bool ReadFifoLine();  // false at the end of the FIFO
  bool AwaitedEventsCame();
  std::optional<Clock::time_point> NextDueTime() const;
  void Deliver();

  MessageQueue& queue_;
  std::deque<PendingKey> pending_;
  int wait_before_next_ = 0;  // sum of the `wait:` lines since the last key line
  std::vector<AwaitedEvent> awaited_before_next_;
  Clock::time_point last_delivery_;
  uint64_t events_seen_ = 0;  // the program events up to this number were looked at
  bool waiting_ = false;
  bool close_posted_ = false;
  std::optional<std::string> fifo_path_;
  std::ifstream fifo_;
  bool fifo_ended_ = false;

  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool interrupted_ = false;
};

}  // namespace platform
