// The XMLTV reader and the guide built from it, on arbitrary bytes (plain or gzip): no crash,
// no leak, and whatever is read whole gives a guide whose questions stay inside its arrays.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/guide/guide.hpp"
#include "platform/xmltv/xmltv_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  commands::guide::GuideBuilder builder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A small limit keeps a compressed input from inflating for long.
  if (!platform::ReadXmltvBytes(bytes, builder, uint64_t{64} << 20).ok()) return 0;
  const commands::guide::Guide guide = builder.Finish();
  for (size_t c = 0; c < guide.ChannelCount(); ++c) {
    const long on = guide.OnNow(c, 1800000000);
    if (on != commands::guide::kNone) (void)guide.Text(guide.At(on).title);
    (void)guide.Next(c, 0);
    (void)guide.DisplayName(c);
  }
  (void)guide.Search("a b", 0, 10);
  (void)guide.FindChannel("x", "y", "z");
  return 0;
}
