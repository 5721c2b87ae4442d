// The terminal backend: a 25 x 80 ncurses pad shown from the top left (scrolled so that the
// cursor row stays visible on a smaller terminal), colours matched to what the terminal has,
// input read raw from the pad and a self-pipe that wakes the wait from other threads.
#include "platform/display/terminal/terminal_display.hpp"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/display/terminal/terminal_keys.hpp"
#include "platform/display/terminal/terminal_restore.hpp"
#include "platform/text/codepage.hpp"

namespace platform::terminal {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The 16 standard colours as xterm shows them, for terminals without more.
constexpr Rgb kAnsi[16] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                           {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                           {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                           {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

int Distance(Rgb a, Rgb b) {
  const int r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
  return r * r + g * g + bl * bl;
}

// Nearest entry of xterm's 6 x 6 x 6 cube or grey ramp (colours 16 to 255), which, unlike the
// first 16, every theme leaves as they are.
int Nearest256(Rgb c) {
  const auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  const int steps[6] = {0, 95, 135, 175, 215, 255};
  const int r = level(c.r), g = level(c.g), b = level(c.b);
  const Rgb cube{uint8_t(steps[r]), uint8_t(steps[g]), uint8_t(steps[b])};
  const int grey_index = std::min(23, std::max(0, ((c.r + c.g + c.b) / 3 - 8) / 10));
  const uint8_t grey_value = static_cast<uint8_t>(8 + grey_index * 10);
  const Rgb grey{grey_value, grey_value, grey_value};
  return Distance(c, grey) < Distance(c, cube) ? 232 + grey_index : 16 + 36 * r + 6 * g + b;
}

// The mouse events the console turns into keys.
constexpr mmask_t kMouseButtons =
    BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED;

class TerminalDisplay : public Display, public MessageSource {
 public:
  explicit TerminalDisplay(MessageQueue& queue) : queue_(queue) {}
  ~TerminalDisplay() override;

  bool Open(std::string& error);

  std::string_view Name() const override { return "terminal"; }
  void DrawRun(int row, int column, const uint8_t* chars, int count, uint8_t attribute,
               const Rgb colours[16]) override;
  void SetCursor(int column, int row) override {
    cursor_column_ = column;
    cursor_row_ = row;
  }
  void ShowCaret(bool) override {}  // the terminal's cursor always stands at the console's
  void SetTitle(std::string_view title) override;
  void Present() override;
  MessageSource* Input() override { return this; }
  void SetWaitingForKey(bool) override {}
  bool HasFocus() const override { return true; }
  bool ReportsKeyReleases() const override { return false; }
  void Release() override;
  bool LendsTerminal() const override { return !released_; }
  void LendTerminal() override;
  void TakeTerminalBack() override;

  void Poll() override;
  void WaitFor(std::chrono::milliseconds timeout) override;
  void Interrupt() override {
    const char wake = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_pipe_[1], &wake, 1);
  }

 private:
  std::string ShownText() const;
  int ColourNumber(Rgb colour) const;
  int PairOf(Rgb text, Rgb back);
  void ReadOne(wint_t character, int status);

  MessageQueue& queue_;
  SCREEN* screen_ = nullptr;
  WINDOW* pad_ = nullptr;
  int wake_pipe_[2] = {-1, -1};
  bool direct_colour_ = false;
  std::map<uint32_t, int> pairs_;  // text RGB << 24 ^ back RGB -> pair
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  bool after_escape_ = false;
  bool released_ = false;
  // While a program has the terminal, its keys are its own and the screen is its own: the
  // console neither reads standard input nor draws until it takes the terminal back.
  bool lent_ = false;
};

void TerminalDisplay::Release() {
  if (screen_ == nullptr || released_) return;
  released_ = true;
  const std::string shown = ShownText();
  endwin();
  RestoreTerminalNow();
  // The terminal's own screen is back (a terminal with an alternate screen drops ours): the
  // program's last words are written again below the shell's, where they stay readable.
  std::fflush(stdout);
  [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, shown.data(), shown.size());
}

// The console's rows as UTF-8 lines without trailing blanks, up to the last one with text.
std::string TerminalDisplay::ShownText() const {
  std::string text, blank_lines;
  for (int row = 0; row < kRows; ++row) {
    wchar_t cells[kColumns + 1] = {};
    if (mvwinnwstr(pad_, row, 0, cells, kColumns) == ERR) break;
    std::string line;
    for (int i = 0; i < kColumns && cells[i] != 0; ++i) {
      line.push_back(static_cast<char>(CodePointToCp1252(static_cast<char32_t>(cells[i]))));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) {
      blank_lines += '\n';
      continue;
    }
    text += blank_lines + Cp1252ToUtf8(line) + '\n';
    blank_lines.clear();
  }
  return text;
}

// The program gets the terminal in its normal modes, as a shell would hand it over.
void TerminalDisplay::LendTerminal() {
  if (screen_ == nullptr || released_ || lent_) return;
  lent_ = true;
  def_prog_mode();
  endwin();
  RestoreTerminalNow();
}

// Back to full-screen mode; the whole screen is drawn anew on the next refresh, whatever the
// program left on it.
void TerminalDisplay::TakeTerminalBack() {
  if (screen_ == nullptr || released_ || !lent_) return;
  lent_ = false;
  reset_prog_mode();
  keypad(pad_, TRUE);
  mousemask(kMouseButtons, nullptr);
  clearok(curscr, TRUE);
  erase();
  wnoutrefresh(stdscr);
  Present();
}

TerminalDisplay::~TerminalDisplay() {
  if (screen_ != nullptr) {
    Release();
    delscreen(screen_);
  }
  for (int fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

bool TerminalDisplay::Open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output are not a terminal";
    return false;
  }
  // Only the character type: numbers keep their C format everywhere else in the program.
  if (std::strstr(std::setlocale(LC_CTYPE, ""), "UTF-8") == nullptr) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  SaveTerminalModes();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    error = std::string("the terminal \"") + (std::getenv("TERM") ? std::getenv("TERM") : "") +
            "\" is not known";
    return false;
  }
  GuardTerminal();
  raw();  // Ctrl+C, Ctrl+Z and Ctrl+\ are keys for the script, not signals
  noecho();
  nonl();
  set_escdelay(40);
  curs_set(1);
  pad_ = newpad(kRows, kColumns);
  keypad(pad_, TRUE);
  DefineTerminalKeys();
  nodelay(pad_, TRUE);
  if (has_colors()) {
    start_color();
    direct_colour_ = tigetflag(const_cast<char*>("RGB")) > 0 || COLORS >= 0x1000000;
  }
  mousemask(kMouseButtons, nullptr);
  if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "no pipe for the wake-up";
    return false;
  }
  erase();
  refresh();
  return true;
}

int TerminalDisplay::ColourNumber(Rgb c) const {
  if (direct_colour_) return (c.r << 16) | (c.g << 8) | c.b;
  if (COLORS >= 256) return Nearest256(c);
  const int available = COLORS >= 16 ? 16 : 8;
  int best = 0;
  for (int i = 1; i < available; ++i) {
    if (Distance(c, kAnsi[i]) < Distance(c, kAnsi[best])) best = i;
  }
  return best;
}

int TerminalDisplay::PairOf(Rgb text, Rgb back) {
  if (!has_colors()) return 0;
  const uint32_t key = ((uint32_t(text.r) << 16 | text.g << 8 | text.b) * 16777259u) ^
                       (uint32_t(back.r) << 16 | back.g << 8 | back.b);
  const auto found = pairs_.find(key);
  if (found != pairs_.end()) return found->second;
  const int pair = alloc_pair(ColourNumber(text), ColourNumber(back));
  pairs_.emplace(key, pair < 0 ? 0 : pair);
  return pair < 0 ? 0 : pair;
}

void TerminalDisplay::DrawRun(int row, int column, const uint8_t* chars, int count,
                              uint8_t attribute, const Rgb colours[16]) {
  if (released_) return;
  int pair = PairOf(colours[attribute & 15], colours[attribute >> 4]);
  wattr_set(pad_, A_NORMAL, 0, &pair);
  wchar_t text[kColumns + 1];
  count = std::min(count, kColumns - column);
  for (int i = 0; i < count; ++i) {
    const char32_t code = Cp1252ToCodePoint(chars[i]);
    text[i] = code < 32 || (code >= 0x7F && code < 0xA0) ? L' ' : static_cast<wchar_t>(code);
  }
  mvwaddnwstr(pad_, row, column, text, count);
}

void TerminalDisplay::SetTitle(std::string_view title) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::strcmp(term, "linux") == 0 || std::strcmp(term, "dumb") == 0) return;
  // OSC 2: the title of the terminal window (or of the tmux pane).
  const std::string sequence = "\033]2;" + Cp1252ToUtf8(title) + "\007";
  std::fflush(stdout);
  [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, sequence.data(), sequence.size());
}

