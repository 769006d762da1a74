// The web browser control in the platform library: a plain widget that
// loads the web engine library beside this one on its first navigation.
#include <dlfcn.h>

#include <QEvent>
#include <QFileInfo>
#include <string>

#include "engine_api.h"
#include "qv/error.h"
#include "qv/module.h"
#include "qv/web.h"

#ifndef QV_WEB_ENGINE_FILE
#error "QV_WEB_ENGINE_FILE names the web engine library"
#endif

namespace qv {

namespace {

const QvWebEngine* gEngine = nullptr;

// Loads the engine library once per process; throws Failure when it
// cannot be loaded.
const QvWebEngine& Engine() {
  if (gEngine) return *gEngine;
  const std::string file =
      ModuleFolderOf(reinterpret_cast<const void*>(&WebEngineLoaded)) + "/" + QV_WEB_ENGINE_FILE;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    Raise(kErrCannotCreateObject, why ? why : file);
  }
  auto entry = reinterpret_cast<QvWebEngineEntry>(dlsym(handle, QV_WEB_ENGINE_ENTRY));
  const QvWebEngine* engine = entry ? entry() : nullptr;
  if (!engine || engine->abi != kWebEngineAbi) {
    dlclose(handle);
    Raise(kErrCannotCreateObject, file);
  }
  // The library stays loaded until the process ends.
  gEngine = engine;
  return *gEngine;
}

}  // namespace

bool WebEngineLoaded() { return gEngine != nullptr; }

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent) {}

WebBrowser::~WebBrowser() = default;

void WebBrowser::Navigate(const QString& path) {
  const QvWebEngine& engine = Engine();
  if (!view_) {
    view_ = engine.createView(this);
    view_->setGeometry(rect());
    view_->setToolTip(toolTip());
    view_->show();
  }
  engine.navigate(view_, QFileInfo(path).absoluteFilePath());
}

void WebBrowser::resizeEvent(QResizeEvent*) {
  if (view_) view_->setGeometry(rect());
}

bool WebBrowser::event(QEvent* event) {
  // The view takes the pointer, so it carries the control's tooltip.
  if (event->type() == QEvent::ToolTipChange && view_) view_->setToolTip(toolTip());
  return QWidget::event(event);
}

}  // namespace qv
