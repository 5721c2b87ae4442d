// The console's font enlarged for the magnified line: one white glyph texture per byte, made
// when the byte is first shown and tinted as it is drawn.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <array>
#include <memory>
#include <string>

#include "platform/display/display.hpp"

namespace platform::sdl {

class MagnifiedFont {
 public:
  // The face in `font_file` at the largest size whose lines and advance fit a cell of
  // factor x cell_width by factor x cell_height pixels; nullptr when it cannot be opened.
  static std::unique_ptr<MagnifiedFont> Open(SDL_Renderer* renderer, const std::string& font_file,
                                             int cell_width, int cell_height, int factor);
  ~MagnifiedFont();
  MagnifiedFont(const MagnifiedFont&) = delete;
  MagnifiedFont& operator=(const MagnifiedFont&) = delete;

  int Factor() const { return factor_; }
  // Draws the line onto the renderer's current target from its top left corner.
  void Draw(const MagnifiedLine& line);

 private:
  MagnifiedFont(SDL_Renderer* renderer, int width, int height, int factor)
      : renderer_(renderer), width_(width), height_(height), factor_(factor) {}
  SDL_Texture* Glyph(uint8_t byte);

  SDL_Renderer* renderer_;
  TTF_Font* font_ = nullptr;
  int width_, height_;  // one enlarged cell, in pixels
  int factor_;
  std::array<SDL_Texture*, 256> glyphs_{};
  std::array<bool, 256> tried_{};
};

}  // namespace platform::sdl
