// The grammar of media control strings.
#include "platform/media/media_command.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Quotes join blanks into one word and are removed from it; runs of spaces or a tab only separate
// words, so this input gives four words and no empty ones.
TEST(MediaWords, QuotesJoinBlanksAndVanish) {
  std::vector<bool> quoted;
  const auto words = SplitMediaWords("open \"c:\\meus sons\\a b.wav\"  alias\tsom", &quoted);
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[1], "c:\\meus sons\\a b.wav");
  EXPECT_EQ(words[3], "som");
  // The quoted flags run parallel to the words, so only index 1, the path given in quotes, is
  // true.
  EXPECT_EQ(quoted, (std::vector<bool>{false, true, false, false}));
  // A quote inside a word, and an unclosed one running to the end.
  EXPECT_EQ(SplitMediaWords("mpegvideo!\"http://x/a b\" \"rest of"),
            (std::vector<std::string>{"mpegvideo!http://x/a b", "rest of"}));
}

// The type is split off only in the quoted "mpegvideo!" case or given by the TYPE word; an "!"
// inside an unquoted address or file name stays in the element and leaves the type empty.
TEST(MediaCommandGrammar, OpenTakesTheDeviceTypeOffTheElement) {
  struct Case {
    const char* text;
    const char* element;
    const char* type;
    const char* alias;
  };
  const Case cases[] = {
      {"open \"mpegvideo!http://h:8000/live.ts\" alias musica", "http://h:8000/live.ts", "mpegvideo", "musica"},
      {"OPEN c:\\som.wav TYPE waveaudio ALIAS Som", "c:\\som.wav", "waveaudio", "Som"},
      {"open http://h/a!b.mp3 alias x", "http://h/a!b.mp3", "", "x"},  // "!" inside an address
      {"open c:\\x!y.wav", "c:\\x!y.wav", "", ""},
      {"open \"c:\\a b.ogg\" alias a shareable wait", "c:\\a b.ogg", "", "a"},
  };
  for (const Case& c : cases) {
    // Each failure is labelled with the command text that produced it.
    SCOPED_TRACE(c.text);
    auto command = ParseMediaCommand(c.text);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->verb, MediaVerb::kOpen);
    EXPECT_EQ(command->device, c.element);
    EXPECT_EQ(command->type, c.type);
    EXPECT_EQ(command->alias, c.alias);
  }
}

// Each verb's extra words land in their own fields, and a trailing "notify" on play is accepted.
TEST(MediaCommandGrammar, ReadsEachVerbsWords) {
  auto play = ParseMediaCommand("play musica from 1 to 9000 notify");
  ASSERT_TRUE(play);
  EXPECT_EQ(play->from, 1);
  EXPECT_EQ(play->to, 9000);

  auto seek = ParseMediaCommand("seek musica to end");
  ASSERT_TRUE(seek);
  EXPECT_EQ(seek->seek_place, SeekPlace::kEnd);
  seek = ParseMediaCommand("seek musica to 5000");
  ASSERT_TRUE(seek);
  EXPECT_EQ(seek->seek_to, 5000);

  // 980 is within the accepted volume range; the refusal test below shows that 1001 is rejected.
  auto volume = ParseMediaCommand("setaudio musica right volume to 980");
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->side, AudioSide::kRight);
  EXPECT_EQ(volume->volume, 980);

  auto status = ParseMediaCommand("status musica time format");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status_item, MediaStatusItem::kTimeFormat);

  // The handle is read as an unsigned number, so "-1" is refused.
  auto window = ParseMediaCommand("window musica handle 73400321");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->window_handle, 73400321u);

  auto mute = ParseMediaCommand("set musica audio left off");
  ASSERT_TRUE(mute);
  EXPECT_EQ(mute->set_item, MediaSetItem::kAudio);
  EXPECT_EQ(mute->side, AudioSide::kLeft);
  EXPECT_FALSE(mute->on);
}

// Each string must parse to no command at all. The list covers empty and blank input, an unknown
// or quoted verb, missing or signed numbers, values out of range, leftover words and a number too
// long to fit.
TEST(MediaCommandGrammar, RefusesWhatIsNotACommand) {
  const char* bad[] = {
      "",
      "   ",
      "tocar musica",                       // unknown verb
      "play",                               // no device
      "open \"\" alias x",                  // empty element
      "open c:\\a.wav alias",               // alias without name
      "play musica from",                   // number missing
      "play musica from -5",                // no signs
      "play musica from 12abc",
      "seek musica 100",                    // "to" missing
      "seek musica to middle",
      "status musica",                      // item missing
      "status musica colour",
      "setaudio musica volume to 1001",     // above 1000
      "setaudio musica up volume to 5",
      "set musica time format frames",      // only milliseconds
      "window musica handle -1",
      "pause musica now",                   // a word left over
      "\"play\" musica",                    // a quoted verb is no verb
      "play musica from 99999999999999999", // too long a number
  };
  // The input is added to the failure message, so a failing entry can be found by its text.
  for (const char* text : bad) EXPECT_FALSE(ParseMediaCommand(text).has_value()) << text;
}

}  // namespace
}  // namespace platform
