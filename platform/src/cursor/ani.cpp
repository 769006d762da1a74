// Animated cursor files: a RIFF container of form "ACON" whose frames are
// icon or cursor files.
#include <cstdint>
#include <cstring>

#include "qv/cursor.h"

namespace qv {
namespace {

constexpr std::uint32_t kIconFlag = 1;      // frames are icon or cursor files
constexpr std::uint32_t kSequenceFlag = 2;  // a "seq " chunk orders the frames

struct Span {
  const unsigned char* p;
  std::size_t n;
  bool Is(std::size_t at, const char (&tag)[5]) const { return at <= n && n - at >= 4 && std::memcmp(p + at, tag, 4) == 0; }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(p[at]) | (static_cast<std::uint32_t>(p[at + 1]) << 8) |
           (static_cast<std::uint32_t>(p[at + 2]) << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
  }
};

struct Chunk {
  std::size_t body;  // offset of the chunk's data
  std::size_t size;  // its length, within the parent
};

// Walks the chunks of [begin, end) of `s`, calling `visit(tagOffset, chunk)`
// for each; false when a chunk's size runs past the end.
template <typename Visit>
bool WalkChunks(const Span& s, std::size_t begin, std::size_t end, Visit visit) {
  std::size_t at = begin;
  while (at < end) {
    if (end - at < 8) return false;
    const std::uint32_t size = s.U32(at + 4);
    const std::size_t body = at + 8;
    if (size > end - body) return false;
    if (!visit(at, Chunk{body, size})) return false;
    at = body + size;
    if (size % 2 != 0 && at < end) ++at;  // pad byte; the last chunk may lack it
  }
  return true;
}

int ClampJiffies(std::uint32_t j) {
  if (j == 0) return 1;
  return j > static_cast<std::uint32_t>(kAniMaxJiffies) ? kAniMaxJiffies : static_cast<int>(j);
}

}  // namespace

std::optional<AniCursor> ParseAniCursor(const QByteArray& bytes) {
  const Span s{reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
  if (s.n < 12 || !s.Is(0, "RIFF") || !s.Is(8, "ACON")) return std::nullopt;
  const std::uint32_t riffSize = s.U32(4);
  if (riffSize < 4 || riffSize > s.n - 8) return std::nullopt;  // truncated
  const std::size_t end = 8 + static_cast<std::size_t>(riffSize);

  std::optional<Chunk> header, rate, seq;
  std::vector<Chunk> icons;
  bool haveFrames = false;
  const bool walked = WalkChunks(s, 12, end, [&](std::size_t tag, const Chunk& c) {
    if (s.Is(tag, "anih")) {
      if (!header) header = c;
    } else if (s.Is(tag, "rate")) {
      if (!rate) rate = c;
    } else if (s.Is(tag, "seq ")) {
      if (!seq) seq = c;
    } else if (s.Is(tag, "LIST") && c.size >= 4 && s.Is(c.body, "fram") && !haveFrames) {
      haveFrames = true;
      return WalkChunks(s, c.body + 4, c.body + c.size, [&](std::size_t t, const Chunk& f) {
        if (s.Is(t, "icon")) {
          if (icons.size() >= static_cast<std::size_t>(kAniMaxFrames)) return false;
          icons.push_back(f);
        }
        return true;
      });
    }
    return true;
  });
  if (!walked || !header || header->size < 36) return std::nullopt;

  const std::size_t h = header->body;
  const std::uint32_t cbSize = s.U32(h);
  const std::uint32_t frameCount = s.U32(h + 4);
  const std::uint32_t stepCount = s.U32(h + 8);
  const std::uint32_t displayRate = s.U32(h + 28);
  const std::uint32_t flags = s.U32(h + 32);
  if (cbSize < 36 || !(flags & kIconFlag)) return std::nullopt;
  if (frameCount == 0 || frameCount > static_cast<std::uint32_t>(kAniMaxFrames)) return std::nullopt;
  if (stepCount == 0 || stepCount > static_cast<std::uint32_t>(kAniMaxSteps)) return std::nullopt;
  if (icons.size() < frameCount) return std::nullopt;
  const bool sequenced = (flags & kSequenceFlag) != 0;
  if (sequenced && (!seq || seq->size / 4 < stepCount)) return std::nullopt;
  if (!sequenced && stepCount > frameCount) return std::nullopt;
  if (rate && rate->size / 4 < stepCount) return std::nullopt;

  AniCursor out;
  out.steps.reserve(stepCount);
  for (std::uint32_t i = 0; i < stepCount; ++i) {
    const std::uint32_t frame = sequenced ? s.U32(seq->body + 4 * i) : i;
    if (frame >= frameCount) return std::nullopt;
    const std::uint32_t j = rate ? s.U32(rate->body + 4 * i) : displayRate;
    out.steps.push_back({static_cast<int>(frame), ClampJiffies(j)});
  }
  out.frames.reserve(frameCount);
  for (std::uint32_t i = 0; i < frameCount; ++i) {
    const Chunk& c = icons[i];
    auto image = ParseCursorFile(QByteArray::fromRawData(reinterpret_cast<const char*>(s.p + c.body),
                                                         static_cast<qsizetype>(c.size)));
    if (!image) return std::nullopt;
    out.frames.push_back(std::move(*image));
  }
  return out;
}

}  // namespace qv
