#pragma once
// Requests to end the program from outside: SIGTERM, SIGINT, SIGHUP and the
// desktop session ending.
#include "qv/export.h"

namespace qv {

// From now on each such request unloads the open windows in order
// (UnloadAllForms: a modal window before the one under it, the main window
// last, so every window's unload runs) and then ends the event loop. Call
// once, after the application object exists.
QV_EXPORT void CatchTerminationRequests();

}  // namespace qv
