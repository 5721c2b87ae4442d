// Tests of the speech front through what it says (the speech log): time and date from their
// recordings, spelling, the key that cuts speech, the battery, recordings and opening words.
#include "console/speech_front.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/recordings.hpp"
#include "platform/power/power_status.hpp"
#include "tests/console/recording_display.hpp"
#include "tests/support/fresh_console.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_support.hpp"

namespace console {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing_support::ReadFile;

// Each test starts with a fresh console that records its display and a speech log in its own
// temporary home. The front is given three DOS-style recording folders, and the test of lookups
// depends on their order.
class SpeechFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshConsole(std::make_unique<console_test::RecordingDisplay>());
    home_.Set("ORAVEN_SPEECH_LOG", home_.Path("speech.log"));
    home_.MakeFolder("config/oraven");
    Folders() = {"c:\\letras\\", "c:\\chars\\", "c:\\prog\\"};
  }
  // Keys are discarded first because a key left in the queue would cut the speech of the next
  // test.
  void TearDown() override {
    DiscardQueuedKeys();
    home_.Unset("ORAVEN_SPEECH_LOG");
    LogSpeech('-', "");  // closes this test's log before its folder goes
  }

  // Reads the log back one event per line. The first letter gives the kind: R is a recording name,
  // C is a character code and T is built-in text.
  std::vector<std::string> Said() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(home_.Path("speech.log")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  test_support::TempHome home_;
};

// A time to speak and the log lines expected for it.
struct TimeCase {
  int hour, minute;
  std::vector<std::string> said;
};

