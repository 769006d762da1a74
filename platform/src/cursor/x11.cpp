// The desktop's normal arrow on X11: cursors are replaced by name with
// XFixes, and made (animated or not) with Xcursor.
#include "x11.h"

#include <QGuiApplication>
#include <QThread>
#include <qguiapplication_platform.h>

// The X headers come last: their macros clash with Qt's names.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace qv::x11cursor {
namespace {

// The names under which cursor themes and programs load the normal arrow.
constexpr const char* kArrowNames[] = {"left_ptr", "default", "arrow", "top_left_arrow", "left_arrow"};

Display* gDisplay = nullptr;
bool gProbed = false;

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Errors of the requests made inside are swallowed: the program's own X
// connection is not affected by ours.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : d_(d), old_(XSetErrorHandler(IgnoreError)) {}
  ~ErrorTrap() {
    XSync(d_, False);
    XSetErrorHandler(old_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* d_;
  XErrorHandler old_;
};

}  // namespace

bool Available() {
  if (gProbed) return gDisplay != nullptr;
  if (!qGuiApp) return false;  // asked again once the application exists
  gProbed = true;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x || !x->display()) return false;
  Display* d = XOpenDisplay(DisplayString(x->display()));
  if (!d) return false;
  int event = 0, error = 0, major = 6, minor = 0;
  if (!XFixesQueryExtension(d, &event, &error) || !XFixesQueryVersion(d, &major, &minor) || major < 2) {
    XCloseDisplay(d);
    return false;
  }
  gDisplay = d;
  return true;
}

bool ReplaceArrow(const std::vector<CursorStepImage>& steps) {
  if (!Available() || steps.empty()) return false;
  XcursorImages* images = XcursorImagesCreate(static_cast<int>(steps.size()));
  if (!images) return false;
  for (const CursorStepImage& step : steps) {
    const QImage img = step.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    XcursorImage* xi = XcursorImageCreate(img.width(), img.height());
    if (!xi) continue;
    xi->xhot = static_cast<XcursorDim>(qBound(0, step.hotspot.x(), img.width() - 1));
    xi->yhot = static_cast<XcursorDim>(qBound(0, step.hotspot.y(), img.height() - 1));
    xi->delay = static_cast<XcursorUInt>(qMax(step.delayMs, 1));
    for (int y = 0; y < img.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x) xi->pixels[y * img.width() + x] = row[x];
    }
    images->images[images->nimage++] = xi;
  }
  if (images->nimage == 0) {
    XcursorImagesDestroy(images);
    return false;
  }
  ErrorTrap trap(gDisplay);
  const Cursor cursor = XcursorImagesLoadCursor(gDisplay, images);
  XcursorImagesDestroy(images);
  if (cursor == None) return false;
  // Cursors that take this one's place keep its name, so that the next
  // replacement (and the one that gives the arrow back) finds them again.
  XFixesSetCursorName(gDisplay, cursor, kArrowNames[0]);
  for (const char* name : kArrowNames) XFixesChangeCursorByName(gDisplay, cursor, name);
  // Every cursor replaced holds it now; the program's own name for it goes.
  XFreeCursor(gDisplay, cursor);
  return true;
}

std::optional<CursorStepImage> ShownImage() {
  if (!Available()) return std::nullopt;
  // An animated cursor shows a one-pixel placeholder until its first frame
  // is up: ask again for a short while.
  for (int attempt = 0; attempt < 50; ++attempt) {
    XFixesCursorImage* xi = nullptr;
    {
      ErrorTrap trap(gDisplay);
      xi = XFixesGetCursorImage(gDisplay);
    }
    if (xi && xi->width > 0 && xi->height > 0 && (xi->width > 1 || xi->height > 1)) {
      QImage img(xi->width, xi->height, QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < xi->height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < xi->width; ++x)
          row[x] = static_cast<QRgb>(xi->pixels[y * xi->width + x] & 0xFFFFFFFFu);
      }
      CursorStepImage out{img, QPoint(xi->xhot, xi->yhot), 0};
      XFree(xi);
      return out;
    }
    if (xi) XFree(xi);
    QThread::msleep(10);
  }
  return std::nullopt;
}

}  // namespace qv::x11cursor
