// The braille display in the console: which rows reach it and when, and its keys as console
// keys (the chord table).
#include "console/braille_display.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/braille_transcription.hpp"
#include "console/console.hpp"
#include "console/key_codes.hpp"
#include "console/keyboard.hpp"
#include "tests/console/recording_display.hpp"

namespace console {
namespace {

using platform::BrailleEventType;

// A fake display that copies every WriteCells call, as one string per call, into a vector the
// caller owns, so the vector must outlive the object. CellCount reports whatever count it was
// built with, and with 0 the console treats it as absent (see the last lines of
// NoDisplayMeansNothingAndNoKeys).
class RecordingBraille : public platform::BrailleDisplay {
 public:
  explicit RecordingBraille(int cells, std::vector<std::string>* writes)
      : cells_(cells), writes_(writes) {}
  int CellCount() const override { return cells_; }
  std::string Name() const override { return "Virtual"; }
  std::string Version() const override { return "1.0"; }
  void WriteCells(std::span<const uint8_t> cells) override {
    // The span is only valid during the call, so its bytes are copied into a std::string, which
    // lets tests compare a whole row of cells with EXPECT_EQ.
    writes_->emplace_back(reinterpret_cast<const char*>(cells.data()), cells.size());
  }

 private:
  int cells_;
  std::vector<std::string>* writes_;
};

class BrailleDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_test::OpenWithRecordingDisplay();
    UseBrailleDisplayForTests(std::make_unique<RecordingBraille>(20, &writes));
  }
  // The fake holds a pointer to this fixture's writes member, which dies with the fixture, so the
  // display is removed before any later test can write through that pointer.
  void TearDown() override { UseBrailleDisplayForTests(nullptr); }

  // Pads the text with blanks to a full console row of kColumns and runs it through the same
  // BrailleRowCells the console uses, for the fake's 20 cells, so these tests check which row
  // reaches the display and leave the transcription to its own tests.
  static std::string CellsOf(std::string_view row_start) {
    std::string row(row_start);
    row.resize(kColumns, ' ');
    return BrailleRowCells(row, 20);
  }

  std::vector<std::string> writes;
};

TEST_F(BrailleDisplayTest, WrittenRowIsShownTranscribed) {
  WriteText("Total 25");
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), CellsOf("Total 25"));
  // The description starts with the fake's Name and CellCount, and the firmware version is its
  // Version string.
  EXPECT_EQ(BrailleDescription(), "Virtual 20 Blue");
  EXPECT_EQ(BrailleFirmwareVersion(), "1.0");
}

// MoveCursor takes the column first, then the row, so (5, 1) lands on the row holding "um" and (1,
// 2) on the row holding "dois".
TEST_F(BrailleDisplayTest, CursorMoveShowsTheNewRow) {
  WriteText("um\r\ndois");
  MoveCursor(5, 1);
  EXPECT_EQ(writes.back(), CellsOf("um"));
  MoveCursor(1, 2);
  EXPECT_EQ(writes.back(), CellsOf("dois"));
}

// A write that spans two lines sends row 1 and then row 2, and the row under the cursor is the one
// sent last.
TEST_F(BrailleDisplayTest, EachLineOfALongWriteIsShownAndTheLastStays) {
  WriteText("ONU\r\nR$10,50");
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[writes.size() - 2], CellsOf("ONU"));
  EXPECT_EQ(writes.back(), CellsOf("R$10,50"));
}

TEST_F(BrailleDisplayTest, RepaintsAndUnchangedRowsSendNothing) {
  WriteText("abc");
  // Only the count after the first write matters: a repaint and a cursor move within the same row
  // must not add any WriteCells call, because the cells have not changed.
  const size_t count = writes.size();
  RepaintConsole();
  MoveCursor(2, 1);  // same row, same cells
  EXPECT_EQ(writes.size(), count);
}

TEST_F(BrailleDisplayTest, DisplayKeysArriveAsConsoleKeys) {
  using platform::MessageId;
  // Type 3 is a navigation event, like the navigation rows of the chord table, and gives its two
  // key bytes at once.
  platform::Messages().Post({MessageId::kBrailleKey, 3, platform::kBrailleNavigateDown});
  // << binds tighter than |, so the code is 0x700 | kBrailleKeyPress, which puts dots 1, 2 and 3
  // (bits 1, 2 and 4) in the upper bits. The letter is queued only when the release that follows
  // arrives.
  platform::Messages().Post({MessageId::kBrailleKey, 1, 7 << 8 | platform::kBrailleKeyPress});
  platform::Messages().Post({MessageId::kBrailleKey, 1, platform::kBrailleRelease});
  ASSERT_TRUE(KeyWaiting());
  std::string bytes;
  while (QueuedKeyCount() > 0) bytes.push_back(static_cast<char>(ReadKeyByte()));
  EXPECT_EQ(bytes, std::string("\0\x50l", 3));  // Down, then dots 1 2 3: l
}

