#pragma once
// The animated picture control: shows an animated GIF at its natural size in
// the top-left corner of the control. It takes no mouse action of its own:
// mouse events pass through to whatever lies under it.
#include <QBuffer>
#include <QByteArray>
#include <QLabel>
#include <QMovie>
#include <memory>

#include "qv/export.h"

namespace qv {

class QV_EXPORT AniGif : public QLabel {
  Q_OBJECT

 public:
  explicit AniGif(QWidget* parent = nullptr);
  ~AniGif() override;

  // Loads a GIF and shows its first frame, not playing. On bad data returns
  // false and the control shows nothing.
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
  void ShowCurrent();
  void Restart();

  QByteArray data_;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QMovie> movie_;
  int frameCount_ = 0;
  bool playing_ = false;
};

}  // namespace qv
