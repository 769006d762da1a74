// recitor: the start routine. Lets one instance run; shows the main menu.
#include <QApplication>
#include <QPointer>

#include "child.h"
#include "jmenu.h"
#include "qv/error.h"
#include "qv/instance.h"
#include "qv/media.h"
#include "qv/module.h"
#include "qv/msgbox.h"

namespace {

// The program's application title while it is the running instance.
const QString kAppTitle = QStringLiteral("recitor");

// Returns true when the program goes on with a window of its own.
bool Start() {
  try {
    if (qv::PrevInstance(kAppTitle)) {
      const QString title = kAppTitle;
      const qv::VersionInfo& v = qiravo_module()->version;
      qv::MsgBox(QStringLiteral("Qiravo(版本 %1.%2.%3)已运行！").arg(v.major).arg(v.minor).arg(v.revision),
                 QStringLiteral("提示"), qv::MsgIcon::Information);
      qv::SetAppTitle(QStringLiteral("第二次执行"));
      if (!qv::AppActivate(title)) qv::Raise(qv::kErrInvalidCall, "没有标题为 " + title.toStdString() + " 的程序");
      return false;
    }
    qv::SetAppTitle(kAppTitle);
    auto* menu = new Jmenu();
    qv::SetMainWindow(menu);
    QObject::connect(menu, &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    menu->Show();
    return true;
  } catch (...) {
    ShowSystemError();
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("recitor"));
  QApplication::setQuitOnLastWindowClosed(false);
  if (!Start()) return 0;
  int rc = QApplication::exec();
  qv::media::Shutdown();
  return rc;
}
