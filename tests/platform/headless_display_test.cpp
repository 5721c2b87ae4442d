// Tests of the headless display: the ORAVEN_KEYS line syntax and the on-demand typing rule.
#include "platform/display/headless/headless_display.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/speech_front.hpp"
#include "tests/support/fresh_console.hpp"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Kind = KeyLine::Kind;

// Messages compare by id and both parameters.
std::tuple<MessageId, int64_t, int64_t> Tie(const Message& m) {
  // As tuples, messages compare with EXPECT_EQ and ElementsAre, and gtest can print them.
  return {m.id, m.w, m.l};
}

// Order is kept, so the comparisons also check the order in which messages were posted.
std::vector<std::tuple<MessageId, int64_t, int64_t>> Ties(const std::vector<Message>& list) {
  std::vector<std::tuple<MessageId, int64_t, int64_t>> out;
  for (const Message& m : list) out.push_back(Tie(m));
  return out;
}

// Plain characters and Enter, Esc, Tab, Backspace and Space post kChar with the character code.
// Arrows, paging keys, F keys and Alt with a letter or digit post kKeyDown with a virtual key, the
// letter in upper case. The third field holds the modifier flags. For example, "Ctrl+C" gives 3,
// its control code, with kCtrl; "ctrl+z" shows modifier names ignore case; "Enter\r" shows a
// trailing CR is dropped. After "text:" the space is not typed, so "text: " posts nothing.
TEST(KeyLineTest, LinesBecomeTheMessagesTheHostWouldPost) {
  const auto kDown = MessageId::kKeyDown;
  const auto kChr = MessageId::kChar;
  auto vk = [](VirtualKey k) { return static_cast<int64_t>(k); };
  struct Case {
    std::string_view line;
    std::vector<std::tuple<MessageId, int64_t, int64_t>> keys;
  };
  const Case cases[] = {
      {"a", {{kChr, 'a', 0}}},
      {"+", {{kChr, '+', 0}}},
      {"\xC3\xA9", {{kChr, 0xE9, 0}}},  // UTF-8 é is typed as its Windows-1252 byte
      {"Enter", {{kChr, 13, 0}}},
      {"Enter\r", {{kChr, 13, 0}}},
      {"Ctrl+Enter", {{kChr, 13, kCtrl}}},
      {"Esc", {{kChr, 27, 0}}},
      {"Tab", {{kChr, 9, 0}}},
      {"Backspace", {{kChr, 8, 0}}},
      {"Ctrl+Backspace", {{kChr, 8, kCtrl}}},
      {"Space", {{kChr, 32, 0}}},
      {"Ctrl+C", {{kChr, 3, kCtrl}}},
      {"ctrl+z", {{kChr, 26, kCtrl}}},
      {"Shift+a", {{kChr, 'A', kShift}}},
      {"Up", {{kDown, vk(VirtualKey::kUp), 0}}},
      {"Shift+Down", {{kDown, vk(VirtualKey::kDown), kShift}}},
      {"PageDown", {{kDown, vk(VirtualKey::kPageDown), 0}}},
      {"Shift+Insert", {{kDown, vk(VirtualKey::kInsert), kShift}}},
      {"F10", {{kDown, vk(VirtualKey::kF10), 0}}},
      {"Ctrl+Alt+F11", {{kDown, vk(VirtualKey::kF11), kCtrl | kAlt}}},
      {"Alt+Left", {{kDown, vk(VirtualKey::kLeft), kAlt}}},
      {"Ctrl+Alt+q", {{kDown, 'Q', kCtrl | kAlt}}},
      {"Ctrl+Alt+7", {{kDown, '7', kCtrl | kAlt}}},
      {"Alt+x", {{kDown, 'X', kAlt}}},
      {"text: ab c", {{kChr, 'a', 0}, {kChr, 'b', 0}, {kChr, ' ', 0}, {kChr, 'c', 0}}},
      {"text:xy", {{kChr, 'x', 0}, {kChr, 'y', 0}}},
      {"text: ", {}},
  };
  for (const Case& c : cases) {
    const KeyLine parsed = ParseKeyLine(c.line);
    EXPECT_EQ(parsed.kind, Kind::kKeys) << c.line;
    EXPECT_EQ(Ties(parsed.keys), c.keys) << c.line;
  }
}

