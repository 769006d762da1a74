// The shared helper module as a component carries it.
#include <gtest/gtest.h>

#include "child.h"
#include "qv/files.h"
#include "testing.h"

TEST(ShowSystemError, ShowsTheComponentLine) {
  qvtest::MsgBoxRecorder boxes;
  try {
    qv::Kill("/no/such/temp.htm");
  } catch (...) {
    ShowSystemError();
  }
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_TRUE(boxes.calls()[0].text.startsWith(QStringLiteral("系统发现错误。\r\n\r\n")));
  EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("系统警告"));
}
