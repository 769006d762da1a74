// recitor: the program.
#include <QApplication>

#include "qv/forms.h"
#include "qv/media.h"
#include "start.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("recitor"));
  QApplication::setQuitOnLastWindowClosed(false);
  // Simplified Chinese faces for every text without a font of its own.
  QApplication::setFont(qv::WinFont(QString(), 9, false));
  if (!RecitorStart()) return 0;
  int rc = QApplication::exec();
  qv::media::Shutdown();
  return rc;
}
