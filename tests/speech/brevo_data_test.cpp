// Tests of the Portuguese engine's own data (data/brevo): the words of the programs come out as
// the phonemes a Brazilian says, every pair the engine hands the voice is one of its diphones,
// and the files load without a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_paths.hpp"
#include "speech/brevo/brevo_engine.hpp"
#include "speech/brevo/brevo_text.hpp"
#include "tests/support/test_support.hpp"

namespace speech::brevo {
namespace {

using testing_support::W;

class BrevoDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = std::string(ORAVEN_SOURCE_DIR) + "/data/brevo/portug";
    engine_ = new BrevoEngine;
    ASSERT_TRUE(LoadPronunciationData(folder + ".nrl", folder + ".exc", engine_->pronunciation));
    ASSERT_TRUE(LoadAbbreviations(folder + ".abr", engine_->abbreviations));
    messages_ = new std::vector<std::string>;
    ASSERT_TRUE(LoadProsody(folder + ".pro", "portug.pro", engine_->prosody,
                            [](std::string_view m) { messages_->emplace_back(m); }));
    ASSERT_TRUE(LoadDiphoneList(folder + ".dfn", engine_->diphones));
    engine_->factors.rate = 0.8;
  }
  static void TearDownTestSuite() {
    delete engine_;
    delete messages_;
  }

  // The phoneme symbols of a text, blank-separated, without durations and bridges.
  static std::string Phonemes(const std::string& utf8) {
    std::string out;
    for (const std::string& line : PhonemeLinesOf(*engine_, W(utf8))) {
      if (line.empty() || line[0] == ';' || line == "_ 50" || line == "y 50") continue;
      const std::string symbol = line.substr(0, line.find(' '));
      if (symbol == "_") continue;
      if (!out.empty()) out += ' ';
      out += symbol;
    }
    return out;
  }

  static BrevoEngine* engine_;
  static std::vector<std::string>* messages_;
};
BrevoEngine* BrevoDataTest::engine_ = nullptr;
std::vector<std::string>* BrevoDataTest::messages_ = nullptr;

TEST_F(BrevoDataTest, LoadsWithoutMessages) {
  EXPECT_TRUE(messages_->empty());
  EXPECT_GT(engine_->prosody.durations.size(), 40u);
  EXPECT_EQ(engine_->prosody.pitch_table[5], 100);
}