// A terminal shorter than the console shows the rows around the cursor, so that the row being
// written and read is always the one on screen.
void TerminalDisplay::Present() {
  if (released_ || lent_) return;
  const int shown_rows = std::min(LINES, kRows);
  const int shown_columns = std::min(COLS, kColumns);
  if (shown_rows <= 0 || shown_columns <= 0) return;
  const int top = std::clamp(cursor_row_ - shown_rows + 1, 0, kRows - shown_rows);
  const int left = std::clamp(cursor_column_ - shown_columns + 1, 0, kColumns - shown_columns);
  wmove(pad_, cursor_row_, cursor_column_);
  pnoutrefresh(pad_, top, left, 0, 0, shown_rows - 1, shown_columns - 1);
  doupdate();
}

void TerminalDisplay::ReadOne(wint_t character, int status) {
  if (status == KEY_CODE_YES && character == KEY_RESIZE) {
    clearok(curscr, TRUE);
    erase();
    wnoutrefresh(stdscr);
    queue_.Post({MessageId::kPaint});
    return;
  }
  if (status == KEY_CODE_YES && character == KEY_MOUSE) {
    MEVENT mouse{};
    if (getmouse(&mouse) != OK) return;
    if (mouse.bstate & BUTTON1_PRESSED) queue_.Post({MessageId::kMouseButton, 0});
    if (mouse.bstate & BUTTON3_PRESSED) queue_.Post({MessageId::kMouseButton, 1});
    if (mouse.bstate & BUTTON2_PRESSED) queue_.Post({MessageId::kMouseButton, 2});
    if (mouse.bstate & BUTTON4_PRESSED) queue_.Post({MessageId::kMouseWheel, 1});
    if (mouse.bstate & BUTTON5_PRESSED) queue_.Post({MessageId::kMouseWheel, -1});
    return;
  }
  // keyname has no name (nullptr) for the codes that DefineTerminalKeys made.
  const char* name = status == KEY_CODE_YES ? keyname(static_cast<int>(character)) : nullptr;
  const std::vector<Message> messages =
      status == KEY_CODE_YES
          ? KeyCodeMessages(static_cast<int>(character), name != nullptr ? name : "", after_escape_)
          : CharacterMessages(static_cast<char32_t>(character), after_escape_);
  after_escape_ = false;
  for (const Message& m : messages) queue_.Post(m);
}