// A wait takes only a non-negative whole number. Anything it cannot parse is kUnknown with wait_ms
// left at 0, including a modifier with no key, a modifier it does not know, and F13.
TEST(KeyLineTest, WaitEmptyAndUnknownLines) {
  struct Case {
    std::string_view line;
    Kind kind;
    int wait_ms;
  };
  const Case cases[] = {
      {"wait: 250", Kind::kWait, 250},
      {"wait:5", Kind::kWait, 5},
      {"wait: soon", Kind::kUnknown, 0},
      {"wait: -3", Kind::kUnknown, 0},
      {"", Kind::kEmpty, 0},
      {"\r", Kind::kEmpty, 0},
      {"Foo", Kind::kUnknown, 0},
      {"Ctrl+", Kind::kUnknown, 0},
      {"Hyper+A", Kind::kUnknown, 0},
      {"F13", Kind::kUnknown, 0},
  };
  for (const Case& c : cases) {
    const KeyLine parsed = ParseKeyLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    EXPECT_EQ(parsed.wait_ms, c.wait_ms) << c.line;
  }
}

// "wait for:" ignores case and the space after the colon. The UTF-8 text is stored in the same
// single-byte form the key lines use. Without a colon, "wait for sound" awaits kSoundStarted from
// the media source. An empty awaited text makes the line unknown.
TEST(KeyLineTest, WaitForLinesNameTheEventAwaited) {
  struct Case {
    std::string_view line;
    Kind kind;
    EventSource source;
    std::string_view text;
  };
  const Case cases[] = {
      {"wait for: T Menu principal", Kind::kAwait, EventSource::kSpeechLog, "T Menu principal"},
      {"Wait For:M c:\\som.wav", Kind::kAwait, EventSource::kSpeechLog, "M c:\\som.wav"},
      {"wait for: T op\xc3\xa7\xc3\xa3o", Kind::kAwait, EventSource::kSpeechLog, "T op\xe7\xe3o"},
      {"wait for sound", Kind::kAwait, EventSource::kMedia, kSoundStarted},
      {"wait for:", Kind::kUnknown, EventSource::kSpeechLog, ""},
      {"wait for: ", Kind::kUnknown, EventSource::kSpeechLog, ""},
      {"wait for", Kind::kUnknown, EventSource::kSpeechLog, ""},
  };
  for (const Case& c : cases) {
    const KeyLine parsed = ParseKeyLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    // Rows that are not kAwait are only checked for their kind, since their awaited event is not
    // compared.
    if (c.kind != Kind::kAwait) continue;
    EXPECT_EQ(parsed.awaited.source, c.source) << c.line;
    EXPECT_EQ(parsed.awaited.text, c.text) << c.line;
  }
}

std::filesystem::path ScriptFile(std::string_view text) {
  // The process id and this counter give every script its own name, even across processes running
  // at once. Writing in binary keeps "\n" as written.
  static int counter = 0;
  const auto path = std::filesystem::temp_directory_path() /
                    ("oraven_keys_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A key script typing into its own queue, with what it posted collected.
class KeyScriptTest : public ::testing::Test {
 protected:
  void Start(std::optional<std::string> path) {
    // Calling Start again replaces script_ but keeps queue_; the handler records every dispatched
    // message in posted_.
    script_ = std::make_unique<KeyScript>(std::move(path), queue_);
    queue_.SetHandler([this](const Message& m) { posted_.push_back(m); });
  }

  // Polls as the console's pump does and returns what arrived.
  std::vector<Message> Pump() {
    // Together with the reset of the source below, this makes each Pump show the result of exactly
    // one Poll.
    posted_.clear();
    script_->Poll();
    queue_.SetSource(nullptr);  // dispatch without polling again
    queue_.PumpAll();
    return posted_;
  }

  MessageQueue queue_;
  // Declared after queue_, so script_ is destroyed first and never outlives the queue it was
  // given.
  std::unique_ptr<KeyScript> script_;
  std::vector<Message> posted_;
};

TEST_F(KeyScriptTest, KeysAreTypedOneAtATimeOnlyWhileTheConsoleWaits) {
  Start(ScriptFile("a\nb\n"));
  // Before SetWaiting, a poll types nothing.
  EXPECT_TRUE(Pump().empty());
  script_->SetWaiting(true);
  script_->Poll();
  script_->Poll();  // the first key is still undelivered: nothing more
  // Two polls with no dispatch between them queued only "a": the next key waits until the one
  // before it has been delivered.
  queue_.PumpAll();
  EXPECT_THAT(Ties(posted_), ElementsAre(std::make_tuple(MessageId::kChar, 'a', 0)));
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kChar, 'b', 0)));
}

