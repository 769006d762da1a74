#pragma once
// The program folder of the shell tests as the cursor and settings windows
// see it: config/, ico.ini, name.ini, photo.ini and temp.ani, and the
// normal arrow of the program's windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "cursors.h"
#include "jmenu.h"
#include "qv/cursor.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "testing.h"

namespace cursorenv {

inline std::string Config(const std::string& name = {}) {
  return name.empty() ? InProgramFolder("config") : InProgramFolder("config/" + name);
}
inline std::string TempAni() { return InProgramFolder("temp.ani"); }

// No settings files, no temp.ani, a config folder (or none).
inline void Fresh(bool withConfig = true) {
  std::filesystem::remove_all(Config());
  if (std::filesystem::exists(TempAni())) {
    qv::SetAttr(TempAni(), qv::kAttrNormal);
    qv::Kill(TempAni());
  }
  if (withConfig) std::filesystem::create_directories(Config());
}

inline QByteArray Resource(const char* type, int id) {
  QByteArray bytes;
  EXPECT_TRUE(ReadResource(type, id, bytes)) << type << " " << id;
  return bytes;
}

// The images of a cursor resource's steps, in order.
inline std::vector<QImage> StepsOf(int id) {
  std::vector<QImage> out;
  auto c = qv::ParseAniCursor(Resource("CUR", id));
  if (!c) return out;
  for (const auto& s : c->steps) out.push_back(c->frames[static_cast<std::size_t>(s.frame)].image);
  return out;
}

inline std::vector<QImage> ArrowNow() {
  std::vector<QImage> out;
  for (const auto& s : qv::SystemArrowSteps()) out.push_back(s.image);
  return out;
}

// Puts the platform's own arrow back, as at the start of a run.
inline void PlatformArrow() {
  static const qv::CursorHandle first = qv::CopyIcon(qv::GetCursor());
  if (qv::SystemArrowSteps().empty()) return;
  qv::SetSystemCursor(qv::CopyIcon(first), qv::OCR_NORMAL);
}

// Opens the menu and waits for its one timer tick.
inline QPointer<Jmenu> OpenMenu() {
  QPointer<Jmenu> menu = new Jmenu();
  menu->Show();
  QApplication::setActiveWindow(menu);
  auto* timer = menu->findChild<qv::Timer*>(QStringLiteral("Timer1"));
  EXPECT_TRUE(qvtest::PumpUntil([&] { return !timer->Enabled(); }, 10000));
  qvtest::Pump(5);
  return menu;
}

inline void Unload(QPointer<Jmenu>& menu) {
  if (menu) menu->Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace cursorenv
