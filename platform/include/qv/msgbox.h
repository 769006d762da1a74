#pragma once
// The modal message box: text, title, icon and an OK button.
#include <QString>
#include <functional>

#include "qv/export.h"

namespace qv {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };

struct MsgBoxCall {
  QString text;
  QString title;
  MsgIcon icon;
};

// Shows the box and returns when the user has closed it.
QV_EXPORT void MsgBox(const QString& text, const QString& title, MsgIcon icon);

// Tests replace the box: the hook receives every call and answers at once.
// An empty function puts the real box back.
using MsgBoxHook = std::function<void(const MsgBoxCall&)>;
QV_EXPORT void SetMsgBoxHook(MsgBoxHook hook);

}  // namespace qv
