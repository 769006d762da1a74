// The animated picture control on any GIF: the canvas bound, the frame
// count, the frames kept or decoded when due, and jumps between them.
#include "qv/anigif.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnsureApplication();
  qv::AniGif gif;
  if (!gif.LoadFromData(fuzz::Bytes(data, size))) {
    FUZZ_CHECK(gif.FrameCount() == 0 && gif.CurrentFrame() == -1 && gif.pixmap().isNull());
    return 0;
  }
  const int frames = gif.FrameCount();
  FUZZ_CHECK(frames >= 1 && frames <= qv::AniGif::kMaxFrames);
  FUZZ_CHECK(gif.CurrentFrame() == 0);
  const QSize shown = gif.pixmap().size();
  FUZZ_CHECK(shown.width() <= qv::AniGif::kMaxCanvasWidth && shown.height() <= qv::AniGif::kMaxCanvasHeight);
  // One pass through the animation decodes a bounded number of pixels.
  const qint64 pixels = qint64{shown.width()} * shown.height();
  FUZZ_CHECK(frames * pixels <= qv::AniGif::kMaxLoopPixels);
  for (int n : {frames - 1, frames / 2, 0, frames, -1}) {
    gif.SetFrame(n);
    FUZZ_CHECK(gif.CurrentFrame() >= 0 && gif.CurrentFrame() < frames);
  }
  gif.Play();
  gif.Stop();
  return 0;
}
