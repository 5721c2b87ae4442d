// SDL2 and SDL2_ttf, loaded once, on first use.
#include "platform/library/sdl_library.hpp"

namespace platform {
namespace {

#define ORAVEN_SDL_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(SdlFunctions, function)
#define ORAVEN_TTF_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(TtfFunctions, function)
constexpr HostFunction kSdlFunctions[] = {ORAVEN_SDL_FUNCTIONS(ORAVEN_SDL_ENTRY)};
constexpr HostFunction kTtfFunctions[] = {ORAVEN_TTF_FUNCTIONS(ORAVEN_TTF_ENTRY)};

}  // namespace

// Never freed: SDL's own threads and the devices closed by static destructors use them to the
// end.
const SdlFunctions* LoadedSdl() {
  static const SdlFunctions* const table =
      LoadHostTable<SdlFunctions>("sdl", {"libSDL2-2.0.so.0"}, kSdlFunctions).release();
  return table;
}

const TtfFunctions* LoadedTtf() {
  static const TtfFunctions* const table =
      LoadedSdl() == nullptr
          ? nullptr
          : LoadHostTable<TtfFunctions>("sdl_ttf", {"libSDL2_ttf-2.0.so.0"}, kTtfFunctions)
                .release();
  return table;
}

}  // namespace platform
