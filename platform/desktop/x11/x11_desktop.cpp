// X11 desktop over one short-lived connection. X errors on windows that vanished meanwhile
// are ignored on our connections (the default handler would end the program).
#include "platform/desktop/x11/x11_desktop.hpp"

// Our headers come first: Xlib defines Status and Success as macros.
#include "platform/process/child_process.hpp"
#include "platform/text/codepage.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <set>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kClipboardLimit = std::chrono::milliseconds(2000);

std::set<::Display*>& OurConnections() {
  static std::set<::Display*> connections;
  return connections;
}

XErrorHandler g_previous_error_handler = nullptr;

int OnXError(::Display* display, XErrorEvent* error) {
  if (OurConnections().count(display) != 0) return 0;
  return g_previous_error_handler != nullptr ? g_previous_error_handler(display, error) : 0;
}

// Windows virtual keys and the X key symbols that stand for them.
struct VirtualKeySym {
  int virtual_key;
  KeySym symbol;
};
constexpr VirtualKeySym kVirtualKeys[] = {
    {8, XK_BackSpace}, {9, XK_Tab},        {12, XK_Clear},     {13, XK_Return},
    {16, XK_Shift_L},  {17, XK_Control_L}, {18, XK_Alt_L},     {19, XK_Pause},
    {20, XK_Caps_Lock}, {27, XK_Escape},   {32, XK_space},     {33, XK_Prior},
    {34, XK_Next},     {35, XK_End},       {36, XK_Home},      {37, XK_Left},
    {38, XK_Up},       {39, XK_Right},     {40, XK_Down},      {44, XK_Print},
    {45, XK_Insert},   {46, XK_Delete},    {91, XK_Super_L},   {92, XK_Super_R},
    {93, XK_Menu},     {106, XK_KP_Multiply}, {107, XK_KP_Add}, {109, XK_KP_Subtract},
    {110, XK_KP_Decimal}, {111, XK_KP_Divide}, {144, XK_Num_Lock}, {145, XK_Scroll_Lock},
    {160, XK_Shift_L}, {161, XK_Shift_R},  {162, XK_Control_L}, {163, XK_Control_R},
    {164, XK_Alt_L},   {165, XK_Alt_R},    {186, XK_semicolon}, {187, XK_equal},
    {188, XK_comma},   {189, XK_minus},    {190, XK_period},   {191, XK_slash},
    {192, XK_grave},   {219, XK_bracketleft}, {220, XK_backslash}, {221, XK_bracketright},
    {222, XK_apostrophe},
};

KeySym SymbolOfVirtualKey(int virtual_key) {
  if (virtual_key >= '0' && virtual_key <= '9') return XK_0 + (virtual_key - '0');
  if (virtual_key >= 'A' && virtual_key <= 'Z') return XK_a + (virtual_key - 'A');
  if (virtual_key >= 112 && virtual_key <= 135) return XK_F1 + (virtual_key - 112);
  if (virtual_key >= 96 && virtual_key <= 105) return XK_KP_0 + (virtual_key - 96);
  for (const auto& entry : kVirtualKeys) {
    if (entry.virtual_key == virtual_key) return entry.symbol;
  }
  return NoSymbol;
}

// The key symbol of a Windows-1252 character.
KeySym SymbolOfCharacter(uint8_t byte) {
  const char32_t code = Cp1252ToCodePoint(byte);
  if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) return code;
  if (code == 0x20AC) return XK_EuroSign;
  return 0x01000000 | code;  // X's symbols for the rest of Unicode
}

KeySym DeadSymbolOf(uint8_t accent) {
  switch (accent) {
    case '`': return XK_dead_grave;
    case 0xB4: return XK_dead_acute;
    case '^': return XK_dead_circumflex;
    case '~': return XK_dead_tilde;
    case 0xA8: return XK_dead_diaeresis;
    default: return NoSymbol;
  }
}

class Connection : public Desktop {
 public:
  explicit Connection(::Display* display) : display_(display) {
    OurConnections().insert(display_);
    root_ = DefaultRootWindow(display_);
  }
  ~Connection() override {
    XSync(display_, False);
    OurConnections().erase(display_);
    XCloseDisplay(display_);
  }

  bool Present() const override { return true; }

