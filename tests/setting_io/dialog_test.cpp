// The file-open dialog: initial folder, filter, picked file, cancel.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

#include "qv/dialog.h"
#include "testing.h"

namespace {

TEST(CommonDialog, FiltersReadAsTheDialogListsThem) {
  EXPECT_EQ(qv::NameFiltersOf(QStringLiteral("图片文件(*.jpg)|*.jpg|")), QStringList{QStringLiteral("图片文件(*.jpg)")});
  EXPECT_EQ(qv::NameFiltersOf(QStringLiteral("Pictures|*.jpg;*.png|All|*.*")),
            (QStringList{QStringLiteral("Pictures (*.jpg *.png)"), QStringLiteral("All (*.*)")}));
  EXPECT_TRUE(qv::NameFiltersOf(QString()).isEmpty());
}

// The real dialog, answered from inside its own modal loop.
class RealDialog : public ::testing::Test {
 protected:
  // Runs `answer` on the dialog once it shows; returns whether it showed.
  bool Run(qv::CommonDialog& cd, const std::function<void(QFileDialog*)>& answer) {
    bool shown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible() || shown) return;
      shown = true;
      answer(d);
      if (d->isVisible()) d->reject();  // an answer that failed part-way
    });
    poll.start();
    cd.ShowOpen();
    return shown;
  }
};

TEST_F(RealDialog, OpensInTheFolderListsJpgInAnyCaseAndKeepsTheNameOnCancel) {
  qvtest::TempDir dir;
  for (const char* n : {"a.JPG", "b.jpg", "c.png"}) qvtest::WriteFile(dir.file(n), "x");
  qv::CommonDialog cd;
  cd.InitDir = QString::fromStdString(dir.path());
  cd.Filter = QStringLiteral("图片文件(*.jpg)|*.jpg|");
  cd.Flags = qv::cdlOFNHideReadOnly;

  QStringList listed;
  ASSERT_TRUE(Run(cd, [&](QFileDialog* d) {
    EXPECT_EQ(d->directory().absolutePath(), cd.InitDir);
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("图片文件(*.jpg)")});
    auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    qvtest::PumpUntil([&] { return view->model()->rowCount(view->rootIndex()) >= 2; }, 10000);
    qvtest::Pump(100);
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
      listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("a.JPG"));
    static_cast<QDialog*>(d)->accept();
  }));
  listed.sort();
  EXPECT_EQ(listed, (QStringList{QStringLiteral("a.JPG"), QStringLiteral("b.jpg")}));
  EXPECT_EQ(cd.FileName, QString::fromStdString(dir.file("a.JPG")));

  // Cancelling keeps the file name picked before.
  ASSERT_TRUE(Run(cd, [](QFileDialog* d) { d->reject(); }));
  EXPECT_EQ(cd.FileName, QString::fromStdString(dir.file("a.JPG")));
}

TEST(CommonDialog, TestsAnswerThroughTheHook) {
  qv::CommonDialog cd;
  cd.FileName = QStringLiteral("/earlier.jpg");
  qv::SetFileDialogHook([](const qv::CommonDialog&) { return std::optional<QString>(); });
  cd.ShowOpen();
  EXPECT_EQ(cd.FileName, QStringLiteral("/earlier.jpg"));
  qv::SetFileDialogHook([](const qv::CommonDialog&) { return std::optional<QString>(QStringLiteral("/p.jpg")); });
  cd.ShowOpen();
  EXPECT_EQ(cd.FileName, QStringLiteral("/p.jpg"));
  qv::SetFileDialogHook({});
}

}  // namespace
