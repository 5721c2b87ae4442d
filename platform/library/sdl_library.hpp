// SDL2 and SDL2_ttf loaded on first use: the console in a terminal or without a display, and
// a program that has not yet sounded, never map them nor the X, Wayland and sound server
// libraries under them. The window and the SDL audio device call them through these tables.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <SDL2/SDL_ttf.h>

#include "platform/library/host_library.hpp"

namespace platform {

// SDL_BlitSurface is SDL's macro for SDL_UpperBlit, TTF_GetError for SDL_GetError.
// clang-format off
#define ORAVEN_SDL_FUNCTIONS(F) \
  F(SDL_CloseAudioDevice) F(SDL_CreateRGBSurfaceWithFormat) F(SDL_CreateRenderer) \
  F(SDL_CreateTexture) F(SDL_CreateTextureFromSurface) F(SDL_CreateWindow) \
  F(SDL_DestroyRenderer) F(SDL_DestroyTexture) F(SDL_DestroyWindow) F(SDL_FillRect) \
  F(SDL_FreeSurface) F(SDL_GetAudioDeviceName) F(SDL_GetClipboardText) \
  F(SDL_GetDisplayBounds) F(SDL_GetDisplayUsableBounds) F(SDL_GetError) \
  F(SDL_GetGlobalMouseState) F(SDL_GetModState) F(SDL_GetMouseState) \
  F(SDL_GetNumAudioDevices) F(SDL_GetRenderTarget) F(SDL_GetWindowPosition) \
  F(SDL_GetWindowWMInfo) F(SDL_InitSubSystem) F(SDL_MinimizeWindow) F(SDL_OpenAudioDevice) \
  F(SDL_PauseAudioDevice) \
  F(SDL_PollEvent) F(SDL_PumpEvents) F(SDL_PushEvent) F(SDL_QuitSubSystem) F(SDL_RaiseWindow) \
  F(SDL_RegisterEvents) F(SDL_RenderClear) F(SDL_RenderCopy) F(SDL_RenderFillRect) \
  F(SDL_RenderPresent) F(SDL_RestoreWindow) F(SDL_SetClipboardText) F(SDL_SetHint) F(SDL_SetRenderDrawColor) \
  F(SDL_SetRenderTarget) F(SDL_SetSurfaceBlendMode) F(SDL_SetTextureBlendMode) \
  F(SDL_SetTextureColorMod) F(SDL_SetWindowMaximumSize) F(SDL_SetWindowMinimumSize) \
  F(SDL_SetWindowTitle) F(SDL_StartTextInput) F(SDL_UpdateTexture) F(SDL_UpperBlit) \
  F(SDL_WaitEventTimeout) F(SDL_free)
// clang-format on
struct SdlFunctions {
  ORAVEN_SDL_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};

// clang-format off
#define ORAVEN_TTF_FUNCTIONS(F) \
  F(TTF_CloseFont) F(TTF_FontAscent) F(TTF_FontHeight) F(TTF_GlyphMetrics32) F(TTF_Init) \
  F(TTF_OpenFont) F(TTF_RenderGlyph32_Blended) F(TTF_SetFontSize)
// clang-format on
struct TtfFunctions {
  ORAVEN_TTF_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};

// Null when the library is missing: the window does not open (the next display backend is
// tried) and the SDL audio device does not start (sound goes to the null device).
const SdlFunctions* LoadedSdl();
const TtfFunctions* LoadedTtf();

// Only called once the loaded table was seen to be there.
inline const SdlFunctions& Sdl() {
  return *LoadedSdl();
}
inline const TtfFunctions& Ttf() {
  return *LoadedTtf();
}

}  // namespace platform
