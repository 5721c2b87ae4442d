// The built-in voice's reading rules: numbers, zeros, hyphenated words, runs of a repeated
// character, "://" and the pauses of punctuation.
#include "console/builtin_speech.hpp"

#include "console/number_words.hpp"
#include "platform/text/upper_case.hpp"

namespace console {
namespace {

using Kind = SpeechPiece::Kind;

// Equal characters after the fifth click as well, since repeats_ keeps growing until a different
// sign comes.
constexpr int kRepeatsBeforeClick = 4;  // the fifth equal character in a row clicks
constexpr size_t kLongestReadNumber = 6;

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

class Planner {
 public:
  // The appended blank gives lookahead a blank after the last character, so a final dot gets the
  // full-stop pause ("Fim." becomes "Fim. "). pauses_ is a reference, so the pauses passed in must
  // outlive the Planner.
  Planner(std::string_view text, const PunctuationPauses& pauses)
      : t_(std::string(text) + " "), pauses_(pauses) {}

  std::vector<SpeechPiece> Run() {
    while (pos_ < t_.size()) {
      // Only a zero that starts a number gets the recording, one per zero: "007" gives two "_zero"
      // pieces and then the number 7, while the zero in "105" stays inside TakeNumber's run.
      if (At(0) == '0') {
        Add(Kind::kRecording, "_zero");
        ++pos_;
        EndRun();
      } else if (IsDigit(At(0))) {
        TakeNumber();
      } else if (IsWordCharacter(At(0))) {
        TakeWord();
      } else {
        TakeSign();
        ++pos_;
      }
    }
    return std::move(pieces_);
  }

 private:
  uint8_t At(size_t offset) const {
    // Past the end reads as a blank, so lookahead never leaves the string.
    return pos_ + offset < t_.size() ? static_cast<uint8_t>(t_[pos_ + offset]) : ' ';
  }
  size_t Left() const { return t_.size() - pos_; }

  void Add(Kind kind, std::string text = {}, uint8_t code = 0, int pause = 0) {
    pieces_.push_back({kind, std::move(text), code, pause});
  }
  void Spell(std::string_view text) {
    for (char c : text) Add(Kind::kCharacter, {}, static_cast<uint8_t>(c));
  }
  // Words and numbers end a run of equal signs: a run counts only characters in a row.
  void EndRun() {
    last_ = ' ';
    repeats_ = 0;
  }

  void TakeNumber() {
    size_t end = pos_;
    while (end < t_.size() && (IsDigit(t_[end]) || t_[end] == '-')) ++end;
    const std::string_view digits = std::string_view(t_).substr(pos_, end - pos_);
    // A hyphen in the run, as in "12-34", or more than six digits makes it spelled digit by digit;
    // otherwise the digits become one kNumber piece.
    if (digits.find('-') != std::string_view::npos || digits.size() > kLongestReadNumber) {
      Spell(digits);
    } else {
      Add(Kind::kNumber, NumberWords(std::stoll(std::string(digits))));
    }
    pos_ = end;
    EndRun();
  }

  // The blank is a word character, so one piece can hold several words: "bom dia" gives the single
  // piece "bom dia " with the appended blank. A run of blanks alone adds no piece.
  void TakeWord() {
    size_t end = pos_;
    while (end < t_.size() && IsWordCharacter(t_[end])) ++end;
    const std::string_view word = std::string_view(t_).substr(pos_, end - pos_);
    if (platform::UpperCp1252(word) == "WWW") {
      Spell(word);
    } else if (word.find_first_not_of(' ') != std::string_view::npos) {
      Add(Kind::kWord, std::string(word));
    }
    pos_ = end;
    // A hyphen between letters joins the words: it is not read.
    if (At(0) == '-' && pos_ + 1 < t_.size() && IsLetter(At(1))) ++pos_;
    EndRun();
  }

  // Brackets, colon and semicolon always take the colon pause; comma, hyphen and full stop pause
  // only before a blank, else their pause is 0.
  void Punctuation(uint8_t c) {
    const bool blank_follows = At(1) == ' ';
    int pause = 0;
    if (c == '(' || c == ')' || c == ':' || c == ';') pause = pauses_.colon;
    if ((c == ',' || c == '-') && blank_follows) pause = pauses_.comma;
    if (c == '.' && blank_follows) pause = pauses_.full_stop;
    Add(Kind::kPunctuation, {}, c, pause);
  }

  // One character that is neither a digit nor a word character.
  void TakeSign() {
    uint8_t c = At(0);
    // From the fifth equal sign a click replaces it: c becomes a blank, which the branches below
    // ignore, except a hyphen, which still goes through the hyphen rules.
    if (c == last_) {
      if (++repeats_ >= kRepeatsBeforeClick) {
        Add(Kind::kClick);
        if (c != '-') c = ' ';
      }
    } else {
      last_ = c;
      repeats_ = 0;
    }
    if (c == '-') {
      // A hyphen before a blank or another hyphen is punctuation; before a digit it is the
      // "_MENOS" recording, and the number follows. A hyphen after digits never reaches here,
      // because TakeNumber takes it into its run.
      const uint8_t next = Left() < 3 ? ' ' : At(1);
      if (next == ' ' || next == '-') {
        Punctuation(c);
      } else if (IsDigit(next)) {
        Add(Kind::kRecording, "_MENOS");
      } else {
        Add(Kind::kCharacter, {}, c);
      }
    } else if (c == ':' && At(1) == '/' && At(2) == '/') {
      Add(Kind::kCharacter, {}, c);
    } else if (c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';') {
      Punctuation(c);
    } else if (c == '\t') {
      Add(Kind::kRecording, "_FON9");
    } else if (c != '\n' && c != '\r' && c != ' ') {
      Add(Kind::kCharacter, {}, c);
    }
  }

  std::string t_;
  size_t pos_ = 0;
  const PunctuationPauses& pauses_;
  uint8_t last_ = ' ';
  int repeats_ = 0;
  std::vector<SpeechPiece> pieces_;
};

}  // namespace

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128;
}
bool IsWordCharacter(uint8_t c) {
  return c == ' ' || IsLetter(c);
}

std::vector<SpeechPiece> PlanBuiltInSpeech(std::string_view text, const PunctuationPauses& pauses) {
  // A fresh Planner per call, so runs of signs never carry over between texts.
  return Planner(text, pauses).Run();
}

}  // namespace console
