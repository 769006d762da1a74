#pragma once
// A movie as parsed: header, characters, timelines and sounds. Immutable
// once parsed, so the sound thread may read it beside the player.
#include <QByteArray>
#include <QColor>
#include <QGradient>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::swf {

// What a movie may make the player hold or do, whatever its fields say.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;  // a movie file as read
constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;  // its body once inflated
constexpr std::size_t kMaxControls = std::size_t{1} << 20;    // placements and removals
constexpr std::size_t kMaxActions = std::size_t{1} << 18;
constexpr std::size_t kMaxPathElements = std::size_t{1} << 20;  // of all shapes
constexpr std::size_t kMaxTags = std::size_t{4} << 20;
constexpr int kMaxFrames = 65535;           // of one timeline
constexpr std::size_t kMaxAllFrames = std::size_t{1} << 19;  // of all timelines
constexpr int kMaxGradientStops = 15;

// Bytes of the body.
struct Span {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// Colour transform: each channel times mul plus add (add in 0..255).
struct ColorTransform {
  float mul[4] = {1, 1, 1, 1};  // r g b a
  float add[4] = {0, 0, 0, 0};
  bool IsIdentity() const;
  bool OnlyAlpha() const;  // only the alpha channel scaled
  // This transform applied first, then `outer`.
  ColorTransform Then(const ColorTransform& outer) const;
  QColor Apply(const QColor& c) const;
  bool operator==(const ColorTransform& o) const;
};

struct FillStyle {
  enum class Kind { None, Solid, Linear, Radial, Bitmap };
  Kind kind = Kind::None;
  QColor color;
  QTransform matrix;  // gradient square or bitmap pixels -> shape twips
  QGradientStops stops;
  QGradient::Spread spread = QGradient::PadSpread;
  double focal = 0;   // radial: focal point as a fraction of the radius
  std::uint16_t bitmap = 0;
  bool clipped = false;
  bool smooth = true;
};

struct LineStyle {
  double width = 20;  // twips
  FillStyle fill;     // usually a solid colour
  Qt::PenCapStyle cap = Qt::RoundCap;
  Qt::PenJoinStyle join = Qt::RoundJoin;
  double miter = 3;
};

// The edges drawn with one set of styles: fills first, then lines.
struct ShapeLayer {
  std::vector<std::pair<FillStyle, QPainterPath>> fills;
  std::vector<std::pair<LineStyle, QPainterPath>> lines;
};

struct Shape {
  QRectF bounds;  // twips
  std::vector<ShapeLayer> layers;
};

struct Bitmap {
  enum class Kind { Jpeg, Lossless };
  Kind kind = Kind::Jpeg;
  Span data;             // JPEG, PNG or GIF image; or the zlib stream
  Span alpha;            // zlib alpha plane of DefineBitsJPEG3
  bool usesTables = false;  // DefineBits: JPEGTables come first
  bool hasAlpha = false;    // DefineBitsLossless2
  int format = 0;           // lossless: 3 colour-mapped, 4 15-bit, 5 32-bit
  int width = 0;
  int height = 0;
  int tableSize = 0;        // colour-mapped: entries
};

// A sound's format, as DefineSound and the stream heads give it.
struct SoundFormat {
  int codec = -1;  // 0 and 3 PCM, 1 ADPCM, 2 MP3, others unsupported
  int rate = 44100;
  bool is16 = true;
  bool stereo = false;
};

struct Sound {
  SoundFormat format;
  Span data;     // MP3 frames, or PCM samples
  int seek = 0;  // MP3: decoded samples to skip at the start
};

struct Place {
  std::uint16_t depth = 0;
  bool move = false;
  bool hasCharacter = false;
  std::uint16_t character = 0;
  bool hasMatrix = false;
  QTransform matrix;
  bool hasColor = false;
  ColorTransform color;
  bool hasClip = false;
  std::uint16_t clipDepth = 0;
};

struct Control {
  bool remove = false;  // RemoveObject: only place.depth counts
  Place place;
};

struct Action {
  enum class Kind { Play, Stop, GotoFrame };
  Kind kind = Kind::Stop;
  int frame = 0;
};

struct SoundStart {
  std::uint16_t sound = 0;
  bool stop = false;        // stops that sound instead
  bool noMultiple = false;  // not started again while it plays
  int loops = 1;
};

struct Frame {
  std::vector<Control> controls;
  std::vector<Action> actions;  // run once the controls are applied
  std::vector<SoundStart> sounds;
};

struct Timeline {
  std::vector<Frame> frames;
};

struct Character {
  enum class Kind { Shape, Bitmap, Sprite, Sound };
  Kind kind = Kind::Shape;
  std::size_t index = 0;  // into the list of its kind
};

struct MovieData {
  QByteArray body;  // from the frame rectangle on, inflated
  int version = 0;
  bool compressed = false;
  std::uint32_t declaredLength = 0;
  QRectF frame;            // twips
  std::uint16_t rate88 = 0;  // 8.8 fixed point
  int declaredFrames = 0;
  QColor background = Qt::white;

  Timeline main;
  std::unordered_map<std::uint16_t, Character> characters;
  std::vector<Shape> shapes;
  std::vector<Bitmap> bitmaps;
  std::vector<Timeline> sprites;
  std::vector<Sound> sounds;
  Span jpegTables;

  // The main timeline's stream sound: one block per frame at most.
  bool hasStream = false;
  SoundFormat stream;
  int streamSamplesPerFrame = 0;
  std::vector<Span> streamBlocks;  // per frame; size 0 where none
  std::vector<int> streamSeek;     // MP3: the block's samples to skip

  double FramesPerSecond() const;
  const std::uint8_t* Bytes(const Span& s) const {
    return reinterpret_cast<const std::uint8_t*>(body.constData()) + s.offset;
  }
  const Character* Find(std::uint16_t id) const {
    auto it = characters.find(id);
    return it == characters.end() ? nullptr : &it->second;
  }
};

// Parses a whole movie file image ("FWS" or "CWS"); null when it holds no
// movie. Never reads outside `size` bytes, never inflates more than the
// header declares or kMaxBodyBytes.
std::shared_ptr<const MovieData> ParseMovie(const std::uint8_t* data, std::size_t size);

// Inflates a zlib stream into at most `maxOut` bytes; false when nothing
// came out. A damaged or truncated stream gives what came before.
bool Inflate(const std::uint8_t* in, std::size_t inSize, std::size_t maxOut, QByteArray* out);

}  // namespace qv::swf
