// The movie file: signature and header, the body (inflated when
// compressed), and the tags of the main timeline and its sprites. Tags the
// player does not use are skipped by their length; no tag is read past its
// end, and a tag whose length runs past the body is cut at the body's end.
#include <zlib.h>

#include <algorithm>
#include <climits>

#include "swf_movie.h"
#include "swf_records.h"
#include "swf_reader.h"

namespace qv::swf {

double MovieData::FramesPerSecond() const {
  if (rate88 == 0) return 12.0;  // no rate given
  return std::clamp(rate88 / 256.0, 1.0 / 256.0, 120.0);
}

bool Inflate(const std::uint8_t* in, std::size_t inSize, std::size_t maxOut, QByteArray* out) {
  out->clear();
  if (!in || inSize == 0 || maxOut == 0) return false;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(std::min<std::size_t>(inSize, UINT_MAX));
  constexpr std::size_t kStep = std::size_t{1} << 18;
  std::size_t produced = 0;
  try {
    while (produced < maxOut) {
      const std::size_t room = std::min(kStep, maxOut - produced);
      out->resize(static_cast<qsizetype>(produced + room));
      zs.next_out = reinterpret_cast<Bytef*>(out->data() + produced);
      zs.avail_out = static_cast<uInt>(room);
      const uInt inBefore = zs.avail_in;
      const int rc = inflate(&zs, Z_NO_FLUSH);
      const std::size_t got = room - zs.avail_out;
      produced += got;
      if (rc == Z_STREAM_END) break;
      if (rc != Z_OK) break;  // damaged, or the input ended early
      if (got == 0 && zs.avail_in == inBefore) break;
    }
  } catch (const std::bad_alloc&) {
  }
  inflateEnd(&zs);
  out->resize(static_cast<qsizetype>(produced));
  return produced > 0;
}

namespace {

constexpr int kSoundRates[4] = {5512, 11025, 22050, 44100};

SoundFormat ReadSoundFormat(int b) {
  SoundFormat f;
  f.codec = b >> 4;
  f.rate = kSoundRates[(b >> 2) & 3];
  f.is16 = ((b >> 1) & 1) != 0;
  f.stereo = (b & 1) != 0;
  return f;
}

class Parser {
 public:
  explicit Parser(MovieData& m) : m_(m) {}

  void Main(Reader& r) {
    const int limit = m_.declaredFrames > 0 ? m_.declaredFrames : kMaxFrames;
    Tags(r, &m_.main, limit, false);
    if (m_.main.frames.empty()) m_.main.frames.emplace_back();
    if (m_.hasStream) {
      m_.streamBlocks.resize(m_.main.frames.size());
      m_.streamSeek.resize(m_.main.frames.size(), 0);
    }
  }

 private:
  std::size_t Offset(const std::uint8_t* p) const {
    return static_cast<std::size_t>(p - reinterpret_cast<const std::uint8_t*>(m_.body.constData()));
  }

  Span Rest(Reader& t) {
    const std::size_t n = t.remaining();
    const std::uint8_t* p = t.Bytes(n);
    return Span{Offset(p), n};
  }

  void Tags(Reader& r, Timeline* tl, int frameLimit, bool sprite) {
    Frame frame;
    bool pending = false;
    while (r.remaining() >= 2 && tags_ < kMaxTags) {
      ++tags_;
      const std::uint16_t head = r.U16();
      const int code = head >> 6;
      std::size_t len = head & 0x3F;
      if (len == 0x3F) {
        len = r.U32();
        if (!r.ok()) break;
      }
      len = std::min(len, r.remaining());
      const std::uint8_t* p = r.Bytes(len);
      if (!p) break;
      Reader t(p, len);
      if (code == 0) break;  // End
      switch (code) {
        case 1:  // ShowFrame
          if (++frames_ > kMaxAllFrames) return;
          tl->frames.push_back(std::move(frame));
          frame = Frame{};
          pending = false;
          if (static_cast<int>(tl->frames.size()) >= frameLimit) return;
          break;
        case 4:
        case 26:
        case 70:
          pending |= PlaceObject(code, t, &frame);
          break;
        case 5:
        case 28:
          pending |= RemoveObject(code, t, &frame);
          break;
        case 12:
          pending |= DoAction(t, &frame);
          break;
        case 15:
          pending |= StartSound(t, &frame);
          break;
        case 18:
        case 45:
          if (!sprite) StreamHead(t);
          break;
        case 19:
          if (!sprite) StreamBlock(t, static_cast<int>(tl->frames.size()));
          break;
        default:
          if (!sprite) Definition(code, t);
          break;
      }
    }
    // Controls after the last shown frame count only in a movie with none.
    if (pending && tl->frames.empty()) tl->frames.push_back(std::move(frame));
  }