// 1:01 uses the feminine "uma" and the singular "hora". 2:00 says no minutes at all. 0:30 keeps
// the singular with zero. 21:02 becomes "vinte e uma horas" with masculine "dois minutos".
TEST_F(SpeechFrontTest, TimeIsReadWithFeminineHoursAndMasculineMinutes) {
  const TimeCase cases[] = {
      {1, 1, {"R _uma", "R _hora", "R _um", "R _minuto"}},
      {2, 0, {"R _duas", "R _horas"}},
      {0, 30, {"R _zero", "R _hora", "R _trinta", "R _minutos"}},
      {21, 2, {"R _vinte", "R _e", "R _uma", "R _horas", "R _dois", "R _minutos"}},
  };
  for (const auto& c : cases) {
    // Each case logs to a file named after its hour. The hours differ, so no case reads another
    // case's lines.
    home_.Set("ORAVEN_SPEECH_LOG", home_.Path("time" + std::to_string(c.hour) + ".log"));
    SpeakTime(c.hour, c.minute);
    std::istringstream in(ReadFile(home_.Path("time" + std::to_string(c.hour) + ".log")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_THAT(lines, ElementsAreArray(c.said)) << c.hour << ":" << c.minute;
  }
}

// The last argument picks the weekday: 5 gives "Sexta" and 1 gives "Segunda". Day 1 is said as the
// ordinal "primeir". The year 2024 splits into "dois mil e vinte e quatro", while 2000 stops after
// "mil".
TEST_F(SpeechFrontTest, DateNamesTheWeekdayTheFirstAndTheYearInParts) {
  SpeakDate(2024, 3, 1, 5);
  SpeakDate(2000, 12, 25, 1);
  EXPECT_THAT(Said(), ElementsAre("R _Sexta", "R _primeir", "R _de", "R _Marco", "R _de", "R _dois",
                                  "R _mil", "R _e", "R _vinte", "R _e", "R _quatro",
                                  // Christmas 2000: no "e" and no second number
                                  "R _Segunda", "R _vinte", "R _e", "R _cinco", "R _de",
                                  "R _Dezembr", "R _de", "R _dois", "R _mil"));
}

// Letters and digits are logged by their codes: 65, 98 and 49. The tab plays its own recording,
// _FON9.
TEST_F(SpeechFrontTest, SpellingSaysEachCharacterAndTabsAsTheirSound) {
  Spell("Ab\t1");
  SpeakCharacter(10);  // line feed: silent
  SpeakCharacter(12);  // form feed is spoken
  EXPECT_THAT(Said(), ElementsAre("C 65", "C 98", "R _FON9", "C 49", "C 12"));
}

// The empty second call adds nothing to the log.
TEST_F(SpeechFrontTest, BuiltInTextIsLoggedOnceNotPieceByPiece) {
  Speak("007 guarda-chuva, fim.");
  Speak("");
  EXPECT_THAT(Said(), ElementsAre("T 007 guarda-chuva, fim."));
}

// With a key already queued, neither call speaks or logs anything. The front is not left busy, and
// the key can still be read afterwards.
TEST_F(SpeechFrontTest, AWaitingKeyCutsSpeechAndStaysQueued) {
  PushKey('x');
  Speak("nada disto soa");
  Spell("abc");
  EXPECT_FALSE(SpeechBusy());
  EXPECT_THAT(Said(), ::testing::IsEmpty());
  ASSERT_EQ(QueuedKeyCount(), 1);
  EXPECT_EQ(ReadKeyByte(), 'x');
}

// Buzz empties the key queue, so keys typed during an error are not acted on.
TEST_F(SpeechFrontTest, BuzzThrowsAwayTypedAheadKeys) {
  PushKey('a');
  PushKey('b');
  Buzz();
  EXPECT_EQ(QueuedKeyCount(), 0);
}

struct PowerCase {
  platform::PowerStatus status;
  std::vector<std::string> said;
};

// With no battery, only _SEMBAT is said, whether mains is on, off or unknown. A battery off mains
// adds _SEMENER after the percentage. A full battery on mains gives only "100%".
TEST_F(SpeechFrontTest, BatteryIsSpokenWithItsChargeAndMissingMains) {
  const PowerCase cases[] = {
      {{false, -1, true}, {"R _SEMBAT"}},
      {{false, -1, std::nullopt}, {"R _SEMBAT"}},
      {{true, 57, false}, {"T 57%", "R _SEMENER"}},
      {{true, 100, true}, {"T 100%"}},
  };
  // Counts the cases so that each one gets its own log file.
  int run = 0;
  for (const auto& c : cases) {
    const std::string log = home_.Path("power" + std::to_string(++run) + ".log");
    home_.Set("ORAVEN_SPEECH_LOG", log);
    SpeakPowerStatus(c.status);
    std::istringstream in(ReadFile(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_THAT(lines, ElementsAreArray(c.said)) << run;
  }
}

// The digit, '*' and '#' play dtmf recordings, with '*' named dtmf_X. The letter makes no sound.
TEST_F(SpeechFrontTest, TouchTonesForDialCharactersOnly) {
  DialText("1a*#");
  EXPECT_THAT(Said(), ElementsAre("R dtmf_1", "R dtmf_X", "R dtmf_#"));
}

TEST_F(SpeechFrontTest, RecordingsAreLookedUpInTheirFolders) {
  home_.Write("c/letras/_DEL.wav", "RIFF");
  home_.Write("c/prog/entrou.wav", "RIFF");
  home_.Write("c/chars/_65.wav", "RIFF");
  EXPECT_TRUE(RecordingExists("_del"));  // file names match without case
  EXPECT_TRUE(RecordingExists("entrou"));
  EXPECT_FALSE(RecordingExists("_entrou"));
  EXPECT_EQ(CharacterRecording('A'), "c:\\chars\\_65.wav");
  EXPECT_EQ(CharacterRecording('B'), "c:\\chars\\_unknown.wav");
  EXPECT_EQ(NamedRecording("_zero"), "c:\\letras\\_zero.wav");
  EXPECT_EQ(NamedRecording("x"), "c:\\prog\\x.wav");
}

// Each file gets a 44-byte header of 'H' bytes. RecordingSamples returns only what follows the
// header, and gives no value for a missing file. The log still lists _um even though its file is
// missing.
TEST_F(SpeechFrontTest, WordBufferJoinsNumberRecordingsWithoutTheirHeaders) {
  const std::string header(44, 'H');
  home_.Write("c/chars/_vinte.wav", header + std::string(10, 'a'));
  home_.Write("c/chars/_e.wav", header + std::string(5, 'b'));
  // _um is missing: skipped, the others still play
  PlayWords("vinte e um", Gender::kMasculine);
  EXPECT_THAT(Said(), ElementsAre("R _vinte", "R _e", "R _um"));
  EXPECT_EQ(RecordingSamples("c:\\chars\\_e.wav"), std::vector<uint8_t>(5, 'b'));
  EXPECT_FALSE(RecordingSamples("c:\\chars\\_um.wav").has_value());
}

// The click is 256 samples: its first 64 lie between 128 and 187 and the rest are silence at 128.
// The buzz starts with a triangle stepping by 16 down to 64 and back. WaveImage adds a 44-byte
// header with a little-endian rate of 11025 at bytes 24–25.
TEST(ShortSounds, ClickAndBuzzHaveTheirShapes) {
  const auto click = ClickSound();
  ASSERT_EQ(click.size(), 256u);
  for (int i = 0; i < 64; ++i)
    EXPECT_THAT(int{click[i]}, ::testing::AllOf(::testing::Ge(128), ::testing::Le(187)));
  for (int i = 64; i < 256; ++i) EXPECT_EQ(click[i], 128);
  const auto buzz = BuzzSound();
  ASSERT_EQ(buzz.size(), 512u);
  EXPECT_THAT(std::vector<uint8_t>(buzz.begin(), buzz.begin() + 9),
              ElementsAre(128, 112, 96, 80, 64, 80, 96, 112, 128));
  EXPECT_EQ(buzz.back(), 128);
  const auto image = WaveImage(buzz);
  ASSERT_EQ(image.size(), 44u + 512u);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
  EXPECT_EQ(image[24] | image[25] << 8, 11025);
  EXPECT_EQ(image[34], 8);  // bits per sample
}

// A missing folder means no battery. "hid-mouse" is also typed Battery, yet the percentage still
// comes from BAT0. Rewriting "online" changes the next read, so each call reads the files again.
TEST(PowerStatus, ReadsBatteriesAndMainsFromTheKernelsSupplyFolders) {
  test_support::TempHome home;
  EXPECT_FALSE(platform::ReadPowerStatus(home.Path("none")).has_battery);
  home.Write("ps/AC/type", "Mains\n");
  home.Write("ps/AC/online", "0\n");
  home.Write("ps/BAT0/type", "Battery\n");
  home.Write("ps/BAT0/capacity", "83\n");
  home.Write("ps/hid-mouse/type", "Battery\n");  // a device's battery has no capacity here
  const auto status = platform::ReadPowerStatus(home.Path("ps"));
  EXPECT_TRUE(status.has_battery);
  EXPECT_EQ(status.battery_percent, 83);
  EXPECT_EQ(status.on_mains, false);
  home.Write("ps/AC/online", "1\n");
  EXPECT_EQ(platform::ReadPowerStatus(home.Path("ps")).on_mains, true);
}

// OpenWord starts programs that outlive the call: the test waits for their trace.
std::string WaitForFile(const std::string& path) {
  // Polls up to 500 times, 10 ms apart, which is about five seconds. It returns whatever the file
  // holds, which is empty if nothing arrived in time.
  for (int i = 0; i < 500 && ReadFile(path).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ReadFile(path);
}

// Writes a shell script that writes each of its arguments followed by '|' to the home's "opened"
// file. Mode 0755 lets it run as a program.
void WriteRecorder(test_support::TempHome& home, const std::string& relative) {
  home.Write(relative, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + home.Path("opened") + "\"\n");
  chmod(home.Path(relative).c_str(), 0755);
}

// PROG.TXT in the [ORAVEN] section names the program for .txt files. The lowercase DOS path is
// resolved to the file's real case, Nota.txt.
TEST_F(SpeechFrontTest, OpenWordUsesTheProgramConfiguredForTheKind) {
  WriteRecorder(home_, "bin/editor");
  home_.Write("config/oraven/Oraven.ini", "[ORAVEN]\nPROG.TXT=" + home_.Path("bin/editor") + "\n");
  home_.Write("c/docs/Nota.txt", "x");
  OpenWord("c:\\docs\\nota.txt");
  EXPECT_EQ(WaitForFile(home_.Path("opened")), home_.Path("c/docs/Nota.txt") + "|");
}

// No program is set for web addresses, so the xdg-open stub found first on PATH receives the
// address. Spaces, quotes and '&' arrive as a single unchanged argument.
TEST_F(SpeechFrontTest, OpenWordGivesWebAddressesWithoutAProgramToTheDesktop) {
  WriteRecorder(home_, "bin/xdg-open");
  home_.Set("PATH", home_.Path("bin") + ":/usr/bin:/bin");
  OpenWord("https://example.org/a b?c=1&d='x'");
  EXPECT_EQ(WaitForFile(home_.Path("opened")), "https://example.org/a b?c=1&d='x'|");
}

}  // namespace
}  // namespace console
