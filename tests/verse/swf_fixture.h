#pragma once
// Writes small movies for the tests: header, tags, shapes, bitmaps,
// placements, actions, sprites and sounds, uncompressed or compressed.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace swftest {

// Bit fields, most significant bit first.
class Bits {
 public:
  void UB(std::uint32_t v, int n);
  void SB(std::int32_t v, int n);
  void Align();
  QByteArray bytes();

 private:
  QByteArray out_;
  int used_ = 0;  // bits used in the last byte
};

// Bits an SB field needs for these values.
int SignedBits(std::initializer_list<std::int32_t> values);

QByteArray U16(int v);
QByteArray U32(std::uint32_t v);
QByteArray Rect(int x0, int x1, int y0, int y1);  // twips
QByteArray Matrix(double sx, double sy, int tx, int ty);
QByteArray Tag(int code, const QByteArray& body, bool longForm = false);

QByteArray ShowFrame();
QByteArray End();
QByteArray Background(QColor c);
// A rectangle (twips) filled with one colour: DefineShape3.
QByteArray RectShape(int id, QRect twips, QColor fill);
// A rectangle filled with `fill` and outlined `lineWidth` twips wide, as
// DefineShape `version` (1 to 4) writes it.
QByteArray OutlinedRect(int id, QRect twips, QColor fill, int lineWidth, QColor line, int version);
// A rectangle of a bitmap's size (20 twips to a pixel) filled with it.
QByteArray BitmapShape(int id, int bitmap, int width, int height, bool clipped = true);
// A rectangle with a horizontal two-colour gradient: DefineShape2.
QByteArray GradientShape(int id, QRect twips, QColor from, QColor to);
// A 32-bit lossless bitmap (DefineBitsLossless2) and a JPEG one (DefineBitsJPEG2).
QByteArray Lossless2(int id, const QImage& image);
QByteArray Jpeg2(int id, const QImage& image);
// DefineBitsLossless: 24-bit, or colour-mapped (the image's first 256 colours).
QByteArray Lossless1(int id, const QImage& image, bool colourMapped);
// DefineBitsJPEG3: the colours as JPEG, the alpha plane beside them.
QByteArray Jpeg3(int id, const QImage& image);

QByteArray Place2(int depth, int character, int tx, int ty);   // a new placement
QByteArray Move2(int depth, int tx, int ty);                   // moves what is there
QByteArray Place1(int depth, int character, int tx, int ty);   // PlaceObject
QByteArray Place3(int depth, int character, int tx, int ty);   // PlaceObject3
// A new placement whose colours are scaled by `mul` and have `add` added.
QByteArray PlaceTinted(int depth, int character, double mul, QColor add);
QByteArray Remove1(int character, int depth);                  // RemoveObject
QByteArray Remove2(int depth);
QByteArray Sprite(int id, int frames, const std::vector<QByteArray>& tags);

enum Act { kPlay = 0x06, kStop = 0x07 };
QByteArray DoAction(std::initializer_list<int> simple);
QByteArray DoGoto(int frame, bool thenPlay);

// Stream sound heads and blocks; PCM is 16-bit little-endian.
QByteArray StreamHeadPcm(int rateCode, bool stereo, int samplesPerFrame);
QByteArray StreamHeadMp3(int rateCode, bool stereo, int samplesPerFrame);
QByteArray StreamBlock(const QByteArray& data);
QByteArray Mp3StreamBlock(int samples, int seek, const QByteArray& frames);
QByteArray DefineSoundPcm(int id, int rateCode, bool stereo, const QByteArray& pcm);
// StartSound: `loops` times, or with `stop` the sound is stopped instead.
QByteArray StartSound(int id, int loops = 1, bool stop = false);

// The MPEG audio frames of an MP3 file, each whole.
std::vector<QByteArray> Mp3Frames(const QByteArray& file);

// A movie: its tags after the header, and its frame rectangle.
class Movie {
 public:
  Movie(int widthPx, int heightPx, double fps, int version = 6);
  void Add(const QByteArray& tag);
  void Frame(const std::vector<QByteArray>& tags);  // the tags, then ShowFrame
  int frames() const { return frames_; }
  void SetDeclaredFrames(int n) { declared_ = n; }
  QByteArray Body() const;  // what follows the 8-byte header
  QByteArray Fws() const;
  QByteArray Cws() const;

 private:
  int width_, height_, rate88_, version_;
  int frames_ = 0;
  int declared_ = -1;
  QByteArray tags_;
};

}  // namespace swftest