TEST_F(KeyScriptTest, SpentScriptClosesOnceWhenTheConsoleWaits) {
  Start(ScriptFile("a\n"));
  script_->SetWaiting(true);
  EXPECT_EQ(Pump().size(), 1u);
  script_->SetWaiting(false);
  // The script is spent, but kClose is held until the console waits again, and then it is posted
  // only once.
  EXPECT_TRUE(Pump().empty());  // spent, but nobody waits
  script_->SetWaiting(true);
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kClose, 0, 0)));
  EXPECT_TRUE(Pump().empty());
}

TEST_F(KeyScriptTest, NoScriptMeansNoKeys) {
  Start(std::nullopt);
  script_->SetWaiting(true);
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kClose, 0, 0)));
  // A path that cannot be opened behaves like no script at all: kClose once the console waits.
  Start(std::string("/nonexistent/oraven/keys"));
  script_->SetWaiting(true);
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kClose, 0, 0)));
}

TEST_F(KeyScriptTest, UnknownLinesAreReportedAndSkipped) {
  ::testing::internal::CaptureStderr();
  Start(ScriptFile("Hyper+Q\nx\n"));
  // The unknown line is reported by the end of Start, before any Poll, and the key after it is
  // still typed.
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Hyper+Q"));
  script_->SetWaiting(true);
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kChar, 'x', 0)));
}

TEST_F(KeyScriptTest, TimedKeyWaitsForItsTimeEvenWhileTheConsoleWaits) {
  // 600000 ms is ten minutes, so "b" cannot come during the test even though the console is
  // waiting.
  Start(ScriptFile("a\nwait: 600000\nb\n"));
  script_->SetWaiting(true);
  EXPECT_EQ(Pump().size(), 1u);
  EXPECT_TRUE(Pump().empty());
}

TEST_F(KeyScriptTest, TimedKeyArrivesWithoutAnyoneWaiting) {
  Start(ScriptFile("wait: 20\nwait: 10\nz\n"));
  std::vector<Message> got;
  // SetWaiting is never called, so "z" must arrive on the wait timers alone. The 100 rounds bound
  // how long a failure can take.
  for (int i = 0; i < 100 && got.empty(); ++i) {
    script_->WaitFor(std::chrono::milliseconds(1000));
    got = Pump();
  }
  EXPECT_THAT(Ties(got), ElementsAre(std::make_tuple(MessageId::kChar, 'z', 0)));
}

TEST_F(KeyScriptTest, AwaitedEventsComeInOrderAfterThePreviousKey) {
  Start(ScriptFile("a\nwait for: T um\nwait for: T dois\nb\n"));
  // An event noted before "a" was typed does not satisfy the awaits that follow it.
  NoteProgramEvent(EventSource::kSpeechLog, "T dois");  // before "a": not an answer to it
  script_->SetWaiting(true);
  EXPECT_EQ(Pump().size(), 1u);
  EXPECT_TRUE(Pump().empty());
  NoteProgramEvent(EventSource::kSpeechLog, "T dois");  // out of order
  EXPECT_TRUE(Pump().empty());
  NoteProgramEvent(EventSource::kSpeechLog, "C 65");
  NoteProgramEvent(EventSource::kSpeechLog, "T um");
  // Still empty: the out-of-order "T dois" was not kept for later, and the unrelated "C 65" was
  // ignored.
  EXPECT_TRUE(Pump().empty());
  // A logged line matches when it begins with the awaited text.
  NoteProgramEvent(EventSource::kSpeechLog, "T dois e tr\xeas");  // a line that starts so
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kChar, 'b', 0)));
}

TEST_F(KeyScriptTest, AwaitedKeyIsTypedWhenItsEventComesEvenWithoutAWaiter) {
  Start(ScriptFile("wait for sound\nz\n"));
  EXPECT_TRUE(Pump().empty());
  // The text matches, but the event comes from the speech log, not the media source, so it does
  // not count.
  NoteProgramEvent(EventSource::kSpeechLog, std::string(kSoundStarted));  // not a media event
  EXPECT_TRUE(Pump().empty());
  NoteProgramEvent(EventSource::kMedia, kSoundStarted);
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kChar, 'z', 0)));
}

