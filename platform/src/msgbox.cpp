// The modal message box, with a seam for tests.
#include "qv/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <mutex>

namespace qv {
namespace {
// Built on the first call, so SetMsgBoxHook and MsgBox share one hook whatever order static
// objects start in.
MsgBoxHook& Hook() {
  static MsgBoxHook hook;
  return hook;
}
}  // namespace

void SetMsgBoxHook(MsgBoxHook hook) { Hook() = std::move(hook); }

void MsgBox(const QString& text, const QString& title, MsgIcon icon) {
  // An installed hook takes the message instead, and no box is shown.
  if (Hook()) {
    Hook()({text, title, icon});
    return;
  }
  QMessageBox::Icon qicon = QMessageBox::NoIcon;
  switch (icon) {
    case MsgIcon::Critical: qicon = QMessageBox::Critical; break;
    case MsgIcon::Question: qicon = QMessageBox::Question; break;
    case MsgIcon::Exclamation: qicon = QMessageBox::Warning; break;
    case MsgIcon::Information: qicon = QMessageBox::Information; break;
    case MsgIcon::None: break;
  }
  QString shown = text;
  // CRLF pairs become single newlines, so each line break shows once.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(qicon, title, shown, QMessageBox::Ok);
  // Application-modal and kept on top; exec blocks until OK is pressed.
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}

}  // namespace qv
