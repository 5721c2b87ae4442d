// The SDL window: a canvas texture holds the 80 x 25 cells as drawn; every present copies it
// to the window and lays the picture, the caret and the magnified line over it, so all three
// survive every repaint.
#include "platform/display/sdl/sdl_display.hpp"

#include <dlfcn.h>

#include <cmath>

#include "platform/display/sdl/font_lookup.hpp"
#include "platform/display/sdl/magnified_font.hpp"
#include "platform/display/sdl/sdl_keys.hpp"
#include "platform/library/sdl_library.hpp"
#include "platform/text/codepage.hpp"

namespace platform::sdl {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kAtlasSide = 16;  // 16 x 16 glyph cells, one per Windows-1252 byte
constexpr int kCaretHeight = 2;

// The console's cell size when the settings leave it open: a share of the usable display area
// that gives the window the same proportion of the screen on every size of display.
int CellFromArea(int area, int numerator, int denominator) {
  return static_cast<int>(std::nearbyint(static_cast<double>(area) * numerator / denominator));
}

class SdlDisplay : public Display, public MessageSource {
 public:
  explicit SdlDisplay(MessageQueue& queue) : queue_(queue) {}
  ~SdlDisplay() override;

  bool Open(const DisplayOptions& options, std::string& error);

  std::string_view Name() const override { return "sdl"; }
  void DrawRun(int row, int column, const uint8_t* chars, int count, uint8_t attribute,
               const Rgb colours[16]) override;
  void SetCursor(int column, int row) override {
    cursor_column_ = column;
    cursor_row_ = row;
  }
  void ShowCaret(bool shown) override {
    caret_wanted_ = shown;
    ShowCanvas();
  }
  void SetTitle(std::string_view title) override {
    Sdl().SDL_SetWindowTitle(window_, Cp1252ToUtf8(title).c_str());
  }
  void Present() override;
  MessageSource* Input() override { return this; }
  void SetWaitingForKey(bool) override {}
  bool HasFocus() const override { return focused_; }
  bool HasOwnWindow() const override { return true; }
  // Asks the window manager to iconify or restore the window; X answers in its own time.
  // SDL restores only a window it knows is minimised: the manager's answer is read first.
  void SetWindowState(WindowState state) override {
    if (state == WindowState::kHidden) {
      Sdl().SDL_MinimizeWindow(window_);
      return;
    }
    Sdl().SDL_PumpEvents();
    Sdl().SDL_RestoreWindow(window_);
  }

  void SetPicture(const Picture* picture, int x, int y) override;
  // Result<Ok>, not Status: Xlib, reached through SDL's window manager header, defines Status.
  Result<Ok> MakeMagnifiedFont(int factor) override;
  void SetMagnifiedLine(const MagnifiedLine* line) override {
    magnified_line_.reset();
    if (line != nullptr) magnified_line_ = *line;
    Present();
  }
  Result<Ok> CopyToClipboard(std::string_view text) override {
    if (Sdl().SDL_SetClipboardText(Cp1252ToUtf8(text).c_str()) == 0) return Ok{};
    return Error::WithCode(0, std::string("SDL_SetClipboardText: ") + Sdl().SDL_GetError());
  }
  std::optional<std::string> PasteFromClipboard() override;
  uint64_t NativeHandle() const override;
  std::optional<Point> PointerPosition(PointerOrigin origin) const override;
  int CellWidth() const override { return cell_width_; }
  int CellHeight() const override { return cell_height_; }

  void Poll() override;
  void WaitFor(std::chrono::milliseconds timeout) override {
    if (dirty_) ShowCanvas();  // before the program sleeps, the window shows everything
    Sdl().SDL_WaitEventTimeout(nullptr, static_cast<int>(timeout.count()));
  }
  void Interrupt() override;

