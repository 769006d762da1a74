#pragma once
// The common dialog control: the modal file-open dialog.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "qv/export.h"

namespace qv {

// Flag: the read-only check box is hidden (the dialog never shows one).
constexpr int cdlOFNHideReadOnly = 4;

class QV_EXPORT CommonDialog {
 public:
  QString InitDir;   // the folder shown first
  QString Filter;    // "description|pattern|description|pattern|..."
  int Flags = 0;
  QString FileName;  // the picked file's full path; kept when cancelled

  // Shows the modal file-open dialog over the active window and waits.
  // OK sets FileName; cancelling changes nothing and raises nothing.
  void ShowOpen();
};

// The name filters of a filter text: each description with its patterns,
// as the dialog lists them. Patterns match without regard to case.
QV_EXPORT QStringList NameFiltersOf(const QString& filter);

// Tests answer the dialog instead: the hook receives the dialog and gives
// the picked path, or nullopt to cancel. An empty function puts the real
// dialog back.
using FileDialogHook = std::function<std::optional<QString>(const CommonDialog&)>;
QV_EXPORT void SetFileDialogHook(FileDialogHook hook);

}  // namespace qv
