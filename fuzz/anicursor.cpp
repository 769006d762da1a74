// Animated cursor files: the RIFF container, its header, rates, sequence
// and frames, each frame an icon or cursor file.
#include "qv/cursor.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<qv::AniCursor> c = qv::ParseAniCursor(fuzz::Bytes(data, size));
  if (c) {
    FUZZ_CHECK(!c->frames.empty() && c->frames.size() <= static_cast<std::size_t>(qv::kAniMaxFrames));
    FUZZ_CHECK(!c->steps.empty() && c->steps.size() <= static_cast<std::size_t>(qv::kAniMaxSteps));
    for (const qv::AniCursor::Step& s : c->steps) {
      FUZZ_CHECK(s.frame >= 0 && static_cast<std::size_t>(s.frame) < c->frames.size());
      FUZZ_CHECK(s.jiffies >= 1 && s.jiffies <= qv::kAniMaxJiffies);
    }
    for (const qv::CursorImage& f : c->frames) {
      FUZZ_CHECK(!f.image.isNull() && f.image.width() <= 256 && f.image.height() <= 256);
      FUZZ_CHECK(f.hotspot.x() >= 0 && f.hotspot.x() < f.image.width());
      FUZZ_CHECK(f.hotspot.y() >= 0 && f.hotspot.y() < f.image.height());
    }
  }
  return 0;
}