  std::optional<KeyStroke> KeyForCharacter(uint8_t byte) override {
    return FindSymbol(SymbolOfCharacter(byte));
  }
  std::optional<KeyStroke> DeadKeyFor(uint8_t accent) override {
    const KeySym dead = DeadSymbolOf(accent);
    return dead == NoSymbol ? std::nullopt : FindSymbol(dead);
  }
  std::optional<uint32_t> KeyForVirtualKey(int virtual_key) override {
    return CodeOf(SymbolOfVirtualKey(virtual_key));
  }
  std::optional<uint32_t> KeyForModifier(int modifier) override {
    switch (modifier) {
      case kShiftKey: return CodeOf(XK_Shift_L);
      case kCtrlKey: return CodeOf(XK_Control_L);
      case kAltKey: return CodeOf(XK_Alt_L);
      case kAltGrKey:
        if (auto code = CodeOf(XK_ISO_Level3_Shift)) return code;
        return CodeOf(XK_Mode_switch);
      default: return std::nullopt;
    }
  }
  void SendKey(uint32_t code, bool down) override {
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XSync(display_, False);
  }

  void MovePointer(ScreenPoint point) override {
    XTestFakeMotionEvent(display_, -1, point.x, point.y, CurrentTime);
    XSync(display_, False);
  }
  std::optional<ScreenPoint> PointerPosition() override {
    Window root = 0, child = 0;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &window_x,
                       &window_y, &buttons)) {
      return std::nullopt;
    }
    return ScreenPoint{x, y};
  }
  void SendLeftButton(bool down) override {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
  }

  std::vector<DesktopWindow> Windows() override;
  std::optional<std::string> ActiveWindowTitle() override;
  std::optional<ScreenPoint> ActiveWindowCorner() override;
  void Act(uint64_t window, WindowAction action) override;

  Result<Ok> CopyToClipboard(std::string_view text) override;  // Xlib defines Status
  std::optional<std::string> PasteFromClipboard() override;

 private:
  Atom Intern(const char* name) { return XInternAtom(display_, name, False); }
  std::optional<uint32_t> CodeOf(KeySym symbol) {
    if (symbol == NoSymbol) return std::nullopt;
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    return code == 0 ? std::nullopt : std::optional<uint32_t>(code);
  }
  std::optional<KeyStroke> FindSymbol(KeySym symbol);
  std::vector<Window> WindowProperty(Window window, const char* name);
  bool HasWindowManager();
  std::string Title(Window window);
  bool Viewable(Window window);
  Window ActiveWindow();
  Window ClientOf(Window window);
  Window FrameOf(Window window);
  void SendToRoot(Window window, const char* message, long a, long b = 0, long c = 0);

  ::Display* display_;
  Window root_;
};

// The layout's key for a symbol in the current group, with the fewest modifiers. Levels that
// need Caps Lock or Num Lock are left out: their result depends on lock states.
std::optional<KeyStroke> Connection::FindSymbol(KeySym symbol) {
  if (symbol == NoSymbol) return std::nullopt;
  XkbDescPtr keyboard = XkbGetMap(display_, XkbAllClientInfoMask, XkbUseCoreKbd);
  if (keyboard == nullptr) return std::nullopt;
  XkbStateRec state{};
  XkbGetState(display_, XkbUseCoreKbd, &state);
  const unsigned level3 = XkbKeysymToModifiers(display_, XK_ISO_Level3_Shift) |
                          XkbKeysymToModifiers(display_, XK_Mode_switch);
  std::optional<KeyStroke> best;
  int best_bits = 99;
  for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
    const int groups = XkbKeyNumGroups(keyboard, code);
    if (groups == 0) continue;
    const int group = state.group < groups ? state.group : 0;
    XkbKeyTypePtr type = XkbKeyKeyType(keyboard, code, group);
    for (int level = 0; level < type->num_levels; ++level) {
      if (XkbKeySymEntry(keyboard, code, level, group) != symbol) continue;
      unsigned mask = 0;
      bool reachable = level == 0;
      for (int i = 0; i < type->map_count && !reachable; ++i) {
        const XkbKTMapEntryRec& entry = type->map[i];
        if (entry.active && entry.level == level) {
          mask = entry.mods.mask;
          reachable = true;
        }
      }
      if (!reachable || (mask & ~(ShiftMask | ControlMask | Mod1Mask | level3)) != 0) continue;
      KeyStroke stroke{static_cast<uint32_t>(code), 0};
      if (mask & ShiftMask) stroke.modifiers |= kShiftKey;
      if (mask & ControlMask) stroke.modifiers |= kCtrlKey;
      if (mask & Mod1Mask) stroke.modifiers |= kAltKey;
      if (mask & level3) stroke.modifiers |= kAltGrKey;
      const int bits = std::popcount(static_cast<unsigned>(stroke.modifiers));
      if (bits < best_bits) {
        best = stroke;
        best_bits = bits;
      }
    }
  }
  XkbFreeKeyboard(keyboard, 0, True);
  return best;
}

