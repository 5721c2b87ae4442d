// The braille display that BRLTTY drives, through BrlAPI. One connection handle: the console
// thread writes cells, a reader thread of ours waits for keys and only posts them. The display
// is taken through BrlAPI's tty handling, so BRLTTY keeps it whenever the program's window or
// terminal is not the one in front.
#include <brlapi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/braille/braille_display.hpp"
#include "platform/library/host_library.hpp"
#include "platform/sigpipe_guard.hpp"
#include "platform/text/codepage.hpp"

namespace platform {
namespace {

// The functions of libbrlapi this backend calls, loaded when the display is first looked for.
// clang-format off
#define ORAVEN_BRLAPI_FUNCTIONS(F) \
  F(brlapi__acceptKeys) F(brlapi__closeConnection) F(brlapi__enterTtyMode) \
  F(brlapi__enterTtyModeWithPath) F(brlapi__getDisplaySize) F(brlapi__getDriverName) \
  F(brlapi__getModelIdentifier) F(brlapi__ignoreKeys) F(brlapi__openConnection) \
  F(brlapi__readKeyWithTimeout) F(brlapi__setExceptionHandler) F(brlapi__writeDots) \
  F(brlapi_getHandleSize) F(brlapi_error_location)
// clang-format on
struct BrlapiFunctions {
  ORAVEN_BRLAPI_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};
#define ORAVEN_BRLAPI_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(BrlapiFunctions, function)
constexpr HostFunction kBrlapiFunctions[] = {ORAVEN_BRLAPI_FUNCTIONS(ORAVEN_BRLAPI_ENTRY)};

// Null when libbrlapi is missing: no display, as without BRLTTY. Never freed (an abandoned
// open may still be running at exit).
const BrlapiFunctions* LoadedBrlapi() {
  static const BrlapiFunctions* const table =
      LoadHostTable<BrlapiFunctions>("brlapi", {"libbrlapi.so.0.8"}, kBrlapiFunctions).release();
  return table;
}

// Only called once the table loaded (a display is made only then).
const BrlapiFunctions& Brlapi() {
  return *LoadedBrlapi();
}

constexpr int kReadSliceMs = 200;  // how long a stop waits for the reader at most
constexpr auto kOpenLimit = std::chrono::seconds(2);
// A write that BRLTTY does not take within this time fails, and braille output ends, rather
// than the console thread waiting on a server that hangs.
constexpr timeval kWriteLimit = {1, 0};

void PostKeys(BrailleEventType type, int64_t code) {
  Messages().Post({MessageId::kBrailleKey, static_cast<int64_t>(type), code});
}

// A whole chord at once (BrlAPI reports chords, not single key presses): its keys, then the
// release that ends it.
void PostChord(int64_t keys) {
  PostKeys(BrailleEventType::kKeys, keys << 8 | kBrailleKeyPress);
  PostKeys(BrailleEventType::kKeys, kBrailleRelease);
}

// Dots typed on the display's braille keyboard; `space` when the space bar was part of the
// chord. The space bar alone comes as no dots at all: a blank.
void PostDots(int64_t dots, bool space) {
  PostChord(dots == 0 || space ? dots | kBrailleSpaceKey : dots);
}

void PostCommand(uint64_t block, uint64_t argument) {
  if (block == BRLAPI_KEY_CMD_PASSDOTS) {
    return PostDots(static_cast<int64_t>(argument & 0xFF), (argument & BRLAPI_DOTC) != 0);
  }
  switch (block == 0 ? argument : UINT64_MAX) {
    case BRLAPI_KEY_CMD_LNUP:
      PostKeys(BrailleEventType::kNavigation, kBrailleNavigateUp);
      break;
    case BRLAPI_KEY_CMD_LNDN:
      PostKeys(BrailleEventType::kNavigation, kBrailleNavigateDown);
      break;
    case BRLAPI_KEY_CMD_LNBEG:
      PostChord(kBrailleHomeKey);
      break;
    case BRLAPI_KEY_CMD_LNEND:
      PostChord(kBrailleEndKey);
      break;
    default:
      PostKeys(static_cast<BrailleEventType>(0), 0);  // accepted but unknown: "?"
      break;
  }
}

// Keyboard keys of the display, and the characters BRLTTY typed from its dots (a braille
// pattern U+28xx when it passes dots, a character when it translates them).
void PostSymbol(uint64_t symbol, bool control) {
  switch (symbol) {
    case BRLAPI_KEY_SYM_BACKSPACE:
      return PostChord(kBrailleDot7);
    case BRLAPI_KEY_SYM_LINEFEED:
      return PostChord(kBrailleDot8);
    case BRLAPI_KEY_SYM_ESCAPE:
      return PostChord(kBrailleDot7 | kBrailleDot8);
    case BRLAPI_KEY_SYM_HOME:
      return PostChord(kBrailleHomeKey);
    case BRLAPI_KEY_SYM_END:
      return PostChord(kBrailleEndKey);
    case BRLAPI_KEY_SYM_TAB:
      return PostKeys(BrailleEventType::kCharacter, '\t');
    case BRLAPI_KEY_SYM_UP:
      return PostKeys(BrailleEventType::kNavigation, kBrailleNavigateUp);
    case BRLAPI_KEY_SYM_DOWN:
      return PostKeys(BrailleEventType::kNavigation, kBrailleNavigateDown);
    default:
      break;
  }
  char32_t code_point = 0;
  if ((symbol & BRLAPI_KEY_SYM_UNICODE) != 0) {
    code_point = static_cast<char32_t>(symbol & (BRLAPI_KEY_SYM_UNICODE - 1));
  } else if (symbol < 0x100) {
    code_point = static_cast<char32_t>(symbol);  // Latin-1 keysyms are their code points
  } else {
    return PostKeys(static_cast<BrailleEventType>(0), 0);
  }
  if (code_point >= BRLAPI_UC_ROW && code_point < BRLAPI_UC_ROW + 0x100) {
    return PostDots(static_cast<int64_t>(code_point - BRLAPI_UC_ROW), control);
  }
  uint8_t character = CodePointToCp1252(code_point);
  if (control) character &= 31;
  PostKeys(BrailleEventType::kCharacter, character);
}

void PostKeyCode(brlapi_keyCode_t code) {
  const uint64_t type = code & BRLAPI_KEY_TYPE_MASK;
  const bool control = (code & BRLAPI_KEY_FLG_CONTROL) != 0;
  if (type == BRLAPI_KEY_TYPE_SYM) {
    PostSymbol(code & BRLAPI_KEY_CODE_MASK, control);
  } else {
    PostCommand(code & BRLAPI_KEY_CMD_BLK_MASK, code & BRLAPI_KEY_CMD_ARG_MASK);
  }
}

// libbrlapi reports every failure through its exception handler, which by default prints and
// ends the process; a lost BRLTTY must only end the braille output.
void IgnoreBrlapiExceptions(brlapi_handle_t*, int, brlapi_packetType_t, const void*, size_t) {}

class BrlapiDisplay final : public BrailleDisplay {
 public:
  ~BrlapiDisplay() override {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    SigpipeGuard guard;
    if (open_) Brlapi().brlapi__closeConnection(handle());
  }

