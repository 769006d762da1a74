#pragma once
// One instance per user session: the previous-instance check, the
// application title and activating the instance that bears a title.
//
// Everything here runs on the UI thread; the title server answers through
// Qt's event loop.
#include <QString>
#include <functional>

#include "qv/export.h"

class QWidget;

namespace qv {

// The folder of the session's lock files and title sockets:
// $QIRAVO_RUNTIME_DIR when set (created if missing), else $XDG_RUNTIME_DIR,
// else /tmp/qiravo-<uid> (made private, mode 0700). Empty when no usable
// folder exists.
QV_EXPORT QString RuntimeDir();

// True when another instance of `programName` runs for this user. The first
// caller takes the lock "<programName>.lock" and holds it until the process
// ends; the lock of a dead process is taken over. Asking again after taking
// the lock answers false.
QV_EXPORT bool PrevInstance(const QString& programName);

// The application title. The instance answers activations sent to its
// title; a new title stops answering to the old one. An empty title
// answers nothing.
QV_EXPORT void SetAppTitle(const QString& title);
QV_EXPORT QString AppTitle();

// Asks the instance bearing `title` to bring its window to the front and
// waits (up to 2 s) for its answer. False when no instance bears the title.
QV_EXPORT bool AppActivate(const QString& title);

// The window an activation brings to the front when no modal window is
// active. Forgotten when the window is destroyed.
QV_EXPORT void SetMainWindow(QWidget* window);

// Called on every activation this instance receives, after its window has
// been brought to the front. An empty function removes the hook.
QV_EXPORT void SetActivationHook(std::function<void()> hook);

}  // namespace qv