  bool PlaceObject(int code, Reader& t, Frame* frame) {
    if (controls_ >= kMaxControls) return false;
    Control c;
    Place& p = c.place;
    if (code == 4) {
      p.hasCharacter = true;
      p.character = t.U16();
      p.depth = t.U16();
      p.hasMatrix = true;
      p.matrix = ReadMatrix(t);
      if (t.ok() && t.remaining() > 0) {
        p.hasColor = true;
        p.color = ReadColorTransform(t, false);
      }
    } else {
      const int flags = t.U8();
      const int flags3 = code == 70 ? t.U8() : 0;
      p.depth = t.U16();
      p.move = (flags & 0x01) != 0;
      p.hasCharacter = (flags & 0x02) != 0;
      const bool hasImage = (flags3 & 0x10) != 0;
      const bool hasClassName = (flags3 & 0x08) != 0;
      if (hasClassName || (hasImage && p.hasCharacter)) t.String();
      if (p.hasCharacter) p.character = t.U16();
      if (flags & 0x04) {
        p.hasMatrix = true;
        p.matrix = ReadMatrix(t);
      }
      if (flags & 0x08) {
        p.hasColor = true;
        p.color = ReadColorTransform(t, true);
      }
      if (flags & 0x10) t.U16();     // morph ratio
      if (flags & 0x20) t.String();  // instance name
      if (flags & 0x40) {
        p.hasClip = true;
        p.clipDepth = t.U16();
      }
    }
    if (!t.ok()) return false;
    frame->controls.push_back(c);
    ++controls_;
    return true;
  }

  bool RemoveObject(int code, Reader& t, Frame* frame) {
    if (controls_ >= kMaxControls) return false;
    Control c;
    c.remove = true;
    if (code == 5) t.U16();
    c.place.depth = t.U16();
    if (!t.ok()) return false;
    frame->controls.push_back(c);
    ++controls_;
    return true;
  }

  bool DoAction(Reader& t, Frame* frame) {
    bool any = false;
    while (t.remaining() > 0 && actions_ < kMaxActions) {
      const int code = t.U8();
      if (code == 0) break;
      std::size_t len = 0;
      if (code & 0x80) len = t.U16();
      if (!t.ok()) break;
      len = std::min(len, t.remaining());
      Reader a(t.Bytes(len), len);
      Action act;
      if (code == 0x06) {
        act.kind = Action::Kind::Play;
      } else if (code == 0x07) {
        act.kind = Action::Kind::Stop;
      } else if (code == 0x81) {
        act.kind = Action::Kind::GotoFrame;
        act.frame = a.U16();
        if (!a.ok()) continue;
      } else {
        continue;  // other actions are not ours to run
      }
      frame->actions.push_back(act);
      ++actions_;
      any = true;
    }
    return any;
  }

  bool StartSound(Reader& t, Frame* frame) {
    SoundStart s;
    s.sound = t.U16();
    const int flags = t.U8();
    if (!t.ok()) return false;
    s.stop = (flags & 0x20) != 0;
    s.noMultiple = (flags & 0x10) != 0;
    if (flags & 0x01) t.U32();  // in point
    if (flags & 0x02) t.U32();  // out point
    if (flags & 0x04) s.loops = std::clamp<int>(t.U16(), 1, 100);
    if (frame->sounds.size() >= 64) return false;
    frame->sounds.push_back(s);
    return true;
  }

  void StreamHead(Reader& t) {
    if (m_.hasStream) return;
    t.U8();  // the playback format advised
    const SoundFormat f = ReadSoundFormat(t.U8());
    const int perFrame = t.U16();
    if (f.codec == 2) t.S16();  // latency: each block carries its own seek
    if (!t.ok()) return;
    m_.hasStream = true;
    m_.stream = f;
    m_.streamSamplesPerFrame = perFrame;
  }

  void StreamBlock(Reader& t, int frame) {
    if (!m_.hasStream || frame >= kMaxFrames) return;
    int seek = 0;
    if (m_.stream.codec == 2) {
      t.U16();  // samples in the block
      seek = t.S16();
      if (!t.ok()) return;
    }
    const Span data = Rest(t);
    if (data.size == 0) return;
    const std::size_t at = static_cast<std::size_t>(frame);
    if (m_.streamBlocks.size() <= at) {
      m_.streamBlocks.resize(at + 1);
      m_.streamSeek.resize(at + 1, 0);
    }
    if (m_.streamBlocks[at].size != 0) return;  // one block per frame
    m_.streamBlocks[at] = data;
    m_.streamSeek[at] = seek;
  }

  bool Define(std::uint16_t id, Character::Kind kind, std::size_t index) {
    return m_.characters.emplace(id, Character{kind, index}).second;
  }

