#pragma once
// The web browser control: shows a local HTML file and runs its scripts,
// and reaches nothing outside the machine. The web engine is a library of
// its own, loaded on the first navigation, so a process that never shows a
// page never loads it.
#include <QString>
#include <QWidget>

#include "qv/export.h"

namespace qv {

// True once the web engine is loaded in this process.
QV_EXPORT bool WebEngineLoaded();

class QV_EXPORT WebBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit WebBrowser(QWidget* parent = nullptr);
  ~WebBrowser() override;

  // Shows the file at `path`, a plain file path (no scheme in front; a
  // relative path is taken from the working folder). A file that does not
  // exist shows an empty page. Throws Failure when the web engine cannot be
  // loaded.
  void Navigate(const QString& path);

  // The engine's view inside the control; null before the first navigation.
  QWidget* View() const { return view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* view_ = nullptr;
};

}  // namespace qv
