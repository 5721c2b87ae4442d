// The message queue's waits: what ends them, and the engine wake-ups a waiter posted itself
// from its own busy poll, which must not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/message_queue.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

// A source with no input of its own that counts how often the waiter slept in it.
class CountingSource final : public MessageSource {
 public:
  void Poll() override {}
  void WaitFor(std::chrono::milliseconds timeout) override {
    ++sleeps;
    std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(5)));
  }
  void Interrupt() override {}
  int sleeps = 0;
};

struct WaitCase {
  const char* name;
  MessageId id;
  OwnWakeUps own;
  bool slept;  // the message posted by the waiting thread itself did not end the wait
};

TEST(MessageQueueWait, WhatThisThreadPostedEndsTheWaitUnlessItIsAnIgnoredWakeUp) {
  const WaitCase cases[] = {
      {"own wake-up, ignored", MessageId::kWakeEngine, OwnWakeUps::kIgnore, true},
      {"own wake-up, counted", MessageId::kWakeEngine, OwnWakeUps::kWake, false},
      {"own key, while ignoring wake-ups", MessageId::kChar, OwnWakeUps::kIgnore, false},
      {"own speech stop, while ignoring", MessageId::kWakeSpeech, OwnWakeUps::kIgnore, false},
  };
  for (const WaitCase& c : cases) {
    MessageQueue queue;
    CountingSource source;
    queue.SetSource(&source);
    queue.Post({c.id});
    queue.WaitMessage(20ms, c.own);
    EXPECT_EQ(source.sleeps > 0, c.slept) << c.name;
    EXPECT_FALSE(queue.Empty()) << c.name << ": the message stays for the next pump";
    int seen = 0;
    queue.SetHandler([&](const Message& m) { seen += m.id == c.id; });
    queue.PumpAll();
    EXPECT_EQ(seen, 1) << c.name;
  }
}

// Without a source the wait sleeps on the queue's own condition; a wake-up from another thread
// (the synthesizer's, the device's) ends it, while the waiter's own stays queued.
TEST(MessageQueueWait, WakeUpFromAnotherThreadEndsAnIgnoringWait) {
  CountingSource counting;
  for (MessageSource* source : {static_cast<MessageSource*>(nullptr),
                                static_cast<MessageSource*>(&counting)}) {
    MessageQueue queue;
    queue.SetSource(source);
    queue.Post({MessageId::kWakeEngine});  // the waiter's own busy poll
    std::thread engine([&queue] {
      std::this_thread::sleep_for(30ms);
      queue.Post({MessageId::kWakeEngine, 7});
    });
    const auto start = std::chrono::steady_clock::now();
    queue.WaitMessage(60s, OwnWakeUps::kIgnore);
    // Far below the wait's limit: the engine's wake-up ended it, not the clock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50s);
    int foreign = 0;
    queue.SetHandler([&](const Message& m) { foreign += m.w == 7; });
    engine.join();
    queue.PumpAll();
    EXPECT_EQ(foreign, 1);
    queue.SetSource(nullptr);
  }
}

}  // namespace
}  // namespace platform