TEST_F(KeyScriptTest, WaitAfterAnAwaitedEventCountsFromTheEvent) {
  // After "T nunca" comes a ten-minute wait, so "y" stays untyped even once its event is noted.
  Start(ScriptFile("wait for: T pronto\nwait: 40\nz\nwait for: T nunca\nwait: 600000\ny\n"));
  script_->SetWaiting(true);
  EXPECT_TRUE(Pump().empty());
  NoteProgramEvent(EventSource::kSpeechLog, "T pronto");
  const auto noted = std::chrono::steady_clock::now();
  std::vector<Message> got;
  while (got.empty()) {
    script_->WaitFor(std::chrono::milliseconds(1000));
    got = Pump();
  }
  // The 40 ms are counted from the event, measured here from just after it was noted.
  EXPECT_GE(std::chrono::steady_clock::now() - noted, std::chrono::milliseconds(40));
  EXPECT_THAT(Ties(got), ElementsAre(std::make_tuple(MessageId::kChar, 'z', 0)));
  NoteProgramEvent(EventSource::kSpeechLog, "T nunca");
  EXPECT_TRUE(Pump().empty());  // its event came, its time has not
}

TEST_F(KeyScriptTest, InterruptWakesWaitFor) {
  Start(std::nullopt);
  queue_.SetSource(script_.get());  // before the post, or its wake-up would go nowhere
  std::thread poster([this] { queue_.Post({MessageId::kWakeEngine}); });
  // The post comes from another thread and ends the hour-long wait; the message stays queued
  // because nothing pumps it.
  script_->WaitFor(std::chrono::hours(1));  // returns once the post interrupts it
  poster.join();
  EXPECT_FALSE(queue_.Empty());
}

TEST_F(KeyScriptTest, FifoIsReadOnlyWhenAKeyIsWanted) {
  const auto path =
      std::filesystem::temp_directory_path() / ("oraven_fifo_" + std::to_string(getpid()));
  // A leftover file with this name would make mkfifo fail, so it is removed first.
  std::filesystem::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  Start(path.string());
  EXPECT_TRUE(Pump().empty());  // not waiting: the FIFO is not even opened
  // Opening a FIFO for writing blocks until a reader opens it, so the writer runs in its own
  // thread.
  std::thread writer([&path] { std::ofstream(path) << "Enter\n"; });
  script_->SetWaiting(true);
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kChar, 13, 0)));
  writer.join();
  // Once the writer closes, the script reaches end of file and posts kClose.
  EXPECT_THAT(Ties(Pump()), ElementsAre(std::make_tuple(MessageId::kClose, 0, 0)));
  std::filesystem::remove(path);
}

// The headless display under the console, as a program runs it.
TEST(HeadlessConsoleTest, ScriptedKeysFeedTheConsoleAndItsEndClosesIt) {
  // "Left" moves the cursor, but Enter still returns the whole line "oi". Once the script is
  // spent, the console closes and ReadKeyByte ends the process with code 0, run in a child by
  // EXPECT_EXIT.
  const auto path = ScriptFile("text: oi\nLeft\nEnter\n");
  testing_support::FreshConsole(std::make_unique<HeadlessDisplay>(path.string()));
  EXPECT_EQ(console::ReadRawLine(), "oi\r\n");
  EXPECT_EXIT(console::ReadKeyByte(), ::testing::ExitedWithCode(0), "");
}

TEST(HeadlessConsoleTest, KeyAwaitingASpokenLineComesOnceItIsLogged) {
  const auto path = ScriptFile("wait for: T pronto\nq\n");
  testing_support::FreshConsole(std::make_unique<HeadlessDisplay>(path.string()));
  // Time passes with no speech logged, so the awaited key is not typed.
  console::WaitPumping(30);
  EXPECT_FALSE(console::KeyWaiting());
  // The logged line, kind letter then text, begins with "T pronto", so it releases "q".
  console::LogSpeech('T', "pronto para ouvir");
  while (!console::KeyWaiting()) console::WaitMessage();
  EXPECT_EQ(console::ReadKeyByte(), 'q');
}

TEST(HeadlessConsoleTest, TimedKeyEndsAWaitForMessages) {
  const auto path = ScriptFile("wait: 20\nq\n");
  testing_support::FreshConsole(std::make_unique<HeadlessDisplay>(path.string()));
  while (!console::KeyWaiting()) console::WaitMessage();
  EXPECT_EQ(console::ReadKeyByte(), 'q');
}

}  // namespace
}  // namespace platform
