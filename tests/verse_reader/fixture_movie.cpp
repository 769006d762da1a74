#include "fixture_movie.h"

#include <QRect>

#include "swf_fixture.h"

namespace vrtest {

QColor Colour(int movieId, int frame) {
  // Far apart from frame to frame, from movie to movie, and from white.
  return QColor::fromHsv((movieId * 47 + frame * 90) % 360, 220, 200);
}

QByteArray Movie(int movieId) {
  using namespace swftest;
  swftest::Movie m(kWidth, kHeight, kFps);
  m.Add(Background(Qt::white));
  for (int k = 0; k < kFrames; ++k) {
    // Each frame covers the last with a shape of its own colour.
    m.Add(RectShape(k + 1, QRect(0, 0, kWidth * 20, kHeight * 20), Colour(movieId, k)));
    m.Frame({Place2(k + 1, k + 1, 0, 0)});
  }
  return m.Cws();
}

}  // namespace vrtest
