// The null braille display: what the console has when no display is attached.
#include "platform/braille/braille_display.hpp"

namespace platform {
namespace {

class NullBrailleDisplay final : public BrailleDisplay {
 public:
  int CellCount() const override { return 0; }
  std::string Name() const override { return {}; }
  std::string Version() const override { return {}; }
  void WriteCells(std::span<const uint8_t>) override {}
};

}  // namespace

std::unique_ptr<BrailleDisplay> CreateNullBrailleDisplay() {
  return std::make_unique<NullBrailleDisplay>();
}

}  // namespace platform
