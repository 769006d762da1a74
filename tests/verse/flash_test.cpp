// The movie player: movies parsed and played frame by frame, drawing, the
// control's members, its clocks and sound, and damaged movies.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <random>

#include "qv/flash.h"
#include "qv/media.h"
#include "swf_fixture.h"
#include "testing.h"

using namespace swftest;
using qv::FlashPlayer;
using qv::SwfMovie;

namespace {

constexpr QRgb kRed = 0xFFE02020;
constexpr QRgb kGreen = 0xFF20C040;
constexpr QRgb kBlue = 0xFF2040E0;

QImage Render(SwfMovie& m, QSize size) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  m.Render(p, QRectF(QPointF(0, 0), QSizeF(size)));
  return img;
}

bool Near(QRgb a, QRgb b, int tolerance = 6) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

::testing::AssertionResult PixelIs(const QImage& img, int x, int y, QRgb want, int tolerance = 6) {
  const QRgb got = img.pixel(x, y);
  if (Near(got, want, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << got
                                       << ", want " << want;
}

// A movie of `w` x `h` pixels whose frame 0 places a rectangle of `colour`
// covering it all.
Movie Filled(int w, int h, QRgb colour, double fps = 12) {
  Movie m(w, h, fps);
  m.Add(Background(Qt::white));
  m.Add(RectShape(1, QRect(0, 0, w * 20, h * 20), QColor::fromRgba(colour)));
  m.Frame({Place2(1, 1, 0, 0)});
  return m;
}

std::unique_ptr<SwfMovie> Load(const QByteArray& bytes) { return SwfMovie::Load(bytes); }

// 16-bit stereo PCM whose left sample counts up from `start`.
QByteArray Ramp(int start, int frames) {
  QByteArray pcm;
  for (int i = 0; i < frames; ++i) {
    pcm += U16(start + i);
    pcm += U16(-(start + i));
  }
  return pcm;
}

QByteArray ToneMp3() {
  QFile f(QStringLiteral(QV_VERSE_FIXTURES "/tone.mp3"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// A movie of `frames` frames at 12 per second with an MP3 stream sound:
// the fixture tone's MPEG frames dealt out 3675 samples to a movie frame,
// repeated as often as needed.
Movie Mp3Movie(int frames) {
  const std::vector<QByteArray> mp3 = Mp3Frames(ToneMp3());
  EXPECT_GT(mp3.size(), 10u);
  Movie m(40, 30, 12);
  m.Add(StreamHeadMp3(3, true, 3675));
  m.Add(RectShape(1, QRect(0, 0, 800, 600), QColor::fromRgba(kGreen)));
  std::size_t next = 0;
  for (int f = 0; f < frames; ++f) {
    // MPEG frames whose start falls in this movie frame.
    QByteArray block;
    int samples = 0;
    while (static_cast<long>(next) * 1152 < static_cast<long>(f + 1) * 3675) {
      block += mp3[next % mp3.size()];
      samples += 1152;
      ++next;
    }
    std::vector<QByteArray> tags{Mp3StreamBlock(samples, 0, block)};
    if (f == 0) tags.push_back(Place2(1, 1, 0, 0));
    m.Frame(tags);
  }
  return m;
}

std::string WriteMovie(const qvtest::TempDir& dir, const std::string& name, const QByteArray& bytes) {
  const std::string path = dir.file(name);
  qvtest::WriteFile(path, bytes.toStdString());
  return path;
}

}  // namespace

// ---- the movie, frame by frame -----------------------------------------------

TEST(SwfMovie, ReadsTheHeaderOfBothKinds) {
  Movie m = Filled(100, 50, kRed, 12.5);
  m.Frame({});
  m.Frame({});
  for (const bool compressed : {false, true}) {
    auto movie = Load(compressed ? m.Cws() : m.Fws());
    ASSERT_TRUE(movie) << compressed;
    EXPECT_EQ(movie->Compressed(), compressed);
    EXPECT_EQ(movie->Version(), 6);
    EXPECT_EQ(movie->FrameRect(), QRectF(0, 0, 100, 50));
    EXPECT_DOUBLE_EQ(movie->FrameRate(), 12.5);
    EXPECT_EQ(movie->TotalFrames(), 3);
    EXPECT_EQ(movie->CurrentFrame(), 0);
    EXPECT_TRUE(movie->Playing());
    EXPECT_FALSE(movie->HasStreamSound());
  }
}

TEST(SwfMovie, OtherBytesHoldNoMovie) {
  const QByteArray good = Filled(10, 10, kRed).Fws();
  QByteArray shortLength = good;
  shortLength[4] = 8;
  shortLength[5] = shortLength[6] = shortLength[7] = 0;
  QByteArray emptyFrame = QByteArray("FWS\x06", 4) + U32(8 + 5 + 4) + Rect(0, 0, 0, 0) + U16(12 * 256) + U16(1);
  const QByteArray cases[] = {
      {},
      QByteArray("FWS"),
      QByteArray("FWS\x06\x20\x00\x00\x00", 8),     // a header and nothing after it
      QByteArray("GIF89a\x01\x00\x01\x00\x00\x00", 12),
      QByteArray("ZWS\x0D\x40\x00\x00\x00", 8) + good.mid(8),  // compressed in a way we do not read
      QByteArray("CWS\x06\x40\x00\x00\x00", 8) + "not a zlib stream at all",
      shortLength,
      emptyFrame,
  };
  for (const QByteArray& bytes : cases) EXPECT_FALSE(Load(bytes)) << bytes.toHex().toStdString();
}

TEST(SwfMovie, ShowsTheWholeFrameWithItsProportionsAndNothingAround) {
  auto movie = Load(Filled(100, 50, kRed).Cws());
  ASSERT_TRUE(movie);
  // Taller box: the frame is 200 x 100, centred from y 50 to 150.
  QImage img = Render(*movie, QSize(200, 200));
  EXPECT_TRUE(PixelIs(img, 100, 100, kRed));
  EXPECT_TRUE(PixelIs(img, 2, 52, kRed));
  EXPECT_TRUE(PixelIs(img, 100, 40, 0));
  EXPECT_TRUE(PixelIs(img, 100, 160, 0));
  // Wider box: 200 x 100 centred from x 50 to 250.
  img = Render(*movie, QSize(300, 100));
  EXPECT_TRUE(PixelIs(img, 60, 50, kRed));
  EXPECT_TRUE(PixelIs(img, 240, 50, kRed));
  EXPECT_TRUE(PixelIs(img, 40, 50, 0));
  EXPECT_TRUE(PixelIs(img, 260, 50, 0));
}

namespace {

// Four quadrants of a bitmap: red, green, blue, and half-transparent white.
QImage Quadrants() {
  QImage img(16, 16, QImage::Format_ARGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      img.setPixel(x, y, y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : qRgba(255, 255, 255, 128)));
  return img;
}

// The tables of a JPEG image and the rest, as a movie stores them apart.
std::pair<QByteArray, QByteArray> SplitJpeg(const QImage& image) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 95);
  QByteArray tables("\xFF\xD8", 2), rest("\xFF\xD8", 2);
  int pos = 2;
  while (pos + 4 <= jpeg.size()) {
    const auto marker = static_cast<unsigned char>(jpeg[pos + 1]);
    const int len = (static_cast<unsigned char>(jpeg[pos + 2]) << 8) | static_cast<unsigned char>(jpeg[pos + 3]);
    if (marker == 0xDA) {
      rest += jpeg.mid(pos);
      break;
    }
    (marker == 0xDB || marker == 0xC4 ? tables : rest) += jpeg.mid(pos, len + 2);
    pos += len + 2;
  }
  tables += QByteArray("\xFF\xD9", 2);
  return {tables, rest};
}

}  // namespace

TEST(SwfMovie, DrawsBitmapsOfEveryKind) {
  const QImage q = Quadrants();
  const auto [tables, rest] = SplitJpeg(q);
  struct Case {
    const char* name;
    std::vector<QByteArray> defs;
    bool alpha;
  } cases[] = {
      {"lossless with alpha", {Lossless2(5, q)}, true},
      {"lossless 24-bit", {Lossless1(5, q, false)}, false},
      {"lossless colour-mapped", {Lossless1(5, q, true)}, false},
      {"jpeg", {Jpeg2(5, q)}, false},
      {"jpeg with tables", {Tag(8, tables), Tag(6, U16(5) + rest, true)}, false},
      {"jpeg with alpha", {Jpeg3(5, q)}, true},
  };
  for (const Case& c : cases) {
    for (const bool clipped : {true, false}) {
      Movie m(16, 16, 12);
      for (const QByteArray& d : c.defs) m.Add(d);
      m.Add(BitmapShape(1, 5, 16, 16, clipped));
      m.Frame({Place2(1, 1, 0, 0)});
      auto movie = Load(m.Fws());
      ASSERT_TRUE(movie) << c.name;
      const QImage img = Render(*movie, QSize(64, 64));  // four times larger
      const bool jpeg = std::string(c.name).find("jpeg") != std::string::npos;
      const int tol = jpeg ? 40 : 6;
      EXPECT_TRUE(PixelIs(img, 8, 8, kRed, tol)) << c.name;
      EXPECT_TRUE(PixelIs(img, 56, 8, kGreen, tol)) << c.name;
      EXPECT_TRUE(PixelIs(img, 8, 56, kBlue, tol)) << c.name;
      // The fourth quadrant: white at half strength, or opaque.
      EXPECT_TRUE(PixelIs(img, 56, 56, c.alpha ? qRgba(128, 128, 128, 128) : 0xFFFFFFFF, jpeg ? 40 : 3)) << c.name;
    }
  }
}

TEST(SwfMovie, ShapesOfEveryVersionAreFilledAndOutlined) {
  for (int version = 1; version <= 4; ++version) {
    Movie m(100, 60, 12);
    // Filled green, with a red outline five pixels wide centred on its edges.
    m.Add(OutlinedRect(1, QRect(200, 200, 1600, 800), QColor::fromRgba(kGreen), 100, QColor::fromRgba(kRed), version));
    m.Frame({Place2(1, 1, 0, 0)});
    auto movie = Load(m.Fws());
    ASSERT_TRUE(movie) << version;
    const QImage img = Render(*movie, QSize(100, 60));
    EXPECT_TRUE(PixelIs(img, 50, 30, kGreen)) << version;
    EXPECT_TRUE(PixelIs(img, 10, 30, kRed)) << version;
    EXPECT_TRUE(PixelIs(img, 90, 30, kRed)) << version;
    EXPECT_TRUE(PixelIs(img, 50, 10, kRed)) << version;
    EXPECT_TRUE(PixelIs(img, 4, 30, 0)) << version;
  }
}

TEST(SwfMovie, GradientsRunFromColourToColour) {
  Movie m(100, 10, 12);
  m.Add(GradientShape(1, QRect(0, 0, 2000, 200), QColor(255, 0, 0), QColor(0, 0, 255)));
  m.Frame({Place2(1, 1, 0, 0)});
  auto movie = Load(m.Cws());
  ASSERT_TRUE(movie);
  const QImage img = Render(*movie, QSize(100, 10));
  EXPECT_TRUE(PixelIs(img, 1, 5, 0xFFFF0000, 12));
  EXPECT_TRUE(PixelIs(img, 98, 5, 0xFF0000FF, 12));
  EXPECT_TRUE(PixelIs(img, 50, 5, 0xFF800080, 12));
}

TEST(SwfMovie, PlacementsFollowTheTimeline) {
  Movie m(40, 20, 12);
  m.Add(RectShape(1, QRect(0, 0, 200, 200), QColor::fromRgba(kRed)));    // 10 x 10 pixels
  m.Add(RectShape(2, QRect(0, 0, 200, 200), QColor::fromRgba(kGreen)));
  m.Add(RectShape(3, QRect(0, 0, 200, 200), QColor::fromRgba(kBlue)));
  m.Frame({Place2(1, 1, 0, 0), Place2(2, 2, 100, 0)});  // green over red's right half
  m.Frame({Move2(1, 400, 0)});                          // red to x 20..30
  m.Frame({Remove2(2)});
  m.Frame({Place1(3, 3, 0, 200)});                      // blue below
  m.Frame({Remove1(3, 3), Place3(3, 2, 0, 200)});       // green in its place
  m.Frame({Remove2(1), PlaceTinted(1, 1, 0.5, QColor(0, 100, 0))});  // red, halved, plus green
  auto movie = Load(m.Fws());
  ASSERT_TRUE(movie);
  QImage img = Render(*movie, QSize(40, 20));
  EXPECT_TRUE(PixelIs(img, 2, 5, kRed));
  EXPECT_TRUE(PixelIs(img, 8, 5, kGreen));
  movie->Step(false);
  img = Render(*movie, QSize(40, 20));
  EXPECT_TRUE(PixelIs(img, 2, 5, 0));
  EXPECT_TRUE(PixelIs(img, 8, 5, kGreen));
  EXPECT_TRUE(PixelIs(img, 25, 5, kRed));
  movie->Step(false);
  img = Render(*movie, QSize(40, 20));
  EXPECT_TRUE(PixelIs(img, 8, 5, 0));
  movie->Step(false);
  img = Render(*movie, QSize(40, 20));
  EXPECT_TRUE(PixelIs(img, 5, 15, kBlue));
  EXPECT_TRUE(PixelIs(img, 25, 5, kRed));
  EXPECT_EQ(movie->CurrentFrame(), 3);
  movie->Step(false);
  img = Render(*movie, QSize(40, 20));
  EXPECT_TRUE(PixelIs(img, 5, 15, kGreen));
  movie->Step(false);
  img = Render(*movie, QSize(40, 20));
  EXPECT_TRUE(PixelIs(img, 5, 5, qRgb(0xE0 / 2, 0x20 / 2 + 100, 0x20 / 2), 2));
  EXPECT_TRUE(PixelIs(img, 25, 5, 0));
}

TEST(SwfMovie, StopsAtTheLastFrameOrStartsOver) {
  Movie m = Filled(10, 10, kRed);
  m.Frame({});
  m.Frame({});
  auto movie = Load(m.Fws());
  ASSERT_TRUE(movie);
  movie->Step(false);
  movie->Step(false);
  EXPECT_EQ(movie->CurrentFrame(), 2);
  EXPECT_TRUE(movie->Playing());
  movie->Step(false);
  EXPECT_EQ(movie->CurrentFrame(), 2);
  EXPECT_FALSE(movie->Playing());
  movie->Step(true);  // stopped stays stopped
  EXPECT_FALSE(movie->Playing());

  auto looping = Load(m.Fws());
  for (int i = 0; i < 3; ++i) looping->Step(true);
  EXPECT_EQ(looping->CurrentFrame(), 0);
  EXPECT_TRUE(looping->Playing());
  EXPECT_TRUE(PixelIs(Render(*looping, QSize(10, 10)), 5, 5, kRed));
}

TEST(SwfMovie, RunsStopPlayAndGoToFrame) {
  struct Case {
    const char* name;
    std::vector<QByteArray> frame1;  // actions of frame 1 of four
    std::vector<int> frames;         // the frame after each of six steps
    bool playing;
  } cases[] = {
      {"stop", {DoAction({kStop})}, {1, 1, 1, 1, 1, 1}, false},
      {"stop then play", {DoAction({kStop, kPlay})}, {1, 2, 3, 3, 3, 3}, false},
      {"go to and stop", {DoGoto(3, false)}, {3, 3, 3, 3, 3, 3}, false},
      {"go to and play", {DoGoto(0, true)}, {0, 0, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    Movie m = Filled(10, 10, kRed);
    m.Frame(c.frame1);
    m.Frame({});
    m.Frame({});
    auto movie = Load(m.Cws());
    ASSERT_TRUE(movie);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
      movie->Step(false);
      seen.push_back(movie->CurrentFrame());
    }
    EXPECT_EQ(seen, c.frames) << c.name;
    EXPECT_EQ(movie->Playing(), c.playing) << c.name;
  }
}

TEST(SwfMovie, SpritesPlayTheirOwnTimeline) {
  Movie m(20, 10, 12);
  m.Add(RectShape(1, QRect(0, 0, 200, 200), QColor::fromRgba(kRed)));
  // Two frames: the rectangle left, then right; it loops by itself.
  m.Add(Sprite(2, 2, {Place2(1, 1, 0, 0), ShowFrame(), Move2(1, 200, 0), ShowFrame()}));
  m.Frame({Place2(1, 2, 0, 0), DoAction({kStop})});
  auto movie = Load(m.Fws());
  ASSERT_TRUE(movie);
  EXPECT_FALSE(movie->Playing());  // the main timeline stops at once
  std::vector<bool> left;
  for (int i = 0; i < 4; ++i) {
    const QImage img = Render(*movie, QSize(20, 10));
    EXPECT_NE(Near(img.pixel(5, 5), kRed), Near(img.pixel(15, 5), kRed)) << i;
    left.push_back(Near(img.pixel(5, 5), kRed));
    movie->Step(false);
  }
  EXPECT_EQ(left, (std::vector<bool>{true, false, true, false}));
}

TEST(SwfMovie, StreamSoundComesBlockByBlock) {
  Movie m(10, 10, 10);
  m.Add(StreamHeadPcm(3, true, 4410));
  for (int f = 0; f < 4; ++f) m.Frame({StreamBlock(Ramp(f * 100, 100))});
  auto movie = Load(m.Fws());
  ASSERT_TRUE(movie);
  EXPECT_TRUE(movie->HasStreamSound());
  const std::vector<std::int16_t> all = movie->StreamSound(0, 1000);
  ASSERT_EQ(all.size(), 800u);
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(all[2 * i], i) << i;
    ASSERT_EQ(all[2 * i + 1], -i) << i;
  }
  const std::vector<std::int16_t> tail = movie->StreamSound(2, 150);
  ASSERT_EQ(tail.size(), 300u);
  EXPECT_EQ(tail[0], 200);

  // MP3: each frame's share of the tone, decoded.
  auto mp3 = Load(Mp3Movie(6).Cws());
  ASSERT_TRUE(mp3);
  const std::vector<std::int16_t> tone = mp3->StreamSound(0, 44100 * 10);
  EXPECT_GT(tone.size() / 2, 6u * 3675u - 1152u);
  EXPECT_LT(tone.size() / 2, 6u * 3675u + 3 * 1152u);
  // A 440 Hz tone: about 880 sign changes a second on the left.
  int changes = 0;
  for (std::size_t i = 2; i < tone.size(); i += 2) changes += (tone[i] >= 0) != (tone[i - 2] >= 0);
  const double seconds = tone.size() / 2 / 44100.0;
  EXPECT_NEAR(changes / seconds, 880, 40);
  EXPECT_GT(*std::max_element(tone.begin(), tone.end()), 1000);
}

TEST(SwfMovie, DamagedMoviesPlayWhatTheyCanAndNeverCrash) {
  // A movie with a bit of everything.
  Movie full(64, 48, 24);
  full.Add(Background(Qt::yellow));
  full.Add(Lossless2(5, Quadrants()));
  full.Add(Jpeg2(6, Quadrants()));
  full.Add(BitmapShape(1, 5, 16, 16));
  full.Add(BitmapShape(7, 6, 16, 16, false));
  full.Add(GradientShape(2, QRect(0, 0, 640, 480), Qt::red, Qt::blue));
  full.Add(RectShape(3, QRect(0, 0, 300, 300), Qt::green));
  full.Add(Sprite(4, 2, {Place2(1, 3, 0, 0), ShowFrame(), Move2(1, 100, 100), ShowFrame()}));
  full.Add(DefineSoundPcm(8, 3, true, Ramp(0, 200)));
  full.Add(StreamHeadPcm(3, true, 1837));
  full.Frame({Place2(1, 2, 0, 0), Place2(2, 1, 100, 100), Place2(3, 4, 20, 20), StartSound(8),
              StreamBlock(Ramp(0, 50))});
  full.Frame({Move2(2, 200, 200), Place1(4, 7, 0, 0), StreamBlock(Ramp(50, 50))});
  full.Frame({Remove2(1), DoGoto(1, true)});

  std::vector<std::pair<std::string, QByteArray>> cases;
  for (const bool compressed : {false, true}) {
    const QByteArray whole = compressed ? full.Cws() : full.Fws();
    const std::string kind = compressed ? "cws" : "fws";
    cases.emplace_back(kind + " whole", whole);
    for (qsizetype n = 0; n < whole.size(); n += 5) cases.emplace_back(kind + " cut", whole.left(n));
    if (!compressed) {
      std::mt19937 rng(11);
      for (int i = 0; i < 150; ++i) {
        QByteArray bad = whole;
        for (int k = 0; k < 1 + static_cast<int>(rng() % 8); ++k)
          bad[static_cast<qsizetype>(rng() % whole.size())] = static_cast<char>(rng());
        cases.emplace_back(kind + " flipped", bad);
      }
    }
    for (const std::uint32_t length : {0u, 9u, 40u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      QByteArray lying = whole;
      lying.replace(4, 4, U32(length));
      cases.emplace_back(kind + " length " + std::to_string(length), lying);
    }
  }
  // Flipped bytes inside the compressed body.
  {
    const QByteArray body = full.Body();
    std::mt19937 rng(3);
    for (int i = 0; i < 150; ++i) {
      QByteArray bad = body;
      for (int k = 0; k < 1 + static_cast<int>(rng() % 6); ++k)
        bad[static_cast<qsizetype>(rng() % body.size())] = static_cast<char>(rng());
      cases.emplace_back("cws flipped body",
                         QByteArray("CWS\x06", 4) + U32(static_cast<std::uint32_t>(8 + bad.size())) + qCompress(bad).mid(4));
    }
  }
  // Tag lengths that run past the body, and counts far beyond it.
  {
    Movie m(20, 20, 12);
    m.Add(QByteArray("\xFF\x08\xFF\xFF\xFF\x7F", 6) + QByteArray(10, 'x'));  // a DefineShape3 "2 GB" long
    cases.emplace_back("tag past the body", m.Fws());
    Movie s(20, 20, 12);
    s.Add(Tag(32, U16(1) + Rect(0, 100, 0, 100) + QByteArray("\xFF\xFF\xFF", 3)));  // 65535 fill styles
    s.Add(Tag(36, U16(2) + QByteArray(1, '\x05') + U16(60000) + U16(60000) + QByteArray(20, '\x78')));
    s.Frame({Place2(1, 1, 0, 0), Place2(2, 2, 0, 0)});
    cases.emplace_back("counts and sizes past the body", s.Fws());
  }
  // Sprites that place themselves, and jumps that chase each other.
  {
    Movie m(20, 20, 12);
    m.Add(RectShape(1, QRect(0, 0, 100, 100), Qt::red));
    m.Add(Sprite(2, 1, {Place2(1, 2, 10, 10), Place2(2, 2, 20, 20), Place2(3, 1, 0, 0), ShowFrame()}));
    m.Frame({Place2(1, 2, 0, 0), DoGoto(1, true)});
    m.Frame({DoGoto(0, true)});
    cases.emplace_back("self-placing sprite, endless jumps", m.Cws());
  }
  // A small file that inflates far beyond the cap.
  {
    const QByteArray zeros(70 << 20, '\0');
    QByteArray body = Rect(0, 200, 0, 200) + U16(12 * 256) + U16(1) + QByteArray("\x3F\x03", 2) + U32(70 << 20);
    body += zeros.left(zeros.size() - body.size());
    cases.emplace_back("inflates past the cap",
                       QByteArray("CWS\x0A", 4) + U32(0xFFFFFFFFu) + qCompress(body, 1).mid(4));
  }

  int loaded = 0;
  for (const auto& [name, bytes] : cases) {
    auto movie = Load(bytes);
    if (!movie) continue;
    ++loaded;
    EXPECT_GE(movie->LoadedFrames(), 1) << name;
    for (int i = 0; i < 8; ++i) {
      movie->Step(i % 2 == 0);
      if (i % 3 == 0) Render(*movie, QSize(64, 48));
    }
    movie->StreamSound(0, 4410);
  }
  EXPECT_GT(loaded, 50);  // most damage still leaves a movie to play
}

// ---- the control -------------------------------------------------------------

TEST(FlashPlayer, PlaysAMovieReadAtOnceAndStopsAtItsLastFrame) {
  qvtest::TempDir dir;
  Movie m = Filled(20, 10, kRed, 60);
  for (int i = 0; i < 5; ++i) m.Frame({});
  const std::string path = WriteMovie(dir, "temp.swf", m.Cws());

  FlashPlayer player;
  EXPECT_TRUE(player.Loop());
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(player.TotalFrames(), 0);
  player.setProperty("Movie", QString::fromStdString(path));  // as a container sets it by name
  player.SetLoop(false);
  std::remove(path.c_str());  // taken in whole: the file may go at once
  EXPECT_EQ(player.Movie(), QString::fromStdString(path));
  EXPECT_TRUE(player.Playing());
  EXPECT_EQ(player.TotalFrames(), 6);
  EXPECT_EQ(player.property("TotalFrames").toInt(), 6);
  EXPECT_EQ(player.CurrentFrame(), 0);
  ASSERT_TRUE(qvtest::PumpUntil([&] { return !player.Playing(); }, 10000));
  EXPECT_EQ(player.CurrentFrame(), 5);
  EXPECT_EQ(player.TotalFrames(), 6);
  qvtest::Pump(50);
  EXPECT_EQ(player.CurrentFrame(), 5);
}

TEST(FlashPlayer, LoopStartsOverAfterTheLastFrame) {
  qvtest::TempDir dir;
  Movie m = Filled(20, 10, kRed, 60);
  for (int i = 0; i < 3; ++i) m.Frame({});
  FlashPlayer player;
  player.SetMovie(QString::fromStdString(WriteMovie(dir, "m.swf", m.Fws())));
  int highest = 0;
  bool wrapped = false;
  ASSERT_TRUE(qvtest::PumpUntil([&] {
    const int f = player.CurrentFrame();
    wrapped = wrapped || (highest == 3 && f < 3);
    highest = std::max(highest, f);
    return wrapped;
  }, 10000));
  EXPECT_TRUE(player.Playing());
}

TEST(FlashPlayer, APathThatNamesNoMovieStopsWhatPlays) {
  qvtest::TempDir dir;
  const std::string good = WriteMovie(dir, "good.swf", Mp3Movie(60).Cws());
  const std::string damaged = WriteMovie(dir, "bad.swf", QByteArray("CWS\x05\x10\x00\x00\x00", 8) + "garbage");
  for (const std::string& path : {dir.path(), dir.path() + "/", dir.file("missing.swf"), damaged, std::string()}) {
    FlashPlayer player;
    player.SetMovie(QString::fromStdString(good));
    ASSERT_TRUE(qvtest::PumpUntil([&] { return player.SoundFramesPlayed() > 0; }, 10000)) << path;
    player.SetMovie(QString::fromStdString(path));
    EXPECT_FALSE(player.Playing()) << path;
    EXPECT_EQ(player.TotalFrames(), 0) << path;
    EXPECT_EQ(player.CurrentFrame(), 0) << path;
    EXPECT_EQ(player.SoundFramesPlayed(), -1) << path;
  }
}

TEST(FlashPlayer, FramesFollowTheStreamSoundPlayedByTheEngine) {
  qvtest::TempDir dir;
  FlashPlayer player;
  player.SetLoop(false);
  player.SetMovie(QString::fromStdString(WriteMovie(dir, "tone.swf", Mp3Movie(6).Cws())));
  // A frame is shown once the engine has played the sound up to it (12
  // frames a second), never before.
  qint64 mostPlayed = 0;
  bool ahead = false;
  ASSERT_TRUE(qvtest::PumpUntil([&] {
    const int frame = player.CurrentFrame();
    const qint64 played = player.SoundFramesPlayed();
    if (played >= 0) {
      ahead = ahead || frame > played * 12 / 44100;
      mostPlayed = std::max(mostPlayed, played);
    }
    return !player.Playing();
  }, 10000));
  EXPECT_FALSE(ahead);
  EXPECT_GE(mostPlayed, 4 * 3675);
  EXPECT_EQ(player.CurrentFrame(), 5);
  EXPECT_EQ(player.SoundFramesPlayed(), -1);  // the sound stopped with the movie
}

TEST(FlashPlayer, AStreamSoundPicksUpAgainAfterAGap) {
  qvtest::TempDir dir;
  Movie m(10, 10, 12);
  m.Add(StreamHeadPcm(3, true, 3675));
  for (int f = 0; f < 10; ++f) {
    if (f >= 3 && f < 7) m.Frame({});  // no sound in frames 3 to 6
    else m.Frame({StreamBlock(Ramp(f * 3675, 3675))});
  }
  FlashPlayer player;
  player.SetLoop(false);
  player.SetMovie(QString::fromStdString(WriteMovie(dir, "gap.swf", m.Fws())));
  bool silentInGap = false, soundAfter = false;
  ASSERT_TRUE(qvtest::PumpUntil([&] {
    const int frame = player.CurrentFrame();
    const qint64 played = player.SoundFramesPlayed();
    silentInGap = silentInGap || (frame >= 4 && frame <= 6 && played < 0);
    soundAfter = soundAfter || (frame >= 7 && played >= 0);
    return !player.Playing();
  }, 10000));
  EXPECT_TRUE(silentInGap);
  EXPECT_TRUE(soundAfter);
  EXPECT_EQ(player.CurrentFrame(), 9);
}

TEST(FlashPlayer, KeepsOnlyALittleOfALongSoundDecoded) {
  qvtest::TempDir dir;
  FlashPlayer player;
  player.SetMovie(QString::fromStdString(WriteMovie(dir, "long.swf", Mp3Movie(12 * 120).Cws())));
  ASSERT_TRUE(qvtest::PumpUntil([&] { return player.SoundFramesPlayed() > 44100 / 4; }, 10000));
  qvtest::Pump(200);
  EXPECT_LT(qv::media::FramesHeld(), 44100u * 4);  // two minutes of sound, a few seconds held
  player.SetMovie({});
  EXPECT_LT(qv::media::FramesHeld(), 44100u);
}

TEST(FlashPlayer, EventSoundsPlayInTheEngineUntilStopped) {
  qvtest::TempDir dir;
  Movie m(20, 10, 30);
  m.Add(DefineSoundPcm(4, 3, true, Ramp(0, 22050)));  // half a second
  m.Frame({StartSound(4, 3)});                        // played three times
  for (int i = 0; i < 5; ++i) m.Frame({});
  m.Frame({StartSound(4, 1, true)});                  // and stopped
  const std::uint64_t before = qv::media::FramesHeld();
  FlashPlayer player;
  player.SetLoop(false);
  player.SetMovie(QString::fromStdString(WriteMovie(dir, "s.swf", m.Fws())));
  EXPECT_GE(qv::media::FramesHeld(), before + 3 * 22050);
  ASSERT_TRUE(qvtest::PumpUntil([&] { return !player.Playing(); }, 10000));
  EXPECT_LT(qv::media::FramesHeld(), before + 22050);
}

TEST(FlashPlayer, DrawsTheMovieOverItsContainer) {
  qvtest::TempDir dir;
  QWidget box;
  box.resize(200, 200);
  box.setAutoFillBackground(true);
  QPalette pal = box.palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(kBlue));
  box.setPalette(pal);
  FlashPlayer player(&box);
  player.setGeometry(0, 0, 200, 200);
  player.SetMovie(QString::fromStdString(WriteMovie(dir, "m.swf", Filled(100, 50, kRed).Fws())));
  box.show();
  const QImage shot = box.grab().toImage();
  EXPECT_TRUE(PixelIs(shot, 100, 100, kRed));
  EXPECT_TRUE(PixelIs(shot, 100, 20, kBlue));  // around the movie: the container
  EXPECT_TRUE(player.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(player.focusPolicy(), Qt::NoFocus);
}