std::vector<Window> Connection::WindowProperty(Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(display_, window, Intern(name), 0, 65536, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32) {
      const auto* ids = reinterpret_cast<const unsigned long*>(data);
      windows.assign(ids, ids + count);
    }
    XFree(data);
  }
  return windows;
}

bool Connection::HasWindowManager() {
  const auto check = WindowProperty(root_, "_NET_SUPPORTING_WM_CHECK");
  return !check.empty() && check.front() != None;
}

std::string Connection::Title(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display_, window, Intern("_NET_WM_NAME"), 0, 1024, False,
                         Intern("UTF8_STRING"), &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 8 && count > 0) title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!title.empty()) return Utf8ToCp1252(title);
  }
  XTextProperty property{};
  if (XGetWMName(display_, window, &property) != 0 && property.value != nullptr) {
    char** list = nullptr;
    int pieces = 0;
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &pieces) >= Success && list) {
      if (pieces > 0 && list[0] != nullptr) title = list[0];
      XFreeStringList(list);
    }
    XFree(property.value);
  }
  return Utf8ToCp1252(title);
}

bool Connection::Viewable(Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// The window that holds a program's title: the window with WM_STATE at or below `window`
// (a window manager's frame holds the program's window inside).
Window Connection::ClientOf(Window window) {
  const Atom wm_state = Intern("WM_STATE");
  std::vector<Window> level{window};
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window candidate : level) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(display_, candidate, wm_state, 0, 0, False, AnyPropertyType, &type,
                         &format, &count, &after, &data);
      if (data != nullptr) XFree(data);
      if (type != None) return candidate;
      Window root_return, parent;
      Window* children = nullptr;
      unsigned int child_count = 0;
      if (XQueryTree(display_, candidate, &root_return, &parent, &children, &child_count) != 0) {
        next.insert(next.end(), children, children + child_count);
        if (children != nullptr) XFree(children);
      }
    }
    level = std::move(next);
  }
  return window;
}

// The child of the root that holds `window`: its frame under a window manager.
Window Connection::FrameOf(Window window) {
  while (true) {
    Window root_return, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, window, &root_return, &parent, &children, &count) == 0) return window;
    if (children != nullptr) XFree(children);
    if (parent == None || parent == root_) return window;
    window = parent;
  }
}

std::vector<DesktopWindow> Connection::Windows() {
  std::vector<Window> stack = WindowProperty(root_, "_NET_CLIENT_LIST_STACKING");
  if (stack.empty()) stack = WindowProperty(root_, "_NET_CLIENT_LIST");
  const bool managed = !stack.empty();
  if (!managed) {
    // No window manager: the root's mapped children, bottom to top.
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, root_, &root_return, &parent, &children, &count) != 0 && children) {
      stack.assign(children, children + count);
      XFree(children);
    }
  }
  std::vector<DesktopWindow> windows;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    // A window manager lists shown and minimised windows; without one, only mapped ones count.
    if (!managed && !Viewable(*it)) continue;
    const Window client = managed ? *it : ClientOf(*it);
    windows.push_back({client, Title(client)});
  }
  return windows;
}

Window Connection::ActiveWindow() {
  const auto active = WindowProperty(root_, "_NET_ACTIVE_WINDOW");
  if (!active.empty() && active.front() != None) return active.front();
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == root_) return None;
  return ClientOf(FrameOf(focus));
}

std::optional<std::string> Connection::ActiveWindowTitle() {
  const Window active = ActiveWindow();
  if (active == None) return std::nullopt;
  return Title(active);
}

std::optional<ScreenPoint> Connection::ActiveWindowCorner() {
  const Window active = ActiveWindow();
  if (active == None) return std::nullopt;
  Window root_return;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display_, FrameOf(active), &root_return, &x, &y, &width, &height, &border,
                   &depth) == 0) {
    return std::nullopt;
  }
  return ScreenPoint{x, y};
}