 private:
  bool ChooseCellSize(const DisplayOptions& options, std::string& error);
  bool OpenFont(const DisplayOptions& options, std::string& error);
  bool BuildGlyphAtlas(std::string& error);
  void Handle(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void ShowCanvas();
  void PostAll(const std::vector<Message>& messages) {
    for (const Message& m : messages) queue_.Post(m);
  }

  MessageQueue& queue_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* canvas_ = nullptr;
  SDL_Texture* glyphs_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Rect picture_rect_{};
  TTF_Font* font_ = nullptr;
  std::string font_file_;
  std::unique_ptr<MagnifiedFont> magnified_font_;
  std::optional<MagnifiedLine> magnified_line_;
  uint32_t wake_event_ = 0;
  int cell_width_ = 0;
  int cell_height_ = 0;
  int ascent_ = 0;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  bool caret_wanted_ = false;
  bool focused_ = false;
  bool close_posted_ = false;
  bool dirty_ = false;  // drawn but not yet shown
  std::chrono::steady_clock::time_point shown_at_{};
};

SdlDisplay::~SdlDisplay() {
  magnified_font_.reset();  // its textures belong to the renderer
  if (picture_ != nullptr) Sdl().SDL_DestroyTexture(picture_);
  if (glyphs_ != nullptr) Sdl().SDL_DestroyTexture(glyphs_);
  if (canvas_ != nullptr) Sdl().SDL_DestroyTexture(canvas_);
  if (renderer_ != nullptr) Sdl().SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) Sdl().SDL_DestroyWindow(window_);
  if (font_ != nullptr) Ttf().TTF_CloseFont(font_);
  // SDL's video and the libraries it loaded stay up until the process ends: closing them
  // would unload the X and GL libraries, and a later window would have to load them again.
}

bool SdlDisplay::ChooseCellSize(const DisplayOptions& options, std::string& error) {
  SDL_Rect area{0, 0, 1024, 734};
  if (Sdl().SDL_GetDisplayUsableBounds(0, &area) != 0) Sdl().SDL_GetDisplayBounds(0, &area);
  cell_width_ = options.cell_width > 0 ? options.cell_width : CellFromArea(area.w, 13, 1024);
  cell_height_ = options.cell_height > 0 ? options.cell_height : CellFromArea(area.h, 28, 734);
  if (cell_width_ < 2 || cell_height_ < 4) {
    error = "cells of " + std::to_string(cell_width_) + "x" + std::to_string(cell_height_) +
            " pixels are too small";
    return false;
  }
  return true;
}

// The largest size at which the font's lines and advance fit the cell.
bool SdlDisplay::OpenFont(const DisplayOptions& options, std::string& error) {
  const auto file = FindMonospaceFont(Cp1252ToUtf8(options.font_face));
  if (!file) {
    error = "no fixed-pitch font is installed (fonts-dejavu-core)";
    return false;
  }
  if (Ttf().TTF_Init() != 0) {
    error = Sdl().SDL_GetError();
    return false;
  }
  font_file_ = *file;
  font_ = Ttf().TTF_OpenFont(file->c_str(), cell_height_);
  if (font_ == nullptr) {
    error = std::string("font ") + *file + ": " + Sdl().SDL_GetError();
    return false;
  }
  for (int size = cell_height_; size > 3; --size) {
    Ttf().TTF_SetFontSize(font_, size);
    int advance = 0;
    Ttf().TTF_GlyphMetrics32(font_, 'M', nullptr, nullptr, nullptr, nullptr, &advance);
    if (Ttf().TTF_FontHeight(font_) <= cell_height_ && advance <= cell_width_) break;
  }
  ascent_ = std::min(Ttf().TTF_FontAscent(font_), cell_height_ - kCaretHeight);
  return true;
}

// White glyphs on transparency; each run is drawn with its text colour as a colour mod.
bool SdlDisplay::BuildGlyphAtlas(std::string& error) {
  SDL_Surface* atlas = Sdl().SDL_CreateRGBSurfaceWithFormat(
      0, kAtlasSide * cell_width_, kAtlasSide * cell_height_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (atlas == nullptr) {
    error = Sdl().SDL_GetError();
    return false;
  }
  Sdl().SDL_FillRect(atlas, nullptr, 0);
  const int top = std::max(0, (cell_height_ - Ttf().TTF_FontHeight(font_)) / 2);
  for (int byte = 32; byte < 256; ++byte) {
    const char32_t code = Cp1252ToCodePoint(static_cast<uint8_t>(byte));
    if (code < 32 || (code >= 0x7F && code < 0xA0)) continue;  // controls show as blanks
    SDL_Surface* glyph =
        Ttf().TTF_RenderGlyph32_Blended(font_, code, SDL_Color{255, 255, 255, 255});
    if (glyph == nullptr) continue;
    Sdl().SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_NONE);
    SDL_Rect target{(byte % kAtlasSide) * cell_width_ + std::max(0, (cell_width_ - glyph->w) / 2),
                    (byte / kAtlasSide) * cell_height_ + top, std::min(glyph->w, cell_width_),
                    std::min(glyph->h, cell_height_ - top)};
    SDL_Rect source{0, 0, target.w, target.h};
    Sdl().SDL_BlitSurface(glyph, &source, atlas, &target);
    Sdl().SDL_FreeSurface(glyph);
  }
  glyphs_ = Sdl().SDL_CreateTextureFromSurface(renderer_, atlas);
  Sdl().SDL_FreeSurface(atlas);
  if (glyphs_ == nullptr) {
    error = Sdl().SDL_GetError();
    return false;
  }
  Sdl().SDL_SetTextureBlendMode(glyphs_, SDL_BLENDMODE_BLEND);
  return true;
}

// SDL opens the X libraries at run time and closes them when its video ends; kept loaded,
// their process-long allocations stay attributable (sanitizer builds report them by name).
void KeepXLibrariesLoaded() {
  for (const char* name :
       {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
        "libXss.so.1", "libXfixes.so.3", "libXrender.so.1", "libxkbcommon.so.0"}) {
    dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
}

bool SdlDisplay::Open(const DisplayOptions& options, std::string& error) {
  if (LoadedSdl() == nullptr || LoadedTtf() == nullptr) {
    error = "libSDL2 or libSDL2_ttf not found";
    return false;
  }
  KeepXLibrariesLoaded();
  Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS,
                    "1");  // SIGINT and SIGTERM end the program as usual
  if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = Sdl().SDL_GetError();
    return false;
  }
  if (!ChooseCellSize(options, error) || !OpenFont(options, error)) return false;
  const int width = kColumns * cell_width_;
  const int height = kRows * cell_height_;
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (options.maximised) flags |= SDL_WINDOW_MAXIMIZED;
  window_ = Sdl().SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                   height, flags);
  if (window_ != nullptr) renderer_ = Sdl().SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr) {
    canvas_ = Sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      width, height);
  }
  if (canvas_ == nullptr) {
    error = Sdl().SDL_GetError();
    return false;
  }
  // The largest window is the grid itself; the smallest shows 16 columns and 4 rows.
  Sdl().SDL_SetWindowMaximumSize(window_, width, height);
  Sdl().SDL_SetWindowMinimumSize(window_, 16 * cell_width_, 4 * cell_height_);
  wake_event_ = Sdl().SDL_RegisterEvents(1);
  Sdl().SDL_StartTextInput();
  Sdl().SDL_RaiseWindow(window_);
  return BuildGlyphAtlas(error);
}