TEST_F(BrevoDataTest, WordsBecomeBrazilianPhonemes) {
  const struct {
    const char* text;
    const char* phonemes;
  } cases[] = {
      {"casa", "k a z a2"},
      {"casas", "k a z a2 s2"},
      {"menu principal", "m e n u p r in s i p a w"},
      {"carregando lista de canais", "k a rr e g an d u2 l i s2 t a2 dj y k a n a y s2"},
      {"leite", "l e y tj y"},
      {"dia", "dj i a2"},
      {"gente guerra", "j en tj y g eh rr a2"},
      {"quatro aqui", "k w a t r u2 a k i"},
      {"filho ninho", "f i lh u2 n in nh u2"},
      {"mar azul", "m a r a z u w"},
      {"mar verde", "m a r2 v e r2 dj y"},
      {"mais alto", "m a y z a w t u2"},
      {"pão mãe põe", "p an w m an y p on y"},
      {"bem sim bom um", "b en y s in b on un"},
      {"campo tempo lindo onde mundo", "k an p u2 t en p u2 l in d u2 on dj y m un d u2"},
      {"rua honra", "rr u a2 on rr a2"},
      {"chave exame", "x a v y e z an m y"},
      {"hora", "oh r a2"},
      {"táxi", "t a k s i"},
      {"café você avó avô", "k a f eh v o s e a v oh a v o"},
      {"e o", "i u2"},
      {"cinqüenta", "s in k w en t a2"},
      {"gêmeos quê", "j e m e u2 s2 k e"},
      {"transferência índice", "t r an s2 f e r en s i a2 in dj i s y"},
      {"Dr. Silva", "d o t o r2 s i w v a2"},
      {"12", "d o z y"},
      // The stressed e and o open where Brazilians open them, by the word's ending.
      {"regra mora telefone", "rr eh g r a2 m oh r a2 t e l e f oh n y"},
      {"janela papel sol bola", "j a n eh l a2 p a p eh w s oh w b oh l a2"},
      {"jogadora medo nome", "j o g a d o r a2 m e d u2 n o m y"},
      {"dez", "d eh s2"},
      // x said s, ks or not at all; the nasal vowel before nh and the stressed a before m.
      {"aproximadamente", "a p r o s i m a d a m en tj y"},
      {"fixo exceção", "f i k s u2 e s e s an w"},
      {"tenho cama", "t en nh u2 k an m a2"},
      {"baleia", "b a l e y a2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Phonemes(c.text), c.phonemes) << c.text;
}

// Whole utterances at rate 0 (factor 0.8) and pitch 0: a statement starting high and falling
// on its last word, the liaison of "mar azul", a function word taking the pitch before it and
// a question rising at its end.
TEST_F(BrevoDataTest, ExactPhonemeLinesOfShortSentences) {
  using Lines = std::vector<std::string>;
  // "Menu" and "principal" are stressed on their last syllable: the stressed vowel carries the
  // word's rise and its end; the statement ends low and its pauses are cut to 100 ms in all.
  EXPECT_EQ(PhonemeLinesOf(*engine_, "Menu principal."),
            (Lines{";", "_ 96 50 190", "", ";Menu", "m 60 50 180", "e 80", "n 56",
                   "u 104 30 214 90 190", "", ";principal", "p 60 50 197", "r 24", "in 79", "s 79",
                   "i 64", "p 60", "a 127 30 176 90 148", "w 63 50 148", "", ";.", "_ 0 50 152",
                   ";", "_ 4 50 190", "", "_ 96"}));
  // Each later word of the phrase a little lower; the comma keeps "azul" up, the question ends
  // rising on "gato".
  EXPECT_EQ(PhonemeLinesOf(*engine_, "Mar azul, o gato?"),
            (Lines{";", "_ 96 50 190", "", ";Mar", "m 60 50 180", "a 127 30 214 90 190",
                   "r 40 50 190", "", ";azul", "a 88 50 176", "z 68", "u 104 30 197 90 197",
                   "w 63 50 197", "", ";,", "_ 176 50 186", ";o", "u2 56 50 182", "", ";gato",
                   "g 56 50 169", "a 127 80 178", "t 64", "u2 56 50 235", "", ";?", "_ 0 50 250",
                   ";", "_ 4 50 190", "", "_ 96"}));
}

TEST_F(BrevoDataTest, StressIsMarkedOncePerWord) {
  const std::vector<std::string> lines = PhonemeLinesOf(*engine_, W("carregando"));
  int stressed = 0;
  for (const std::string& line : lines) {
    if (line.find(" 80 ") != std::string::npos) ++stressed;  // the stressed phoneme's point
  }
  EXPECT_EQ(stressed, 1);
}

// After the bridges, every neighbouring pair is a diphone of the voice (two pauses in a row
// are silence and need none).
TEST_F(BrevoDataTest, EveryPairHandedToTheVoiceIsInItsDiphoneList) {
  const char* const texts[] = {
      "Menu principal. Carregando lista de canais.",
      "Bem-vindo ao Telvi! Escolha um canal, ou tecle Esc para sair.",
      "O arquivo não pode ser aberto: erro 404 no servidor às 12:30.",
      "Técnico, pacto, advogado, psicologia, ritmo e absurdo.",
      "Quantos episódios faltam? Faltam 15 de 1.234.",
      "IPTV, MP3, USB, www.exemplo.com.br e o Dr. Silva.",
      "Ação, opções, irmãs, cães, órgãos e pães.",
      "A rainha saiu da praia às 3h; o país é o Brasil.",
  };
  for (const char* text : texts) {
    std::string previous = "_";
    for (const std::string& line : PhonemeLinesOf(*engine_, W(text))) {
      if (line.empty() || line[0] == ';') continue;
      const std::string symbol = line.substr(0, line.find(' '));
      const bool silence = previous == "_" && symbol == "_";
      EXPECT_TRUE(silence || engine_->diphones.Has(previous, symbol))
          << previous << "-" << symbol << " in: " << text;
      previous = symbol;
    }
  }
}

}  // namespace
}  // namespace speech::brevo
