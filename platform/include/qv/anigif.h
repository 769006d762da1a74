#pragma once
// The animated picture control: shows an animated GIF at its natural size in
// the top-left corner of the control. It takes no mouse action of its own:
// mouse events pass through to whatever lies under it.
//
// What a picture can make it hold or do is bounded: canvases larger than
// kMaxCanvasWidth x kMaxCanvasHeight are refused; only the first kMaxFrames
// frames play, and no more than fill kMaxLoopPixels of canvas, so one pass
// through the animation decodes a bounded amount. Loading decodes the
// first frame only, which stays kept; every other frame is decoded when it
// is due, so a control that does not play costs one frame.
#include <QByteArray>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QTimer>
#include <memory>
#include <vector>

#include "qv/export.h"

class QBuffer;
class QImageReader;

namespace qv {

class QV_EXPORT AniGif : public QLabel {
  Q_OBJECT

 public:
  // Twice the 800 x 600 panel each way.
  static constexpr int kMaxCanvasWidth = 1600;
  static constexpr int kMaxCanvasHeight = 1200;
  static constexpr int kMaxFrames = 256;
  static constexpr qint64 kMaxLoopPixels = 48'000'000;  // 25 frames of the largest canvas

  explicit AniGif(QWidget* parent = nullptr);
  ~AniGif() override;

  // Loads a GIF and shows its first frame, not playing. On bad data, or a
  // canvas beyond the bound, returns false and the control shows nothing.
  // A later frame that turns out damaged ends the animation before it.
  bool LoadFromData(const QByteArray& data);
  bool LoadFromFile(const QString& path);

  // Starts (or resumes) the animation; it loops without end.
  void Play();
  // Stops on the frame being shown.
  void Stop();
  // Shows frame n (0 = first). Ignored when n is not a frame of the picture.
  void SetFrame(int n);

  int CurrentFrame() const;  // -1 when nothing is loaded
  bool IsPlaying() const { return playing_; }
  int FrameCount() const;  // 0 when nothing is loaded

 private:
  void Clear();
  // Shows frame n, decoding it when it is not kept; a frame that cannot be
  // decoded ends the animation before it.
  bool ShowFrame(int n);
  // Reads the next frame of the reader; a null image when there is none.
  QImage ReadFrame();
  void Advance();
  void ScheduleNext();
  // A reader at the first frame of data_.
  bool RewindReader();

  QByteArray data_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QImageReader> reader_;
  int readerNext_ = 0;             // the frame reader_ reads next
  std::vector<int> delays_;        // ms, one per frame; 0 until it is decoded
  QPixmap first_;                  // the first frame, kept
  int current_ = -1;
  bool playing_ = false;
  QTimer timer_;
};

}  // namespace qv
