// The pinyin window.
#include "zy.h"

#include "child.h"
#include "qv/files.h"

zy::zy() {
  setObjectName(QStringLiteral("zy"));
  setWindowTitle(QStringLiteral("拼音版"));
}

void zy::Form_Load() { qv::KillQuiet(InProgramFolder("temp.txt")); }
