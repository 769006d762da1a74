// Movies: the file (plain or compressed), the tags of the main timeline and
// its sprites, shapes, bitmaps, placements and actions played frame by
// frame and drawn, and the stream sound decoded.
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "qv/flash.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnsureApplication();
  const std::unique_ptr<qv::SwfMovie> movie = qv::SwfMovie::Load(fuzz::Bytes(data, size));
  if (!movie) return 0;
  FUZZ_CHECK(movie->LoadedFrames() >= 1);
  FUZZ_CHECK(movie->LoadedFrames() <= std::max(movie->TotalFrames(), 1));
  FUZZ_CHECK(movie->FrameRate() > 0 && movie->FrameRate() <= 120);
  QImage image(48, 36, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 8; ++i) {
    FUZZ_CHECK(movie->CurrentFrame() >= 0 && movie->CurrentFrame() < movie->LoadedFrames());
    if (i % 3 == 0) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      movie->Render(painter, QRectF(0, 0, 48, 36));
    }
    movie->Step(i < 4);
  }
  const std::vector<std::int16_t> pcm = movie->StreamSound(0, 4410);
  FUZZ_CHECK(pcm.size() <= 2 * 4410 && pcm.size() % 2 == 0);
  return 0;
}
