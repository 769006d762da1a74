// The translation window.
#include "yw.h"

#include "child.h"
#include "qv/files.h"

yw::yw() {
  setObjectName(QStringLiteral("yw"));
  setWindowTitle(QStringLiteral("译文详解"));
}

void yw::Form_Load() {}

void yw::Form_Unload() {
  try {
    qv::Kill(InProgramFolder("temp.htm"));
  } catch (...) {
    ShowSystemError();
  }
}
