// One worker thread per BoundedCalls; the state it uses is shared, so a worker left inside an
// overrunning call outlives its owner safely and ends when that call returns.
#include "platform/library/bounded_calls.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

struct BoundedCalls::Shared {
  struct Job {
    std::function<void()> work;
    bool done = false;
  };

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Job>> queue;
  bool stuck = false;
  bool quit = false;
  std::thread worker;

  // The worker holds its own shared_ptr, so Shared outlives a BoundedCalls destroyed while a call
  // is still running.
  static void Work(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    while (true) {
      shared->changed.wait(lock, [&] { return shared->quit || !shared->queue.empty(); });
      // The destructor clears the queue before setting quit, so the worker returns instead of
      // running leftover jobs.
      if (shared->queue.empty()) return;
      const std::shared_ptr<Job> job = shared->queue.front();
      shared->queue.pop_front();
      // The mutex is released during the call, so that RunJob's wait_for can time out and the
      // destructor can proceed.
      lock.unlock();
      job->work();
      lock.lock();
      job->done = true;
      shared->changed.notify_all();
    }
  }
};

BoundedCalls::BoundedCalls() : shared_(std::make_shared<Shared>()) {
  shared_->worker = std::thread([shared = shared_] { Shared::Work(shared); });
}

BoundedCalls::~BoundedCalls() {
  std::unique_lock lock(shared_->mutex);
  shared_->quit = true;
  shared_->queue.clear();
  shared_->changed.notify_all();
  const bool stuck = shared_->stuck;
  lock.unlock();
  // Joining a worker caught inside an overrun call could block for ever, so it is detached
  // instead.
  if (stuck) {
    shared_->worker.detach();
  } else {
    shared_->worker.join();
  }
}

bool BoundedCalls::RunJob(std::chrono::milliseconds limit, std::function<void()> work) {
  auto job = std::make_shared<Shared::Job>();
  job->work = std::move(work);
  std::unique_lock lock(shared_->mutex);
  if (shared_->stuck) return false;
  shared_->queue.push_back(job);
  shared_->changed.notify_all();
  // With a predicate, wait_for answers the predicate at the deadline, so a job that finishes just
  // at the limit still counts as done.
  if (shared_->changed.wait_for(lock, limit, [&] { return job->done; })) return true;
  shared_->stuck = true;
  // This drops jobs not yet started, this one included if the worker never took it, so nothing
  // queued runs after an overrun.
  shared_->queue.clear();
  return false;
}

bool BoundedCalls::Stuck() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->stuck;
}

}  // namespace platform
