// recitor: the program.
#include <QApplication>

#include "qv/forms.h"
#include "qv/media.h"
#include "qv/termination.h"
#include "start.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("recitor"));
  QApplication::setQuitOnLastWindowClosed(false);
  // A request to end unloads the open windows: the cursor comes back and
  // the temporary files go.
  qv::CatchTerminationRequests();
  // Simplified Chinese faces for every text without a font of its own.
  QApplication::setFont(qv::WinFont(QString(), 9, false));
  if (!RecitorStart()) return 0;
  int rc = QApplication::exec();
  qv::media::Shutdown();
  return rc;
}
