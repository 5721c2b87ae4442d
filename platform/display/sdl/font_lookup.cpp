// Fixed-pitch font files by face name, through fontconfig.
#include "platform/display/sdl/font_lookup.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/library/host_library.hpp"

namespace platform::sdl {
namespace {

// The functions of fontconfig the lookup calls, loaded when the window first opens.
// clang-format off
#define ORAVEN_FONTCONFIG_FUNCTIONS(F) \
  F(FcInit) F(FcNameParse) F(FcConfigSubstitute) F(FcDefaultSubstitute) F(FcFontMatch) \
  F(FcPatternDestroy) F(FcPatternGetInteger) F(FcPatternGetString)
// clang-format on
struct FontconfigFunctions {
  ORAVEN_FONTCONFIG_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};
#define ORAVEN_FONTCONFIG_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(FontconfigFunctions, function)
constexpr HostFunction kFontconfigFunctions[] = {
    ORAVEN_FONTCONFIG_FUNCTIONS(ORAVEN_FONTCONFIG_ENTRY)};

// Null when fontconfig is missing: no font is found, and the window does not open.
const FontconfigFunctions* LoadedFontconfig() {
  static const FontconfigFunctions* const table =
      LoadHostTable<FontconfigFunctions>("fontconfig", {"libfontconfig.so.1"}, kFontconfigFunctions)
          .release();
  return table;
}

const FontconfigFunctions& Fontconfig() {
  return *LoadedFontconfig();
}

std::string Folded(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The best match for `face`, accepted only when it is fixed-pitch and, unless `any_family`,
// of the family asked for: fontconfig always answers with something, often a proportional
// face that would break the grid.
std::optional<std::string> Match(std::string_view face, bool any_family) {
  FcPattern* pattern =
      Fontconfig().FcNameParse(reinterpret_cast<const FcChar8*>(std::string(face).c_str()));
  if (pattern == nullptr) return std::nullopt;
  Fontconfig().FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  Fontconfig().FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = Fontconfig().FcFontMatch(nullptr, pattern, &result);
  Fontconfig().FcPatternDestroy(pattern);
  if (found == nullptr) return std::nullopt;
  std::optional<std::string> file;
  FcChar8* path = nullptr;
  FcChar8* family = nullptr;
  int spacing = FC_PROPORTIONAL;
  Fontconfig().FcPatternGetInteger(found, FC_SPACING, 0, &spacing);
  const bool same_family =
      Fontconfig().FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch &&
      Folded(reinterpret_cast<const char*>(family)) == Folded(face);
  if (spacing >= FC_MONO && (any_family || same_family) &&
      Fontconfig().FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  Fontconfig().FcPatternDestroy(found);
  return file;
}

}  // namespace

std::optional<std::string> FindMonospaceFont(std::string_view face) {
  if (LoadedFontconfig() == nullptr || !Fontconfig().FcInit()) return std::nullopt;
  if (!face.empty()) {
    if (auto file = Match(face, false)) return file;
  }
  if (auto file = Match("DejaVu Sans Mono", false)) return file;
  return Match("monospace", true);
}

}  // namespace platform::sdl
