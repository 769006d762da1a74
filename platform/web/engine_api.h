#pragma once
// What the web engine library offers the platform library, which loads it
// with dlopen on first use. Plain functions, so that nothing of the engine
// is seen before it is loaded.
#include <QString>

class QWidget;

// Raised whenever the table below changes.
constexpr int kWebEngineAbi = 1;

struct QvWebEngine {
  int abi;
  // A view for local pages inside `parent`.
  QWidget* (*createView)(QWidget* parent);
  // Shows the local file at the absolute path `path` in `view`.
  void (*navigate)(QWidget* view, const QString& path);
};

// The library's one entry point.
extern "C" {
using QvWebEngineEntry = const QvWebEngine* (*)();
}
#define QV_WEB_ENGINE_ENTRY "qvweb_engine"