// No fixture here, so the test installs and removes displays itself and must not fail when the
// console writes with nothing attached.
TEST(BrailleDisplayAbsent, NoDisplayMeansNothingAndNoKeys) {
  console_test::OpenWithRecordingDisplay();
  UseBrailleDisplayForTests(nullptr);
  EXPECT_FALSE(BraillePresent());
  EXPECT_EQ(BrailleDescription(), "");
  WriteText("Total 25");  // nothing to write to, nothing fails
  MoveCursor(1, 2);
  // A display with no cells is no display.
  std::vector<std::string> writes;
  // A zero-cell display is installed but still reports not present, and the write that follows
  // never reaches it.
  UseBrailleDisplayForTests(std::make_unique<RecordingBraille>(0, &writes));
  EXPECT_FALSE(BraillePresent());
  WriteText("x");
  EXPECT_TRUE(writes.empty());
}

// The chord table: each row is a sequence of events and the key bytes the last one gives.
struct Event {
  int64_t type;
  int64_t code;
};
constexpr int64_t kPress = platform::kBrailleKeyPress;
constexpr int64_t kRelease = platform::kBrailleRelease;
// Places the dot bits above the low byte, which holds the press marker. For example, Keys(64 | 1)
// is (65 << 8) | kPress, that is 16640 | kPress.
constexpr int64_t Keys(int64_t bits) {
  return bits << 8 | kPress;
}

// bytes is what the last event alone returns: {0, 0} means no key queued, {0, code} is an extended
// key, and {ch, 0} is a plain character.
struct ChordCase {
  const char* name;
  std::vector<Event> events;
  std::array<uint8_t, 2> bytes;
};

// Type 3 codes 16 and 64 give Up, 32 and 128 give Down, and other codes give nothing. Type 1 codes
// without the press marker map straight to Up or Down. Presses only gather dots until a release.
// Type 4 passes its character through, and unknown types give '?'.
TEST(BrailleKeys, ChordTable) {
  const ChordCase cases[] = {
      {"navigation_up", {{3, 16}}, {0, kUp}},
      {"navigation_up_other_side", {{3, 64}}, {0, kUp}},
      {"navigation_down", {{3, 32}}, {0, kDown}},
      {"navigation_down_other_side", {{3, 128}}, {0, kDown}},
      {"navigation_other_code", {{3, 1}}, {0, 0}},
      {"key_up_codes", {{1, 261}}, {0, kUp}},
      {"key_up_codes_2", {{1, 6405}}, {0, kUp}},
      {"key_down_codes", {{1, 2309}}, {0, kDown}},
      {"key_down_codes_2", {{1, 4357}}, {0, kDown}},
      {"press_alone_queues_nothing", {{1, Keys(1)}}, {0, 0}},
      {"dot7_backspace", {{1, Keys(64)}, {1, kRelease}}, {kBackspace, 0}},
      {"dot8_enter", {{1, Keys(128)}, {1, kRelease}}, {kEnter, 0}},
      {"dots78_escape", {{1, Keys(64)}, {1, Keys(128)}, {1, kRelease}}, {kEscape, 0}},
      {"space_blank", {{1, Keys(32768)}, {1, kRelease}}, {' ', 0}},
      {"home_key", {{1, Keys(256)}, {1, kRelease}}, {0, kHome}},
      {"home_with_dots", {{1, Keys(256 | 3)}, {1, kRelease}}, {0, kHome}},
      {"end_key", {{1, Keys(512)}, {1, kRelease}}, {0, kEnd}},
      {"space_with_dots_is_control", {{1, Keys(32768 | 1 | 4)}, {1, kRelease}}, {kCtrlK, 0}},
      {"dots_gathered_across_presses", {{1, Keys(1)}, {1, Keys(8)}, {1, kRelease}}, {'c', 0}},
      {"dot3_full_stop", {{1, Keys(4)}, {1, kRelease}}, {'.', 0}},
      {"dots156_at_sign", {{1, Keys(1 | 16 | 32)}, {1, kRelease}}, {'@', 0}},
      {"six_dots", {{1, Keys(63)}, {1, kRelease}}, {0xE9, 0}},
      {"dots_with_dot7_read_the_dots", {{1, Keys(64 | 1)}, {1, kRelease}}, {'a', 0}},
      {"release_without_keys", {{1, kRelease}}, {0, 0}},
      {"chord_cleared_after_release", {{1, Keys(1)}, {1, kRelease}, {1, kRelease}}, {0, 0}},
      {"typed_character", {{4, 0xE7}}, {0xE7, 0}},
      {"unknown_event_type", {{0, 5}}, {'?', 0}},
      {"another_unknown_type", {{2, 5}}, {'?', 0}},
  };
  for (const ChordCase& c : cases) {
    // Removing the display clears the gathered chord, so dots pressed in one case cannot leak into
    // the next.
    UseBrailleDisplayForTests(nullptr);  // a fresh chord
    // Starts at zero so that only what the final event returns is compared.
    std::array<uint8_t, 2> bytes{};
    for (const Event& e : c.events) bytes = BrailleKeyBytes(e.type, e.code);
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

}  // namespace
}  // namespace console
