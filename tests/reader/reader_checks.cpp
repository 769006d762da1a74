#include "reader_checks.h"

#include <QTest>

#include "qv/error.h"
#include "testing.h"

namespace rt {

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }

bool FileNotFoundBox(const qv::MsgBoxCall& c) {
  return c.title == QStringLiteral("系统警告") && c.icon == qv::MsgIcon::Critical &&
         c.text.startsWith(QStringLiteral("系统发现错误。\r\n\r\n")) &&
         c.text.contains(QString::fromStdString(qv::DescribeError(qv::kErrFileNotFound)));
}

bool Warning(const qv::MsgBoxCall& c, const QString& text) {
  return c.text == text && c.title == QStringLiteral("警告") && c.icon == qv::MsgIcon::Exclamation;
}

bool ShowsPicture(const qv::PictureBox* box, const std::string& path) {
  if (!box || !box->HasPicture()) return false;
  const QImage want(QString::fromStdString(path));
  if (want.isNull()) return false;
  return box->Picture().toImage().convertToFormat(QImage::Format_RGB32) ==
         want.convertToFormat(QImage::Format_RGB32);
}

std::string Fixture(const std::string& name) { return qvtest::SourceDir() + "/tests/reader/fixtures/" + name; }

std::string Content(const std::string& classic, const std::string& name) {
  return qvtest::SourceDir() + "/classics/" + classic + "/content/" + name;
}

bool SameBytes(const std::string& a, const std::string& b) {
  if (!qvtest::Exists(a) || !qvtest::Exists(b)) return false;
  return qvtest::ReadFile(a) == qvtest::ReadFile(b);
}

}  // namespace rt
