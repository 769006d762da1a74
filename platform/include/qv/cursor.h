#pragma once
// Cursors: icon and cursor files and animated cursor files read by us, and
// the system's normal arrow (replaced desktop-wide on X11, on the program's
// own windows elsewhere).
#include <QByteArray>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qv/export.h"

namespace qv {

struct CursorImage {
  QImage image;    // ARGB32, transparent where the mask says so
  QPoint hotspot;  // (0, 0) for icons
};

// Parses the first image of an icon or cursor file: BMP images of 1, 4, 8,
// 24 or 32 bits with their AND mask, or PNG images, at most 256 x 256.
// Returns nullopt for anything damaged; never reads outside `bytes`.
QV_EXPORT std::optional<CursorImage> ParseCursorFile(const QByteArray& bytes);

// A pointer made from a cursor file's bytes; the arrow when they are damaged.
QV_EXPORT QCursor CursorFromBytes(const QByteArray& bytes);

// Limits of an animated cursor file; larger ones are refused.
constexpr int kAniMaxFrames = 128;
constexpr int kAniMaxSteps = 1024;
constexpr int kAniMaxJiffies = 60 * 60;  // one step shows at most a minute

// An animated cursor file (RIFF form "ACON"): its frames and the steps that
// show them, each for a number of jiffies (1/60 s).
struct AniCursor {
  struct Step {
    int frame;
    int jiffies;  // 1 .. kAniMaxJiffies
  };
  std::vector<CursorImage> frames;
  std::vector<Step> steps;  // at least one
};

// Parses an animated cursor file: the header chunk "anih", the optional
// "rate" and "seq " chunks and the list "fram" of icon chunks, each an icon
// or cursor file. Counts, sizes and offsets in the file are checked against
// the bytes and the limits above; anything damaged gives nullopt. Bytes
// after the RIFF chunk are ignored.
QV_EXPORT std::optional<AniCursor> ParseAniCursor(const QByteArray& bytes);

// ---- cursor handles and the system's normal cursor ----

// A cursor handle: 0 is none. Handles are never reused within a process.
using CursorHandle = std::uint64_t;

// The id of the normal arrow among the system cursors.
constexpr int OCR_NORMAL = 32512;

// Loads an animated cursor file or a cursor (or icon) file. 0 when the file
// is missing, unreadable, larger than 16 MiB or damaged.
QV_EXPORT CursorHandle LoadCursorFromFileA(const std::string& path);

// Makes `cursor` the system's normal arrow and takes the handle over (it is
// destroyed). False, changing nothing, for an unknown handle or an id other
// than OCR_NORMAL. On X11 the arrow of every program on the desktop is
// replaced; without X11 the program's own windows show it.
QV_EXPORT bool SetSystemCursor(CursorHandle cursor, int id);

// The cursor shown now. It belongs to the system: copy it to keep it.
QV_EXPORT CursorHandle GetCursor();

// A new cursor with the same images as `cursor`; for GetCursor's cursor the
// image now shown (on X11 the image on the screen, elsewhere the normal
// arrow of the program's windows). 0 when it cannot be had.
QV_EXPORT CursorHandle CopyIcon(CursorHandle cursor);

// Releases a handle that the program owns. False for an unknown handle.
QV_EXPORT bool DestroyCursor(CursorHandle cursor);

// What the system's normal arrow is now, as this process set it: empty
// when it is the platform's own arrow (never replaced, or given back as it
// was), otherwise the images of its steps in order.
struct CursorStepImage {
  QImage image;
  QPoint hotspot;
  int delayMs;
};
QV_EXPORT std::vector<CursorStepImage> SystemArrowSteps();

// True when the normal arrow is replaced desktop-wide through X11.
QV_EXPORT bool SystemCursorOnX11();

}  // namespace qv
