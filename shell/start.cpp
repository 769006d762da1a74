// recitor's start routine.
#include "start.h"

#include <QApplication>

#include "child.h"
#include "jmenu.h"
#include "qv/error.h"
#include "qv/instance.h"
#include "qv/module.h"
#include "qv/msgbox.h"

namespace {

// The program's application title while it is the running instance.
const QString kAppTitle = QStringLiteral("recitor");

}  // namespace

bool RecitorStart() {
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
