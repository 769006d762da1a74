// The pinyin window, driven directly: the text read from temp.txt line by
// line, the file gone once loaded, the read-only box, and the failures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "child.h"
#include "qv/error.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "testing.h"
#include "zy.h"

namespace {

std::string TextFile() { return InProgramFolder("temp.txt"); }
std::string Fixture(const std::string& name) { return qvtest::SourceDir() + "/tests/translation/fixtures/" + name; }

// The lines of the two fixture texts, which differ only in the end of
// their last line.
const QStringList kLines = {
    QStringLiteral("lì wēng duì yùn"),
    QStringLiteral("笠  翁  对  韵"),
    QString(),
    QStringLiteral("yī dōng"),
    QStringLiteral("一  东"),
    QString(),
    QStringLiteral("    tiān duì dì ， yǔ duì fēng 。 dà lù duì cháng kōng 。 shān huā duì hǎi shù ， chì rì duì cāng "
                   "qióng 。"),
    QStringLiteral("\u3000\u3000天  对  地 ，雨  对  风 。大  陆  对  长  空 。山  花  对  海  树 ，赤  日  对  苍  穹 。"),
    QStringLiteral("léi yǐn yǐn ， wù méng méng 。"),
    QStringLiteral("雷  隐  隐 ，雾  蒙  蒙 。"),
};

QString WithLineEnds(const QStringList& lines) {
  QString s;
  for (const QString& l : lines) s += l + QStringLiteral("\r\n");
  return s;
}

// The text box's text as the window set it, line ends included.
QString TextOf(const QPlainTextEdit* box) {
  return box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Shows a fresh zy modally; `scenario` runs once it shows, with the boxes
// shown so far. The window is closed by its close box afterwards.
void RunZy(const std::function<void(qv::Form*, QPlainTextEdit*)>& scenario) {
  qv::Form::SetModalHook([&](qv::Form* f) {
    QPointer<qv::Form> w(f);
    auto* text = f->findChild<QPlainTextEdit*>("Text1");
    EXPECT_TRUE(text);
    if (text) scenario(f, text);
    if (w && w->isVisible()) w->close();
  });
  (new zy)->ShowModal();
  qv::Form::SetModalHook({});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool ErrorBox(const qv::MsgBoxCall& c, int number) {
  return c.title == QStringLiteral("系统警告") && c.icon == qv::MsgIcon::Critical &&
         c.text.startsWith(QStringLiteral("系统发现错误。\r\n\r\n") + QString::fromStdString(qv::DescribeError(number)));
}

class ZyTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    std::error_code ec;
    std::filesystem::remove_all(TextFile(), ec);
  }
  qvtest::MsgBoxRecorder boxes_;
};

TEST_F(ZyTest, EachLineIsShownWithCrLfAndTheFileIsGoneOnceLoaded) {
  struct Case {
    const char* name;
    std::string bytes;
    QString shown;
  };
  const std::vector<Case> cases = {
      {"last line with CR LF", qvtest::ReadFile(Fixture("pinyin_crlf.txt")), WithLineEnds(kLines)},
      {"last line without CR LF", qvtest::ReadFile(Fixture("pinyin_noend.txt")), WithLineEnds(kLines)},
      {"blank lines and spaces kept", "\r\n  a  \r\n\r\n\r\nb\r\n\r\n", QStringLiteral("\r\n  a  \r\n\r\n\r\nb\r\n\r\n")},
      {"line feeds alone end lines too", "a\nb\rc", QStringLiteral("a\r\nb\r\nc\r\n")},
      {"empty", "", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::WriteFile(TextFile(), c.bytes);
    bool shown = false;
    RunZy([&](qv::Form*, QPlainTextEdit* text) {
      shown = true;
      EXPECT_EQ(TextOf(text), c.shown);
      EXPECT_FALSE(qvtest::Exists(TextFile()));
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes_.calls().empty());
  }
}

TEST_F(ZyTest, ACrLfSplitBetweenTwoReadsEndsOneLine) {
  // The file is read 4096 bytes at a time: the first line's CR is the last
  // byte of the first read, its LF the first of the second.
  const std::string first(4095, 'x');
  qvtest::WriteFile(TextFile(), first + "\r\n\r\nlast");
  RunZy([&](qv::Form*, QPlainTextEdit* text) {
    EXPECT_EQ(TextOf(text), QString::fromStdString(first) + QStringLiteral("\r\n\r\nlast\r\n"));
  });
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(ZyTest, EverySyllableStandsOverItsCharacter) {
  // Columns: a letter (tone-marked ones too) or a space takes one, a
  // character, full-width mark or ideographic space two; each character
  // of a line is drawn where its column begins.
  qvtest::WriteFile(TextFile(), qvtest::ReadFile(Fixture("pinyin_crlf.txt")));
  RunZy([&](qv::Form*, QPlainTextEdit* text) {
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(text->document()->documentLayout());
    ASSERT_TRUE(layout);
    const qreal column = QFontMetricsF(text->font()).horizontalAdvance(QLatin1Char('a'));
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
      layout->ensureBlockLayout(block);
      const QTextLine line = block.layout()->lineAt(0);
      ASSERT_TRUE(line.isValid());
      const QString s = block.text();
      int columns = 0;
      for (int i = 0; i < s.size(); ++i) {
        EXPECT_NEAR(line.cursorToX(i) - line.cursorToX(0), columns * column, 0.75)
            << "line \"" << s.toStdString() << "\" at " << i;
        const char16_t c = s.at(i).unicode();
        columns += (c >= 0x2E80 && c <= 0xFFE6 && !(c >= 0xFF61 && c <= 0xFFDC)) ? 2 : 1;
      }
    }
  });
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(ZyTest, TheFrameAndAReadOnlyBoxThatScrollsInsteadOfWrapping) {
  qvtest::WriteFile(TextFile(), qvtest::ReadFile(Fixture("pinyin_crlf.txt")));
  RunZy([&](qv::Form* f, QPlainTextEdit* text) {
    EXPECT_EQ(f->windowTitle(), QStringLiteral("拼音版"));
    EXPECT_EQ(f->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(f->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(f->size(), QSize(533, 471));
    EXPECT_EQ(f->minimumSize(), f->maximumSize());
    const QSize screen = qv::ScreenSize();
    EXPECT_LE(std::abs(f->geometry().center().x() - screen.width() / 2), 1);
    EXPECT_LE(std::abs(f->geometry().center().y() - screen.height() / 2), 1);

    EXPECT_EQ(text->geometry(), QRect(0, 0, 532, 433));
    EXPECT_EQ(text->font().family(), QStringLiteral("Noto Sans Mono CJK SC"));  // fixed half-width letters
    EXPECT_EQ(text->font().pixelSize(), 14);  // 10.5 pt
    EXPECT_FALSE(text->font().bold());
    auto* close = f->findChild<qv::CommandButton*>("Command1");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("关  闭"));
    EXPECT_EQ(close->geometry(), QRect(240, 440, 70, 25));
    // The button holds the focus; the box comes next.
    EXPECT_EQ(f->focusWidget(), close);
    QWidget* next = close->nextInFocusChain();
    while (next != close && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    EXPECT_EQ(next, text);

    // The long line reaches past the box: a horizontal scroll, no wrap.
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(text->document()->blockCount(), kLines.size() + 1);
    EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(text->horizontalScrollBar()->maximum(), 0);

    // Selectable and copyable, not editable.
    const QString before = TextOf(text);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text->textCursor().selectedText().size(), text->toPlainText().size());
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text->toPlainText());
    QTest::keyClicks(text, "abc");
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Return);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(TextOf(text), before);
    EXPECT_TRUE(text->isReadOnly());
  });
}

TEST_F(ZyTest, AMissingTextGivesTheErrorBoxBeforeTheWindowThenAnEmptyBox) {
  bool shown = false;
  RunZy([&](qv::Form*, QPlainTextEdit* text) {
    shown = true;
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_TRUE(ErrorBox(boxes_.calls()[0], qv::kErrFileNotFound)) << boxes_.calls()[0].text.toStdString();
    EXPECT_TRUE(boxes_.calls()[0].text.contains(QString::fromStdString(TextFile())));
    EXPECT_EQ(text->toPlainText(), QString());
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(boxes_.calls().size(), 1u);
}

TEST_F(ZyTest, AFileThatCannotBeReadGivesTheErrorBoxAndTheWindowStillOpens) {
  std::filesystem::create_directory(TextFile());  // opens, but reading fails
  bool shown = false;
  RunZy([&](qv::Form*, QPlainTextEdit* text) {
    shown = true;
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].title, QStringLiteral("系统警告"));
    EXPECT_EQ(text->toPlainText(), QString());
  });
  EXPECT_TRUE(shown);
}

TEST_F(ZyTest, TheCloseButtonUnloadsTheWindow) {
  qvtest::WriteFile(TextFile(), "a\r\n");
  QPointer<qv::Form> window;
  RunZy([&](qv::Form* f, QPlainTextEdit*) {
    window = f;
    QTest::mouseClick(f->findChild<qv::CommandButton*>("Command1"), Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
  });
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(boxes_.calls().empty());
}

}  // namespace
