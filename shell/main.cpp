// recitor: the program.
#include <QApplication>

#include "qv/media.h"
#include "start.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("recitor"));
  QApplication::setQuitOnLastWindowClosed(false);
  if (!RecitorStart()) return 0;
  int rc = QApplication::exec();
  qv::media::Shutdown();
  return rc;
}