  bool Open(const BrailleFocus& focus);
  int CellCount() const override { return cells_; }
  std::string Name() const override { return name_; }
  std::string Version() const override { return model_; }
  // libbrlapi writes without MSG_NOSIGNAL: a BRLTTY that went away must end only the braille
  // output, not the program. After a failed write the connection is gone for good.
  void WriteCells(std::span<const uint8_t> cells) override {
    if (lost_ || static_cast<int>(cells.size()) != cells_) return;
    SigpipeGuard guard;
    lost_ = Brlapi().brlapi__writeDots(handle(), cells.data()) < 0;
  }

 private:
  brlapi_handle_t* handle() { return reinterpret_cast<brlapi_handle_t*>(handle_.get()); }
  bool EnterTtyMode(const BrailleFocus& focus);
  bool AcceptKeys();
  void ReadKeys();

  std::unique_ptr<char[]> handle_{new char[Brlapi().brlapi_getHandleSize()]};
  int cells_ = 0;
  std::string name_;
  std::string model_;
  bool open_ = false;
  bool lost_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// Whether BrlAPI can place an X window in BRLTTY's tree: it puts the X session's virtual
// terminal (WINDOWPATH or XDG_VTNR) in front of the window, and xbrlapi tells BRLTTY which
// window has the focus there. An X server on no terminal of its own (Xvfb, a nested or remote
// one) has no such place.
bool XSessionHasTerminal() {
  return std::getenv("WINDOWPATH") != nullptr || std::getenv("XDG_VTNR") != nullptr;
}

// The console's window in its X session, or the terminal the process runs on (BrlAPI's
// default: the xterm of WINDOWID, CONTROLVT, or the process's own virtual terminal), so that
// BRLTTY gives the display to the console only while it is in front. A console BrlAPI cannot
// place (headless, or a terminal on no virtual terminal) takes the display at the root.
bool BrlapiDisplay::EnterTtyMode(const BrailleFocus& focus) {
  if (focus.window != 0 && XSessionHasTerminal()) {
    const int path[] = {static_cast<int>(focus.window)};
    if (Brlapi().brlapi__enterTtyModeWithPath(handle(), path, 1, nullptr) >= 0) return true;
  } else if (focus.terminal && (std::getenv("WINDOWID") == nullptr || XSessionHasTerminal())) {
    if (Brlapi().brlapi__enterTtyMode(handle(), BRLAPI_TTY_DEFAULT, nullptr) >= 0) return true;
  }
  return Brlapi().brlapi__enterTtyModeWithPath(handle(), nullptr, 0, nullptr) >= 0;
}

// Only the keys the console uses come to us; every other one stays with BRLTTY.
bool BrlapiDisplay::AcceptKeys() {
  if (Brlapi().brlapi__ignoreKeys(handle(), brlapi_rangeType_all, nullptr, 0) < 0) return false;
  const brlapi_keyCode_t commands[] = {
      BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNUP, BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNDN,
      BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNBEG, BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNEND};
  const brlapi_keyCode_t dots[] = {BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_PASSDOTS};
  const brlapi_keyCode_t symbols[] = {BRLAPI_KEY_TYPE_SYM};
  return Brlapi().brlapi__acceptKeys(handle(), brlapi_rangeType_key, commands,
                                     std::size(commands)) >= 0 &&
         Brlapi().brlapi__acceptKeys(handle(), brlapi_rangeType_command, dots, 1) >= 0 &&
         Brlapi().brlapi__acceptKeys(handle(), brlapi_rangeType_type, symbols, 1) >= 0;
}

bool BrlapiDisplay::Open(const BrailleFocus& focus) {
  SigpipeGuard guard;
  // BRLAPI_HOST and BRLAPI_AUTH, when set, name the server; otherwise the local one.
  const int fd = Brlapi().brlapi__openConnection(handle(), nullptr, nullptr);
  if (fd < 0) return false;
  // libbrlapi leaves its socket inheritable: a program we start (a player, a download) would
  // keep our connection, and so our last cells on the display, after we have ended.
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kWriteLimit, sizeof kWriteLimit);
  Brlapi().brlapi__setExceptionHandler(handle(), IgnoreBrlapiExceptions);
  unsigned int columns = 0;
  unsigned int rows = 0;
  char name[64] = {};
  char model[64] = {};
  if (Brlapi().brlapi__getDisplaySize(handle(), &columns, &rows) < 0 || columns == 0 || rows == 0 ||
      Brlapi().brlapi__getDriverName(handle(), name, sizeof name) < 0 || !EnterTtyMode(focus)) {
    Brlapi().brlapi__closeConnection(handle());
    return false;
  }
  open_ = true;
  if (Brlapi().brlapi__getModelIdentifier(handle(), model, sizeof model) >= 0) model_ = model;
  cells_ = static_cast<int>(columns * rows);
  name_ = name;
  if (!AcceptKeys()) return false;
  reader_ = std::thread([this] { ReadKeys(); });
  return true;
}

// Waits in slices so that a stop is seen; ends when the connection does.
void BrlapiDisplay::ReadKeys() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);  // our own thread: never ended by a lost server
  while (!stop_) {
    brlapi_keyCode_t code = 0;
    const int read = Brlapi().brlapi__readKeyWithTimeout(handle(), kReadSliceMs, &code);
    if (read > 0) {
      PostKeyCode(code);
    } else if (read < 0 && !(Brlapi().brlapi_error_location()->brlerrno == BRLAPI_ERROR_LIBCERR &&
                             errno == EINTR)) {
      return;
    }
  }
}

}  // namespace