void SdlDisplay::DrawRun(int row, int column, const uint8_t* chars, int count, uint8_t attribute,
                         const Rgb colours[16]) {
  if (Sdl().SDL_GetRenderTarget(renderer_) != canvas_)
    Sdl().SDL_SetRenderTarget(renderer_, canvas_);
  const Rgb back = colours[attribute >> 4];
  const Rgb text = colours[attribute & 15];
  Sdl().SDL_SetRenderDrawColor(renderer_, back.r, back.g, back.b, 255);
  SDL_Rect cell{column * cell_width_, row * cell_height_, count * cell_width_, cell_height_};
  Sdl().SDL_RenderFillRect(renderer_, &cell);
  Sdl().SDL_SetTextureColorMod(glyphs_, text.r, text.g, text.b);
  cell.w = cell_width_;
  for (int i = 0; i < count; ++i, cell.x += cell_width_) {
    const int byte = chars[i];
    if (byte == ' ') continue;
    const SDL_Rect glyph{(byte % kAtlasSide) * cell_width_, (byte / kAtlasSide) * cell_height_,
                         cell_width_, cell_height_};
    Sdl().SDL_RenderCopy(renderer_, glyphs_, &glyph, &cell);
  }
}

// A present costs a whole window upload, so a burst of writes is shown at most every frame
// (16 ms); what is left is shown when the program polls or waits for input.
void SdlDisplay::Present() {
  dirty_ = true;
  if (std::chrono::steady_clock::now() - shown_at_ >= std::chrono::milliseconds(16)) ShowCanvas();
}

void SdlDisplay::ShowCanvas() {
  dirty_ = false;
  shown_at_ = std::chrono::steady_clock::now();
  Sdl().SDL_SetRenderTarget(renderer_, nullptr);
  Sdl().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  Sdl().SDL_RenderClear(renderer_);
  Sdl().SDL_RenderCopy(renderer_, canvas_, nullptr, nullptr);
  if (picture_ != nullptr) Sdl().SDL_RenderCopy(renderer_, picture_, nullptr, &picture_rect_);
  // The bar caret exists only while a key is awaited and the window has the focus.
  if (caret_wanted_ && focused_) {
    Sdl().SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    const SDL_Rect caret{cursor_column_ * cell_width_, cursor_row_ * cell_height_ + ascent_,
                         cell_width_, kCaretHeight};
    Sdl().SDL_RenderFillRect(renderer_, &caret);
  }
  // The magnified line is a view of its own, over everything, the caret included.
  if (magnified_line_ && magnified_font_) magnified_font_->Draw(*magnified_line_);
  Sdl().SDL_RenderPresent(renderer_);
}

void SdlDisplay::SetPicture(const Picture* picture, int x, int y) {
  if (picture_ != nullptr) Sdl().SDL_DestroyTexture(picture_);
  picture_ = nullptr;
  if (picture != nullptr && picture->width > 0 && picture->height > 0) {
    picture_ = Sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC,
                                       picture->width, picture->height);
    if (picture_ != nullptr) {
      Sdl().SDL_UpdateTexture(picture_, nullptr, picture->rgb.data(), picture->width * 3);
    }
    picture_rect_ = {x, y, picture->width, picture->height};
  }
  Present();
}