void Connection::SendToRoot(Window window, const char* message, long a, long b, long c) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = Intern(message);
  event.xclient.format = 32;
  event.xclient.data.l[0] = a;
  event.xclient.data.l[1] = b;
  event.xclient.data.l[2] = c;
  event.xclient.data.l[3] = 1;  // a request from a pager-like tool: honoured as the user's
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void Connection::Act(uint64_t id, WindowAction action) {
  const Window window = static_cast<Window>(id);
  const long add = 1, remove = 0, source = 2;
  const long vertical = static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_VERT"));
  const long horizontal = static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_HORZ"));
  const bool managed = HasWindowManager();
  switch (action) {
    case WindowAction::kClose:
      if (managed) {
        SendToRoot(window, "_NET_CLOSE_WINDOW", CurrentTime, source);
      } else {
        // The polite request programs answer by closing themselves.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Intern("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
      }
      break;
    case WindowAction::kNormal:
    case WindowAction::kMaximise: {
      const long how = action == WindowAction::kMaximise ? add : remove;
      if (managed) {
        SendToRoot(window, "_NET_WM_STATE", how, vertical, horizontal);
        SendToRoot(window, "_NET_ACTIVE_WINDOW", source, CurrentTime);
      } else {
        if (action == WindowAction::kMaximise) {
          const Screen* screen = DefaultScreenOfDisplay(display_);
          XMoveResizeWindow(display_, window, 0, 0, WidthOfScreen(screen), HeightOfScreen(screen));
        }
        XMapRaised(display_, window);
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
      }
      break;
    }
    case WindowAction::kMinimise:
      XIconifyWindow(display_, window, DefaultScreen(display_));
      break;
  }
  XSync(display_, False);
}

// Runs xclip with pipes and reads its output until it ends or the time is up. nullopt when
// xclip cannot be started or did not finish.
std::optional<std::string> RunXclip(const std::vector<std::string>& arguments) {
  SpawnRequest request;
  request.program = "/usr/bin/xclip";
  request.argv = arguments;
  request.streams = ChildStreams::kPipes;
  auto child = SpawnChild(request);
  if (!child) return std::nullopt;
  ChildPipes pipes = child->pipes;
  close(pipes.input);
  pipes.input = -1;
  std::string output;
  const auto deadline = Clock::now() + kClipboardLimit;
  bool ended = false;
  while (Clock::now() < deadline) {
    pollfd readable{pipes.output, POLLIN, 0};
    if (poll(&readable, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t n = read(pipes.output, buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) {
        ended = true;
        break;
      }
    }
  }
  ClosePipes(pipes);
  if (!ended) return std::nullopt;
  return output;
}

Result<Ok> Connection::CopyToClipboard(std::string_view text) {
  if (access("/usr/bin/xclip", X_OK) != 0) return Error::FromErrno("xclip");
  // xclip reads the text, then a process of its own keeps it on offer in the background (and
  // keeps the output pipes open): only its first process's end is waited for.
  SpawnRequest request;
  request.program = "/usr/bin/xclip";
  request.argv = {"xclip", "-display", DisplayString(display_), "-selection", "clipboard", "-i"};
  request.streams = ChildStreams::kPipes;
  auto child = SpawnChild(request);
  if (!child) return child.error();
  const Atom clipboard = Intern("CLIPBOARD");
  const Window earlier_owner = XGetSelectionOwner(display_, clipboard);
  const std::string bytes = Cp1252ToUtf8(text);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(child->pipes.input, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ClosePipes(child->pipes);
  const auto deadline = Clock::now() + kClipboardLimit;
  while (ChildRunning(child->pid) && Clock::now() < deadline) {
    poll(nullptr, 0, 5);
  }
  // The background process takes the selection after the first one has ended: the text is on
  // offer once the owner has changed.
  while (Clock::now() < deadline) {
    const Window owner = XGetSelectionOwner(display_, clipboard);
    if (owner != None && owner != earlier_owner) {
      if (written == bytes.size()) return Ok{};
      return Error::WithCode(EIO, "xclip took part of the text");
    }
    poll(nullptr, 0, 5);
  }
  return Error::WithCode(ETIMEDOUT, "xclip did not take the clipboard");
}

std::optional<std::string> Connection::PasteFromClipboard() {
  if (access("/usr/bin/xclip", X_OK) != 0) return std::nullopt;
  auto text =
      RunXclip({"xclip", "-display", DisplayString(display_), "-selection", "clipboard", "-o"});
  if (!text) return std::string();  // no owner, or no text on offer
  return Utf8ToCp1252(*text);
}

}  // namespace

std::unique_ptr<Desktop> X11Desktop::Connect(const char* display_name) {
  ::Display* display = XOpenDisplay(display_name);
  if (display == nullptr) return nullptr;
  static const bool installed = [] {
    g_previous_error_handler = XSetErrorHandler(OnXError);
    return true;
  }();
  (void)installed;
  return std::make_unique<Connection>(display);
}

}  // namespace platform
