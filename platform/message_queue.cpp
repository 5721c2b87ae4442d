// The thread's message queue: posting from any thread, pumping and waiting on the console's.
#include "platform/message_queue.hpp"

#include <algorithm>

namespace platform {

// Never destroyed: engines, devices and their threads may still post or unregister while
// other static objects are torn down after exit(), and the queue must outlive them all.
MessageQueue& Messages() {
  static MessageQueue* const queue = new MessageQueue();
  return *queue;
}

void MessageQueue::Post(const Message& message) {
  {
    // The source is interrupted under the lock: once SetSource has replaced it, no thread
    // still holds the old one (the console's display, destroyed at exit).
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    if (source_ != nullptr) source_->Interrupt();
  }
  posted_.notify_all();
}

void MessageQueue::SetSource(MessageSource* source) {
  std::lock_guard lock(mutex_);
  source_ = source;
}

std::optional<Message> MessageQueue::Take() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  Message m = messages_.front();
  messages_.pop_front();
  return m;
}

bool MessageQueue::Empty() {
  std::lock_guard lock(mutex_);
  return messages_.empty();
}

void MessageQueue::PumpAll() {
  if (source_ != nullptr) source_->Poll();
  while (auto m = Take()) {
    // By index and on a copy: a listener may remove itself while it runs.
    for (size_t i = 0; i < listeners_.size(); ++i) {
      if (listeners_[i].id != m->id) continue;
      const Handler listener = listeners_[i].handler;
      listener(*m);
    }
    if (handler_) handler_(*m);
  }
}

int MessageQueue::AddListener(MessageId id, Handler listener) {
  listeners_.push_back({next_listener_key_, id, std::move(listener)});
  return next_listener_key_++;
}

void MessageQueue::RemoveListener(int key) {
  std::erase_if(listeners_, [key](const Listener& l) { return l.key == key; });
}

void MessageQueue::WaitMessage(std::optional<std::chrono::milliseconds> timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  if (source_ != nullptr) source_->Poll();
  while (Empty()) {
    const auto now = Clock::now();
    if (now >= deadline) return;
    // Wait in slices so that a source without its own wake-up still gets polled.
    auto slice = std::chrono::milliseconds(50);
    if (timeout) {
      slice = std::min(slice, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                  std::chrono::milliseconds(1));
    }
    if (source_ != nullptr) {
      source_->WaitFor(slice);
      source_->Poll();
    } else {
      std::unique_lock lock(mutex_);
      posted_.wait_for(lock, slice, [this] { return !messages_.empty(); });
    }
  }
}

}  // namespace platform