Result<Ok> SdlDisplay::MakeMagnifiedFont(int factor) {
  if (factor < 1)
    return Error::WithCode(EINVAL, "magnified font: factor " + std::to_string(factor));
  if (!magnified_font_ || magnified_font_->Factor() != factor) {
    magnified_font_ = MagnifiedFont::Open(renderer_, font_file_, cell_width_, cell_height_, factor);
  }
  if (magnified_font_ == nullptr) return Error::WithCode(0, "magnified font: " + font_file_);
  return Ok{};
}

std::optional<std::string> SdlDisplay::PasteFromClipboard() {
  char* text = Sdl().SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  std::string converted = Utf8ToCp1252(text);
  Sdl().SDL_free(text);
  return converted;
}

uint64_t SdlDisplay::NativeHandle() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Sdl().SDL_GetWindowWMInfo(window_, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<uint64_t>(info.info.x11.window);
#endif
  return 0;
}

std::optional<Point> SdlDisplay::PointerPosition(PointerOrigin origin) const {
  Point point;
  Sdl().SDL_GetGlobalMouseState(&point.x, &point.y);
  if (origin == PointerOrigin::kWindow) {
    int left = 0;
    int top = 0;
    Sdl().SDL_GetWindowPosition(window_, &left, &top);
    point.x -= left;
    point.y -= top;
  }
  return point;
}

void SdlDisplay::Interrupt() {
  SDL_Event event{};
  event.type = wake_event_;
  Sdl().SDL_PushEvent(&event);  // thread-safe; only ends SDL_WaitEventTimeout
}

void SdlDisplay::Poll() {
  SDL_Event event;
  while (Sdl().SDL_PollEvent(&event)) Handle(event);
  if (dirty_) Present();
}

void SdlDisplay::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      if (!close_posted_) queue_.Post({MessageId::kClose});
      close_posted_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      // l tells whether a button is down: the click that activated the window is no key.
      queue_.Post({MessageId::kFocus, 1, Sdl().SDL_GetMouseState(nullptr, nullptr) != 0 ? 1 : 0});
      Present();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      queue_.Post({MessageId::kFocus, 0, 0});
      Present();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      Present();
      break;
    default:
      break;
  }
}

void SdlDisplay::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      if (!close_posted_) queue_.Post({MessageId::kClose});
      close_posted_ = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      PostAll(KeyPressMessages(event.key.keysym.sym, event.key.keysym.mod));
      break;
    case SDL_KEYUP:
      PostAll(KeyReleaseMessages(event.key.keysym.sym, event.key.keysym.mod));
      break;
    case SDL_TEXTINPUT:
      PostAll(TextInputMessages(event.text.text, Sdl().SDL_GetModState()));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) queue_.Post({MessageId::kMouseButton, 0});
      if (event.button.button == SDL_BUTTON_RIGHT) queue_.Post({MessageId::kMouseButton, 1});
      if (event.button.button == SDL_BUTTON_MIDDLE) queue_.Post({MessageId::kMouseButton, 2});
      break;
    case SDL_MOUSEWHEEL: {
      const int step =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (step != 0) queue_.Post({MessageId::kMouseWheel, step > 0 ? 1 : -1});
      break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      queue_.Post({MessageId::kPaint});  // the canvas was lost: the console draws it again
      break;
    default:
      break;
  }
}

}  // namespace

Result<std::unique_ptr<Display>> CreateSdlDisplay(const DisplayOptions& options,
                                                  MessageQueue& queue) {
  auto display = std::make_unique<SdlDisplay>(queue);
  if (std::string error; !display->Open(options, error)) return Error::WithCode(0, error);
  return std::unique_ptr<Display>(std::move(display));
}

void InjectTextInput(std::string_view utf8) {
  if (LoadedSdl() == nullptr) return;
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  const size_t length = std::min(utf8.size(), sizeof event.text.text - 1);
  std::copy_n(utf8.data(), length, event.text.text);
  Sdl().SDL_PushEvent(&event);
}

}  // namespace platform::sdl

// The host's display libraries keep caches and connections for the life of the process and
// free them only at its end; the leak checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libdbus\n"
         "leak:libfreetype\nleak:libLLVM\nleak:libGL\nleak:libEGL\nleak:_dri.so\nleak:libgallium\n"
         "leak:libXcursor\nleak:libXi\nleak:libXrandr\nleak:libXext\nleak:libxkbcommon\n"
         "leak:libncursesw\nleak:libtinfo\n";
}