// An Esc followed at once by another key is Alt with that key; an Esc alone is the Esc key.
void TerminalDisplay::Poll() {
  char drained[64];
  while (::read(wake_pipe_[0], drained, sizeof drained) > 0) {
  }
  if (released_ || lent_) return;
  wint_t character = 0;
  for (int status; (status = wget_wch(pad_, &character)) != ERR;) {
    if (status == OK && character == 27) {
      if (after_escape_) queue_.Post({MessageId::kChar, 27, 0});
      after_escape_ = true;
      continue;
    }
    ReadOne(character, status);
  }
  if (after_escape_) {
    after_escape_ = false;
    queue_.Post({MessageId::kChar, 27, 0});
  }
}

void TerminalDisplay::WaitFor(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{wake_pipe_[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  const nfds_t watched = released_ || lent_ ? 1 : 2;
  ::poll(fds, watched, static_cast<int>(timeout.count()));  // a resize signal also ends it
}

}  // namespace

Result<std::unique_ptr<Display>> CreateTerminalDisplay(MessageQueue& queue) {
  auto display = std::make_unique<TerminalDisplay>(queue);
  if (std::string error; !display->Open(error)) return Error::WithCode(0, error);
  return std::unique_ptr<Display>(std::move(display));
}

}  // namespace platform::terminal
