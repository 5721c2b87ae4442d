// Calls that may block for ever, each waited for a bounded time: answers in order while the
// calls return, and after one overran, no call waits or runs again, and the owner can go
// while the overrunning call is still inside.
#include "platform/library/bounded_calls.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Long enough for any machine, however busy: calls that return take no part of it.
constexpr auto kGenerous = 60s;

TEST(BoundedCallsTest, CallsThatReturnGiveTheirAnswersInOrder) {
  BoundedCalls calls;
  auto order = std::make_shared<std::vector<int>>();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(calls.Run<int>(kGenerous,
                             [order, i] {
                               order->push_back(i);
                               return i * 10;
                             }),
              std::optional<int>(i * 10));
  }
  EXPECT_TRUE(calls.Run(kGenerous, [] {}));
  EXPECT_EQ(*order, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(calls.Stuck());
}

// The blocked call is released only after its owner is gone: it must end without touching
// what the owner kept.
TEST(BoundedCallsTest, AfterAnOverrunNothingRunsAndTheOwnerCanGo) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> blocked_call_ended = ended->get_future();
  auto later_calls = std::make_shared<std::atomic<int>>(0);
  {
    BoundedCalls calls;
    const std::optional<std::string> answer = calls.Run<std::string>(50ms, [released, ended] {
      released.wait();
      ended->set_value();
      return std::string("tarde");
    });
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(calls.Stuck());
    // Fails at once, even with a generous limit: the worker is still inside the first call.
    EXPECT_FALSE(calls.Run(kGenerous, [later_calls] { ++*later_calls; }));
    EXPECT_FALSE(calls.Run<int>(kGenerous, [later_calls] { return ++*later_calls; }));
  }
  release->set_value();
  blocked_call_ended.wait();
  EXPECT_EQ(*later_calls, 0);
}

}  // namespace
}  // namespace platform
