// The animated system cursor: config/ico.ini, temp.ani and the normal arrow.
#include "cursors.h"

#include <QString>

#include "child.h"
#include "qv/files.h"
#include "qv/forms.h"

std::int16_t CursorId = 0;
qv::CursorHandle SavedCursor = 0;

namespace {
std::string IcoFile() { return InProgramFolder("config/ico.ini"); }
std::string CursorFile() { return InProgramFolder("temp.ani"); }
}  // namespace

void ReadCursorId() {
  const std::string ico = IcoFile();
  if (qv::FileExists(ico)) {
    qv::TextInput in(ico);
    CursorId = static_cast<std::int16_t>(qv::ToInt16(in.ReadField()));
  } else {
    CursorId = kDefaultCursorId;
  }
}

void WriteCursorFile() {
  const std::string file = CursorFile();
  SaveResourceToFile(CursorId, "CUR", file);
  qv::SetAttr(file, qv::kAttrHidden);
}

void DeleteCursorFile() {
  const std::string file = CursorFile();
  qv::SetAttr(file, qv::kAttrNormal);
  qv::Kill(file);
}

void InstallCursorFile() {
  const qv::CursorHandle cursor = qv::LoadCursorFromFileA(CursorFile());
  if (cursor && !qv::SetSystemCursor(cursor, qv::OCR_NORMAL)) qv::DestroyCursor(cursor);
}

void WriteCursorIdFile() {
  qv::TextOutput out(IcoFile());
  out.WriteLine(QString::number(CursorId));
  out.Close();
}
