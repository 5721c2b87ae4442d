// The thread's message queue: what the Windows message loop was. Backends, the audio device
// and engines post; the console thread pumps and waits. Post is the only thread-safe call.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

enum class MessageId : uint32_t {
  kKeyDown = 1,     // w: platform::VirtualKey, l: Modifiers bits
  kKeyUp = 2,       // w: platform::VirtualKey, l: Modifiers bits
  kChar = 3,        // w: Windows-1252 byte, l: Modifiers bits
  kMouseButton = 4, // w: 0 left, 1 right, 2 middle
  kMouseWheel = 5,  // w: +1 up, -1 down
  kFocus = 6,       // w: 1 gained, 0 lost
  kPaint = 7,
  kClose = 8,       // the user closed the window
  kNotify = 78,     // a key was pushed: only wakes a waiter
  kWaveDone = 0x3BD,
  kQuit = 0x12,
  kWakeSpeech = 1123,  // posted by StopSpeech
  kWakeEngine = 2980,  // posted by the speech engines
  kMediaWake = 2990,   // posted by the media players' threads: their events wait
  kEndSignal = 2995,   // w: the signal (SIGTERM, SIGHUP, SIGINT) that asks the program to end
  kGuideLoad = 2996,   // posted by the guide loader's thread: w percent, or -1 done (l outcome)
  kAccessibleEvent = 2577,  // posted by the accessibility backend: events are waiting
  kBrailleKey = 0xC0B1,     // the registered "orLinBrl": a braille display's key (w type, l code)
};

struct Message {
  MessageId id;
  int64_t w = 0;
  int64_t l = 0;
};

// Something that produces messages on the console thread (a display backend's input).
// `Poll` posts what has arrived; `WaitFor` blocks up to `timeout` for input of its own and
// returns early when `Interrupt` is called from another thread.
class MessageSource {
 public:
  virtual ~MessageSource() = default;
  virtual void Poll() = 0;
  virtual void WaitFor(std::chrono::milliseconds timeout) = 0;
  virtual void Interrupt() = 0;
};

// Whether a wake-up an engine posted from a busy poll that this very thread made ends a
// wait. A waiter that polls and then sleeps ignores its own: they only say "poll again",
// which it is about to do anyway, and taking them as news would make it poll without rest.
enum class OwnWakeUps { kWake, kIgnore };

class MessageQueue {
 public:
  using Handler = std::function<void(const Message&)>;

  void Post(const Message& message);  // any thread
  // Dispatches every waiting message (after polling the source) to the handler.
  void PumpAll();
  // Blocks until a message is waiting or `timeout` passes (none: no limit). With
  // OwnWakeUps::kIgnore, engine wake-ups posted by the calling thread do not count: they stay
  // queued for the next pump.
  void WaitMessage(std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                   OwnWakeUps own = OwnWakeUps::kWake);
  bool Empty();

  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Console thread; the source must stay alive until it is replaced (null: none).
  void SetSource(MessageSource* source);
  // A listener sees one message id before the handler does: speech engines feed the wave
  // output from their wake-ups whatever loop happens to pump. Console thread only.
  int AddListener(MessageId id, Handler listener);  // answers the key that removes it
  void RemoveListener(int key);

 private:
  struct Posted {
    Message message;
    std::thread::id poster;
  };
  std::optional<Message> Take();
  // A waiting message ends a wait of this kind. Called with mutex_ held.
  bool HasNewsLocked(OwnWakeUps own) const;
  bool HasNews(OwnWakeUps own);

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Posted> messages_;
  Handler handler_;
  MessageSource* source_ = nullptr;
  struct Listener {
    int key;
    MessageId id;
    Handler handler;
  };
  std::vector<Listener> listeners_;
  int next_listener_key_ = 1;
};

// The process's queue.
MessageQueue& Messages();

}  // namespace platform