// A BRLTTY that takes the connection but never answers would hold libbrlapi's handshake, and
// so the program's start, for ever: the open runs beside the console thread, which waits for it
// at most kOpenLimit. An open given up on closes its connection whenever it ends.
std::unique_ptr<BrailleDisplay> OpenBrailleDisplay(const BrailleFocus& focus) {
  struct Attempt {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool abandoned = false;
    std::unique_ptr<BrlapiDisplay> display;
  };
  auto attempt = std::make_shared<Attempt>();
  if (LoadedBrlapi() == nullptr) return CreateNullBrailleDisplay();
  std::thread([attempt, focus] {
    auto display = std::make_unique<BrlapiDisplay>();
    const bool opened = display->Open(focus);
    // Closed before the console thread is told, which may be ending the program by then.
    if (!opened) display.reset();
    std::lock_guard lock(attempt->mutex);
    if (opened && !attempt->abandoned) attempt->display = std::move(display);
    attempt->finished = true;
    attempt->ended.notify_all();
  }).detach();
  std::unique_lock lock(attempt->mutex);
  if (!attempt->ended.wait_for(lock, kOpenLimit, [&] { return attempt->finished; })) {
    attempt->abandoned = true;
  }
  if (!attempt->display) return CreateNullBrailleDisplay();
  return std::move(attempt->display);
}

}  // namespace platform