  void Definition(int code, Reader& t) {
    switch (code) {
      case 9:  // SetBackgroundColor
        if (t.remaining() >= 3) m_.background = ReadRgb(t);
        return;
      case 2:
      case 22:
      case 32:
      case 83: {
        const std::uint16_t id = t.U16();
        if (!t.ok() || m_.Find(id)) return;
        const int version = code == 2 ? 1 : code == 22 ? 2 : code == 32 ? 3 : 4;
        Shape shape;
        ParseShape(t, version, &shape, &pathBudget_);
        if (Define(id, Character::Kind::Shape, m_.shapes.size())) m_.shapes.push_back(std::move(shape));
        return;
      }
      case 8:  // JPEGTables
        if (m_.jpegTables.size == 0) m_.jpegTables = Rest(t);
        return;
      case 6:
      case 21:
      case 35: {
        const std::uint16_t id = t.U16();
        if (!t.ok() || m_.Find(id)) return;
        Bitmap b;
        b.kind = Bitmap::Kind::Jpeg;
        b.usesTables = code == 6;
        if (code == 35) {
          const std::size_t alphaAt = t.U32();
          if (!t.ok()) return;
          const std::size_t n = std::min(alphaAt, t.remaining());
          b.data = Span{Offset(t.Bytes(n)), n};
          b.alpha = Rest(t);
        } else {
          b.data = Rest(t);
        }
        if (Define(id, Character::Kind::Bitmap, m_.bitmaps.size())) m_.bitmaps.push_back(b);
        return;
      }
      case 20:
      case 36: {
        const std::uint16_t id = t.U16();
        Bitmap b;
        b.kind = Bitmap::Kind::Lossless;
        b.hasAlpha = code == 36;
        b.format = t.U8();
        b.width = t.U16();
        b.height = t.U16();
        if (b.format == 3) b.tableSize = t.U8() + 1;
        if (!t.ok() || m_.Find(id)) return;
        b.data = Rest(t);
        if (Define(id, Character::Kind::Bitmap, m_.bitmaps.size())) m_.bitmaps.push_back(b);
        return;
      }
      case 39: {  // DefineSprite
        const std::uint16_t id = t.U16();
        const int frames = t.U16();
        if (!t.ok() || m_.Find(id)) return;
        Timeline tl;
        Tags(t, &tl, frames > 0 ? frames : kMaxFrames, true);
        if (tl.frames.empty()) tl.frames.emplace_back();
        if (Define(id, Character::Kind::Sprite, m_.sprites.size())) m_.sprites.push_back(std::move(tl));
        return;
      }
      case 14: {  // DefineSound
        const std::uint16_t id = t.U16();
        Sound s;
        s.format = ReadSoundFormat(t.U8());
        t.U32();  // sample count
        if (s.format.codec == 2) s.seek = t.S16();
        if (!t.ok() || m_.Find(id)) return;
        s.data = Rest(t);
        if (Define(id, Character::Kind::Sound, m_.sounds.size())) m_.sounds.push_back(s);
        return;
      }
      default:
        return;  // skipped by its length
    }
  }

  MovieData& m_;
  std::size_t controls_ = 0;
  std::size_t actions_ = 0;
  std::size_t tags_ = 0;
  std::size_t frames_ = 0;
  std::size_t pathBudget_ = kMaxPathElements;
};

}  // namespace

std::shared_ptr<const MovieData> ParseMovie(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 8) return nullptr;
  const bool fws = data[0] == 'F' && data[1] == 'W' && data[2] == 'S';
  const bool cws = data[0] == 'C' && data[1] == 'W' && data[2] == 'S';
  if (!fws && !cws) return nullptr;
  auto m = std::make_shared<MovieData>();
  m->version = data[3];
  m->compressed = cws;
  m->declaredLength = static_cast<std::uint32_t>(data[4]) | (static_cast<std::uint32_t>(data[5]) << 8) |
                      (static_cast<std::uint32_t>(data[6]) << 16) |
                      (static_cast<std::uint32_t>(data[7]) << 24);
  if (m->declaredLength <= 8) return nullptr;
  // The header's length bounds the body: never more, and never past our cap.
  const std::size_t want = std::min<std::size_t>(m->declaredLength - 8, kMaxBodyBytes);
  try {
    if (cws) {
      if (!Inflate(data + 8, size - 8, want, &m->body)) return nullptr;
    } else {
      const std::size_t n = std::min(want, size - 8);
      m->body = QByteArray(reinterpret_cast<const char*>(data + 8), static_cast<qsizetype>(n));
    }
    Reader r(reinterpret_cast<const std::uint8_t*>(m->body.constData()),
             static_cast<std::size_t>(m->body.size()));
    m->frame = ReadRect(r);
    m->rate88 = r.U16();
    m->declaredFrames = r.U16();
    if (!r.ok() || !(m->frame.width() > 0) || !(m->frame.height() > 0)) return nullptr;
    Parser(*m).Main(r);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return m;
}

}  // namespace qv::swf
