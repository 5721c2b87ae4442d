// A display for tests: records what the console draws and types scripted keys on demand.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/display/display.hpp"
#include "tests/support/fresh_console.hpp"

namespace console_test {

struct DrawnRun {
  int row;
  int column;
  std::string text;
  uint8_t attribute;
  platform::Rgb text_colour;
  platform::Rgb back_colour;
};

// Posts its keys one at a time, only while the console waits for a key. Waiting with no keys
// left is a fault of the test: it aborts rather than hang.
class ScriptedKeys : public platform::MessageSource {
 public:
  void Poll() override {
    if (!waiting || !platform::Messages().Empty()) return;
    if (keys.empty()) {
      std::fputs("test display: the console waits for a key that the test never typed\n", stderr);
      std::abort();
    }
    const platform::Message key = keys.front();
    keys.pop_front();
    platform::Messages().Post(key);
  }
  void WaitFor(std::chrono::milliseconds) override {}
  void Interrupt() override {}

  std::deque<platform::Message> keys;
  bool waiting = false;
};

class RecordingDisplay : public platform::Display {
 public:
  std::string_view Name() const override { return "recording"; }
  void DrawRun(int row, int column, const uint8_t* chars, int count, uint8_t attribute,
               const platform::Rgb colours[16]) override {
    runs.push_back({row, column, std::string(reinterpret_cast<const char*>(chars), count),
                    attribute, colours[attribute & 15], colours[attribute >> 4]});
  }
  void SetCursor(int, int) override {}
  void ShowCaret(bool shown) override { caret_changes.push_back(shown); }
  void SetTitle(std::string_view title) override { titles.emplace_back(title); }
  void Present() override {}
  platform::MessageSource* Input() override { return &input; }
  void SetWaitingForKey(bool waiting) override {
    input.waiting = waiting;
    waiting_changes.push_back(waiting);
  }
  bool HasFocus() const override { return true; }

  std::vector<DrawnRun> runs;
  std::vector<bool> caret_changes;
  std::vector<bool> waiting_changes;
  std::vector<std::string> titles;
  ScriptedKeys input;
};

// Gives the console a fresh recording display and opens it: the start of most console tests.
inline RecordingDisplay* OpenWithRecordingDisplay() {
  auto display = std::make_unique<RecordingDisplay>();
  RecordingDisplay* recording = display.get();
  testing_support::FreshConsole(std::move(display));
  console::OpenConsole();
  return recording;
}

}  // namespace console_test
