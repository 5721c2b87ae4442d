// Fixed-pitch font files by face name, through fontconfig.
#include "platform/display/sdl/font_lookup.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace platform::sdl {
namespace {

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
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(std::string(face).c_str()));
  if (pattern == nullptr) return std::nullopt;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (found == nullptr) return std::nullopt;
  std::optional<std::string> file;
  FcChar8* path = nullptr;
  FcChar8* family = nullptr;
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(found, FC_SPACING, 0, &spacing);
  const bool same_family = FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch &&
                           Folded(reinterpret_cast<const char*>(family)) == Folded(face);
  if (spacing >= FC_MONO && (any_family || same_family) &&
      FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  FcPatternDestroy(found);
  return file;
}

}  // namespace

std::optional<std::string> FindMonospaceFont(std::string_view face) {
  if (!FcInit()) return std::nullopt;
  if (!face.empty()) {
    if (auto file = Match(face, false)) return file;
  }
  if (auto file = Match("DejaVu Sans Mono", false)) return file;
  return Match("monospace", true);
}

}  // namespace platform::sdl
