// The pinyin window.
#include "zy.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cerrno>
#include <cmath>

#include "child.h"
#include "qv/error.h"
#include "qv/files.h"

namespace {

// A text file read line by line; a line ends at CR LF, CR or LF, and a last
// line without an end counts as a line. Closed however the reading ends.
class LineFile {
 public:
  explicit LineFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) qv::Raise(qv::ErrorFromErrno(errno), path);
  }
  ~LineFile() { close(fd_); }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // The next line without its end; false at the end of the file. Throws
  // Failure when reading fails.
  bool Next(QByteArray& line) {
    for (;;) {
      for (qsizetype i = pos_; i < buffer_.size(); ++i) {
        const char c = buffer_[i];
        if (c != '\r' && c != '\n') continue;
        // A CR at the end of what was read may be the first half of CR LF.
        if (c == '\r' && i + 1 == buffer_.size() && !eof_) break;
        line = buffer_.mid(pos_, i - pos_);
        pos_ = i + 1;
        if (c == '\r' && pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
        return true;
      }
      if (eof_) {
        if (pos_ >= buffer_.size()) return false;
        line = buffer_.mid(pos_);
        pos_ = buffer_.size();
        return true;
      }
      Fill();
    }
  }

 private:
  void Fill() {
    buffer_.remove(0, pos_);
    pos_ = 0;
    char chunk[4096];
    ssize_t n;
    do {
      n = read(fd_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) qv::Raise(qv::ErrorFromErrno(errno));
    if (n == 0) eof_ = true;
    buffer_.append(chunk, n);
  }

  int fd_;
  QByteArray buffer_;
  qsizetype pos_ = 0;
  bool eof_ = false;
};

// Whether a character takes two columns: CJK characters, their punctuation
// and the ideographic space, full-width forms.
bool TwoColumns(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Sets every character of `box` to a whole number of columns (half the
// font's em), so that a syllable written over its character stays there
// whatever width the font gives tone-marked letters or fallback glyphs.
void AlignColumns(QPlainTextEdit* box) {
  const QFont font = box->font();
  const QFontMetricsF metrics(font);
  const qreal column = metrics.horizontalAdvance(QLatin1Char('a'));
  QTextDocument* doc = box->document();
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    for (qsizetype i = 0; i < text.size();) {
      const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                             ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                             : text.at(i).unicode();
      const qsizetype len = c > 0xFFFF ? 2 : 1;
      const qreal natural = metrics.horizontalAdvance(text.mid(i, len));
      const qreal spacing = (TwoColumns(c) ? 2 : 1) * column - natural;
      if (std::abs(spacing) > 0.01) {
        QTextCharFormat format;
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(spacing);
        cursor.setPosition(block.position() + static_cast<int>(i));
        cursor.setPosition(block.position() + static_cast<int>(i + len), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
      }
      i += len;
    }
  }
  cursor.endEditBlock();
}

}  // namespace

zy::zy() {
  setObjectName(QStringLiteral("zy"));
  setWindowTitle(QStringLiteral("拼音版"));
  MakeToolWindow(7995, 7065);

  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName("Text1");
  qv::Place(Text1, 0, 0, 7980, 6495);
  Text1->setReadOnly(true);
  Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // "宋体" 10.5 pt, in a face with its metrics: the texts set each syllable
  // over its character by columns (a letter or a space one, a character two);
  // AlignColumns keeps every character to its columns.
  QFont font = qv::WinFont(QStringLiteral("宋体"), 10.5, false);
  font.setFamily(QStringLiteral("Noto Sans Mono CJK SC"));
  font.setFixedPitch(true);
  Text1->setFont(font);

  Command1 = new qv::CommandButton(QStringLiteral("关  闭"), this);
  Command1->setObjectName("Command1");
  qv::Place(Command1, 3600, 6600, 1050, 375);
  connect(Command1, &qv::CommandButton::Click, this, [this]() { Command1_Click(); });

  setTabOrder(Command1, Text1);
  Command1->setFocus();
}

void zy::Form_Load() { LoadPinyinText(); }

void zy::LoadPinyinText() {
  const std::string path = InProgramFolder("temp.txt");
  QString text;
  Text1->clear();
  try {
    {
      LineFile file(path);
      QByteArray line;
      while (file.Next(line)) text += qv::FromCodePage936(line) + QStringLiteral("\r\n");
    }
    Text1->setPlainText(text);
    AlignColumns(Text1);
    qv::Kill(path);
  } catch (...) {
    // What was read so far stays shown.
    Text1->setPlainText(text);
    AlignColumns(Text1);
    qv::KillQuiet(path);
    ShowSystemError();
  }
}

void zy::Command1_Click() { Unload(); }
