// The magnified line's glyphs: the console's face opened again at the enlarged cell size.
#include "platform/display/sdl/magnified_font.hpp"

#include <algorithm>

#include "platform/library/sdl_library.hpp"
#include "platform/text/codepage.hpp"

namespace platform::sdl {

// Builds the object with the enlarged cell first, so `height_` and `width_` already hold the cell
// times `factor`. A cell of 8 x 16 at factor 2 gives a 16 x 32 cell and opens the face at 32
// points.
std::unique_ptr<MagnifiedFont> MagnifiedFont::Open(SDL_Renderer* renderer,
                                                   const std::string& font_file, int cell_width,
                                                   int cell_height, int factor) {
  std::unique_ptr<MagnifiedFont> font(
      new MagnifiedFont(renderer, cell_width * factor, cell_height * factor, factor));
  font->font_ = Ttf().TTF_OpenFont(font_file.c_str(), font->height_);
  // The unique_ptr frees the half-built object on this return, and the destructor skips the null
  // face and the still-empty glyph slots.
  if (font->font_ == nullptr) return nullptr;
  // Shrinks one point at a time until both the line height and the advance of 'M' fit the enlarged
  // cell. When no size fits, the loop ends with the face left at 4 points.
  for (int size = font->height_; size > 3; --size) {
    Ttf().TTF_SetFontSize(font->font_, size);
    int advance = 0;
    Ttf().TTF_GlyphMetrics32(font->font_, 'M', nullptr, nullptr, nullptr, nullptr, &advance);
    if (Ttf().TTF_FontHeight(font->font_) <= font->height_ && advance <= font->width_) break;
  }
  return font;
}

// Destroys only the textures that Glyph managed to create; slots left null for blanks or failed
// renders are skipped.
MagnifiedFont::~MagnifiedFont() {
  for (SDL_Texture* glyph : glyphs_) {
    if (glyph != nullptr) Sdl().SDL_DestroyTexture(glyph);
  }
  if (font_ != nullptr) Ttf().TTF_CloseFont(font_);
}

// A cell-sized texture holding the byte's glyph in white, centred as the console's atlas
// centres its glyphs; nullptr for blanks, control bytes and glyphs the face lacks.
SDL_Texture* MagnifiedFont::Glyph(uint8_t byte) {
  // `tried_` also remembers failures, so a byte the face lacks returns nullptr here without being
  // rendered again on every draw.
  if (tried_[byte]) return glyphs_[byte];
  tried_[byte] = true;
  const char32_t code = Cp1252ToCodePoint(byte);
  // Unlike the console's atlas, this also skips code 32, so a space shows only the background that
  // Draw fills.
  if (code <= 32 || (code >= 0x7F && code < 0xA0)) return nullptr;
  SDL_Surface* glyph = Ttf().TTF_RenderGlyph32_Blended(font_, code, SDL_Color{255, 255, 255, 255});
  if (glyph == nullptr) return nullptr;
  SDL_Surface* cell =
      Sdl().SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (cell != nullptr) {
    Sdl().SDL_FillRect(cell, nullptr, 0);
    // With blending off, the blit copies the glyph's alpha into the cleared cell instead of mixing
    // it with transparent black.
    Sdl().SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_NONE);
    // The glyph is centred and then clipped to the cell. A 40-pixel-wide glyph in a 32-pixel cell
    // starts at x 0 and copies only 32 columns.
    const int top = std::max(0, (height_ - Ttf().TTF_FontHeight(font_)) / 2);
    SDL_Rect target{std::max(0, (width_ - glyph->w) / 2), top, std::min(glyph->w, width_),
                    std::min(glyph->h, height_ - top)};
    SDL_Rect source{0, 0, target.w, target.h};
    Sdl().SDL_BlitSurface(glyph, &source, cell, &target);
    glyphs_[byte] = Sdl().SDL_CreateTextureFromSurface(renderer_, cell);
    // Blend mode lets the white glyph, tinted by the colour mod in Draw, sit over the background
    // filled beforehand.
    if (glyphs_[byte] != nullptr) Sdl().SDL_SetTextureBlendMode(glyphs_[byte], SDL_BLENDMODE_BLEND);
    Sdl().SDL_FreeSurface(cell);
  }
  Sdl().SDL_FreeSurface(glyph);
  return glyphs_[byte];
}

void MagnifiedFont::Draw(const MagnifiedLine& line) {
  const Rgb back = line.back_colour;
  Sdl().SDL_SetRenderDrawColor(renderer_, back.r, back.g, back.b, 255);
  // One fill paints the background of the whole line, so skipped cells still show the line's back
  // colour.
  SDL_Rect cell{0, 0, width_ * static_cast<int>(line.text.size()), height_};
  Sdl().SDL_RenderFillRect(renderer_, &cell);
  cell.w = width_;
  for (size_t i = 0; i < line.text.size(); ++i, cell.x += width_) {
    SDL_Texture* glyph = Glyph(static_cast<uint8_t>(line.text[i]));
    if (glyph == nullptr) continue;
    // Only the character at the cursor index takes the cursor colour; an index outside the text
    // tints no cell.
    const Rgb colour = static_cast<int>(i) == line.cursor ? line.cursor_colour : line.text_colour;
    Sdl().SDL_SetTextureColorMod(glyph, colour.r, colour.g, colour.b);
    Sdl().SDL_RenderCopy(renderer_, glyph, nullptr, &cell);
  }
}

}  // namespace platform::sdl
