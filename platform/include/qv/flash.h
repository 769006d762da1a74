#pragma once
// The movie player control: plays SWF movies, compressed ("CWS") or not
// ("FWS"), in a widget. The movie is scaled to show its whole frame with
// its proportions kept, centred, and drawn over the container (nothing
// is painted outside the movie's own shapes); the control takes no input.
// Frames follow the movie's stream sound, played through the media engine,
// or its frame rate when it has none. A damaged movie plays what it can or
// shows nothing.
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qv/export.h"

class QPainter;

namespace qv {

// A movie file image taken in whole and played frame by frame on demand,
// without a clock or sound: the player control runs on it; tests and the
// fuzz target drive it directly.
class QV_EXPORT SwfMovie {
 public:
  // The movie in `bytes`; null when they hold none.
  static std::unique_ptr<SwfMovie> Load(const QByteArray& bytes);
  ~SwfMovie();
  SwfMovie(const SwfMovie&) = delete;
  SwfMovie& operator=(const SwfMovie&) = delete;

  int Version() const;
  bool Compressed() const;
  QRectF FrameRect() const;  // the movie's frame, in pixels
  double FrameRate() const;  // frames per second
  int TotalFrames() const;   // as the header gives it
  int LoadedFrames() const;  // frames the movie holds
  int CurrentFrame() const;  // 0-based
  bool Playing() const;      // false once stopped by an action or at its end
  bool HasStreamSound() const;

  // Goes one frame on, as the player's clock does. At the last frame the
  // movie starts over with `loop`, and stops without it.
  void Step(bool loop);
  // Draws the current frame into `box`.
  void Render(QPainter& painter, const QRectF& box);
  // The stream sound from `frame` on as the engine plays it (interleaved
  // 16-bit stereo at 44.1 kHz), at most `maxFrames` frames of it.
  std::vector<std::int16_t> StreamSound(int frame, std::size_t maxFrames) const;

 private:
  struct Impl;
  explicit SwfMovie(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend class FlashPlayer;
};

// The player control. Members by the names its containers use:
//   Movie (set):  a movie file's full path loads that movie, read whole at
//                 once (the file may be deleted right after), and starts
//                 it from its first frame; a path that names no movie
//                 (a folder, a missing or damaged file) leaves the player
//                 without a movie and stops what was playing.
//   Loop:         true (the default): start over after the last frame;
//                 false: stop at the last frame.
//   Playing:      true while the movie plays; false once stopped at its
//                 end, and while there is no movie.
//   CurrentFrame(): the frame shown, 0-based; TotalFrames: the movie's
//                 frame count; both 0 without a movie.
class QV_EXPORT FlashPlayer : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Movie READ Movie WRITE SetMovie)
  Q_PROPERTY(bool Loop READ Loop WRITE SetLoop)
  Q_PROPERTY(bool Playing READ Playing)
  Q_PROPERTY(int TotalFrames READ TotalFrames)

 public:
  explicit FlashPlayer(QWidget* parent = nullptr);
  ~FlashPlayer() override;

  QString Movie() const;
  void SetMovie(const QString& path);
  bool Loop() const;
  void SetLoop(bool loop);
  bool Playing() const;
  Q_INVOKABLE int CurrentFrame() const;
  int TotalFrames() const;

  // Frames of the stream sound the media engine has played in the current
  // stretch of playing; -1 while no stream sound plays (tests).
  qint64 SoundFramesPlayed() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace qv
