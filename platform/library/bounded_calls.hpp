// Calls into a host library that may block for ever (its server stopped answering) made on a
// thread of their own, each waited for a bounded time. Once a call overran, that thread is left
// to it and every later call fails at once: nothing more is asked of that connection.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

class BoundedCalls {
 public:
  BoundedCalls();
  // Ends the thread, or leaves it to end alone when a call overran (it still holds the call).
  ~BoundedCalls();
  BoundedCalls(const BoundedCalls&) = delete;
  BoundedCalls& operator=(const BoundedCalls&) = delete;

  // `call`'s answer; nothing when it did not end within `limit` or an earlier call overran.
  // `call` must own what it uses (copies, not references to the caller's locals): after an
  // overrun it runs on while the caller is gone.
  template <typename T>
  std::optional<T> Run(std::chrono::milliseconds limit, std::function<T()> call) {
    auto answer = std::make_shared<std::optional<T>>();
    if (!RunJob(limit, [answer, call = std::move(call)] { *answer = call(); })) return {};
    return std::move(*answer);
  }
  // For calls without an answer: false when it overran.
  bool Run(std::chrono::milliseconds limit, std::function<void()> call) {
    return RunJob(limit, std::move(call));
  }

  // True once a call overran.
  bool Stuck() const;

 private:
  struct Shared;
  bool RunJob(std::chrono::milliseconds limit, std::function<void()> job);

  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
