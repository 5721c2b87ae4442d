// espeak-ng for real behind the SAPI 5 driver: voice 1 is Brazilian Portuguese, a sentence
// comes out as sound, and a stop silences it for good.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/console.hpp"
#include "platform/espeak/synth_voice.hpp"
#include "platform/message_queue.hpp"
#include "speech/sapi5/sapi5_driver.hpp"
#include "tests/speech/fake_voice.hpp"
#include "tests/support/test_support.hpp"

namespace speech {
namespace {

using testing::RecordingSink;

class EspeakVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::FreshState();
    ASSERT_TRUE(platform::EspeakVoice()->Open()) << "espeak-ng and its data are installed";
  }
  void TearDown() override {
    driver_.Stop();
    driver_.Close();
  }

  // Polls as the speech front does, with a bound so a broken voice fails instead of hanging.
  bool WaitSilent() {
    for (int i = 0; i < 1000; ++i) {
      if (!driver_.Busy(BusyScope::kQueueAndAudio)) return true;
    }
    return false;
  }

  RecordingSink sink_;
  Sapi5Driver driver_{platform::EspeakVoice(), sink_};
};

TEST_F(EspeakVoiceTest, FirstVoiceIsBrazilianPortuguese) {
  const auto voices = platform::EspeakVoice()->Voices();
  ASSERT_GT(voices.size(), 1u);
  EXPECT_EQ(voices[0].language, "pt-br");
  EXPECT_FALSE(platform::IsBrazilianPortuguese(voices[1].language));
  EXPECT_TRUE(platform::IsBrazilianPortuguese("pt_BR"));
}

// The real list: Brazilian Portuguese, then European Portuguese, before any other language.
TEST_F(EspeakVoiceTest, PortugueseVoicesComeFirst) {
  const auto voices = platform::EspeakVoice()->Voices();
  ASSERT_GT(voices.size(), 2u);
  EXPECT_EQ(voices[0].language, "pt-br");
  EXPECT_EQ(voices[1].language.substr(0, 2), "pt") << voices[1].language;
  EXPECT_EQ(voices[2].language.substr(0, 2) == "pt", false) << voices[2].language;
}

// The variants are listed when first asked for, also by a choice of voice with a variant made
// while a text is still being spoken, and a variant that is not there is refused.
TEST_F(EspeakVoiceTest, VariantsAreListedWhenFirstNeeded) {
  auto voice = platform::EspeakVoice();
  const auto voices = voice->Voices();
  ASSERT_FALSE(voices.empty());
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("Uma frase para que a voz esteja ocupada enquanto se escolhe a variante.");
  EXPECT_TRUE(voice->Select(voices[0].identifier + "+klatt", {-1, -1}));
  EXPECT_FALSE(voice->Select(voices[0].identifier + "+variante-inexistente", {-1, -1}));
  const auto variants = voice->Variants();
  ASSERT_FALSE(variants.empty());
  for (const auto& v : variants)
    EXPECT_EQ(v.identifier.find('/'), std::string::npos) << v.identifier;
  EXPECT_TRUE(WaitSilent());
}

TEST(VoiceOrder, PortugueseFirstEachGroupInItsOrder) {
  struct Case {
    std::vector<std::string> languages;
    std::vector<std::string> ordered;
  };
  const Case cases[] = {
      {{"af", "pt", "en", "pt-br"}, {"pt-br", "pt", "af", "en"}},
      {{"pt-pt", "de", "pt_br", "ptx", "pt"}, {"pt_br", "pt-pt", "pt", "de", "ptx"}},
      {{"en", "es"}, {"en", "es"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<platform::VoiceEntry> voices;
    for (const auto& language : c.languages) voices.push_back({language, language, language});
    platform::OrderVoicesPortugueseFirst(voices);
    std::vector<std::string> got;
    for (const auto& v : voices) got.push_back(v.language);
    EXPECT_EQ(got, c.ordered);
  }
}

TEST_F(EspeakVoiceTest, SentenceIsHeardFromItsFirstSample) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  driver_.Speak("Ol\xE1, voc\xEA est\xE1 ouvindo o Oraven.");
  ASSERT_TRUE(WaitSilent());
  // Longer than half a second of speech at 22 050 Hz, and no lead-in silence.
  ASSERT_GT(sink_.samples.size(), 11025u);
  EXPECT_GE(std::abs(sink_.samples.front()), 64);
  int loud = 0;
  for (int16_t s : sink_.samples) loud += std::abs(s) > 1000;
  EXPECT_GT(loud, 1000);
}

TEST_F(EspeakVoiceTest, FasterRateMakesShorterSpeech) {
  const char* text = "um dois tr\xEAs quatro cinco seis sete oito";
  ASSERT_TRUE(driver_.Start(1, -10, 0, ""));
  driver_.Speak(text);
  ASSERT_TRUE(WaitSilent());
  const size_t slow = sink_.samples.size();
  driver_.Close();
  sink_.samples.clear();
  ASSERT_TRUE(driver_.Start(1, 10, 0, ""));
  driver_.Speak(text);
  ASSERT_TRUE(WaitSilent());
  EXPECT_LT(sink_.samples.size() * 3, slow);
}

TEST_F(EspeakVoiceTest, StopCutsQueuedSpeech) {
  ASSERT_TRUE(driver_.Start(1, 0, 0, ""));
  for (int i = 0; i < 5; ++i) driver_.Speak("Esta frase longa deve ser cortada antes do fim.");
  // The synthesizer runs well ahead of the device: let it be in the middle of its work.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  driver_.Stop();
  const size_t at_stop = sink_.samples.size();
  EXPECT_FALSE(driver_.Busy(BusyScope::kQueueAndAudio));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  console::PumpAllMessages();
  EXPECT_EQ(sink_.samples.size(), at_stop) << "nothing reaches the device after a stop";
  driver_.Speak("de novo");
  ASSERT_TRUE(WaitSilent());
  EXPECT_GT(sink_.samples.size(), at_stop) << "speech works again after the stop";
}

// A waiter that takes the voice's events and sleeps in the message queue while the voice is
// busy must always be woken again: also when it took the last text's events while the worker
// was still finishing that text, so that the only news left is the worker falling idle. Run
// over many texts, as that moment is short.
TEST_F(EspeakVoiceTest, FallingIdleWakesAWaiterInTheQueue) {
  platform::SynthVoice& voice = *platform::EspeakVoice();
  platform::MessageQueue& queue = platform::Messages();
  for (int text = 0; text < 300; ++text) {
    ASSERT_TRUE(voice.Queue("sim"));
    for (;;) {
      voice.TakeEvents();
      if (voice.Idle()) break;
      queue.WaitMessage(std::chrono::seconds(10));
      ASSERT_FALSE(queue.Empty()) << "text " << text << ": the voice left its waiter asleep";
      queue.PumpAll();
    }
  }
}

}  // namespace
}  // namespace speech
