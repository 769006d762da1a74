// The translation window.
#include "yw.h"

#include "child.h"
#include "qv/files.h"
#include "qv/web.h"

yw::yw() {
  setObjectName(QStringLiteral("yw"));
  setWindowTitle(QStringLiteral("译文详解"));
  MakeToolWindow(7995, 7065);

  Web = new qv::WebBrowser(this);
  Web->setObjectName("Web");
  qv::Place(Web, 0, 0, 8000, 6500);
  Web->setToolTip(QStringLiteral("双击自动滚屏"));

  Command1 = new qv::CommandButton(QStringLiteral("关  闭"), this);
  Command1->setObjectName("Command1");
  qv::Place(Command1, 3600, 6600, 1050, 375);
  connect(Command1, &qv::CommandButton::Click, this, [this]() { Command1_Click(); });
}

// Failures here go to the handler that opened the window.
void yw::Form_Load() { Web->Navigate(QString::fromStdString(InProgramFolder("temp.htm"))); }

void yw::Command1_Click() { Unload(); }

void yw::Form_Unload() {
  try {
    qv::Kill(InProgramFolder("temp.htm"));
  } catch (...) {
    ShowSystemError();
  }
}
