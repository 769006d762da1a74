/*
 * Filters Qt's log: QuietOffscreenMessages installs a handler that drops the offscreen platform's
 * raise() note and forwards the rest.
 */
#include "pump.h"

#include <QString>

namespace bench {
namespace {

QtMessageHandler gQtMessages = nullptr;

void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message == QLatin1String("This plugin does not support raise()")) return;
  gQtMessages(type, context, message);
}

}  // namespace

// Keeps the previous handler, to which every other message goes.
void QuietOffscreenMessages() { gQtMessages = qInstallMessageHandler(QuietOffscreen); }

}  // namespace bench
