// Icon and cursor files: the first image, BMP or PNG, and its hot spot.
#include "qv/cursor.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<qv::CursorImage> c = qv::ParseCursorFile(fuzz::Bytes(data, size));
  if (c) {
    FUZZ_CHECK(!c->image.isNull());
    FUZZ_CHECK(c->hotspot.x() >= 0 && c->hotspot.x() < c->image.width());
    FUZZ_CHECK(c->hotspot.y() >= 0 && c->hotspot.y() < c->image.height());
  }
  return 0;
}
