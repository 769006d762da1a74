#pragma once
// Checks shared by the reader tests: controls by name, clicks, the boxes
// that the readers show, pictures and files compared with their sources.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <string>

#include "qv/forms.h"
#include "qv/msgbox.h"

namespace rt {

template <typename T>
T* Control(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

void Click(QWidget* w);

// The error box reporting a missing file.
bool FileNotFoundBox(const qv::MsgBoxCall& c);
// The warning box with `text` (title "警告", exclamation icon).
bool Warning(const qv::MsgBoxCall& c, const QString& text);

// Whether `box` shows the picture of file `path` (pixel for pixel).
bool ShowsPicture(const qv::PictureBox* box, const std::string& path);
// A fixture file of the reader tests, or a file of a classic's content.
std::string Fixture(const std::string& name);
std::string Content(const std::string& classic, const std::string& name);
// Whether the two files hold the same bytes (false when one is missing).
bool SameBytes(const std::string& a, const std::string& b);

}  // namespace rt
