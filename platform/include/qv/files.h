#pragma once
// Files as the windows use them: attributes, the existence test, deletion,
// text fields in code page 936, and pictures.
#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <cstddef>
#include <string>

#include "qv/export.h"

namespace qv {

enum FileAttr : int {
  kAttrNormal = 0,
  kAttrReadOnly = 1,
  kAttrHidden = 2,
  kAttrSystem = 4,
};

// The existence test before reading an optional file: true only for a
// regular file that is neither hidden nor a system file.
QV_EXPORT bool FileExists(const std::string& path);

// Replaces a file's attributes (hidden and system are kept in a user
// extended attribute). Throws Failure for a missing file.
QV_EXPORT void SetAttr(const std::string& path, int attributes);
QV_EXPORT int GetAttr(const std::string& path);

// Deletes a file, hidden or not. Throws Failure (file not found, ...).
QV_EXPORT void Kill(const std::string& path);
// Deletes a file and ignores every failure.
QV_EXPORT void KillQuiet(const std::string& path) noexcept;

// Code page 936 (GBK) text; malformed bytes decode to U+FFFD, never fail.
QV_EXPORT QString FromCodePage936(const QByteArray& bytes);
QV_EXPORT QByteArray ToCodePage936(const QString& text);

// Reads comma- and line-delimited fields from bytes: spaces before a field
// are skipped; a field that begins with a double quote runs to the next
// double quote (dropped) and may hold commas; a field ends at a comma or a
// line end (CR LF, LF or CR), consumed with it; an empty line is one empty
// field. Trailing spaces of an unquoted field are dropped.
class QV_EXPORT FieldReader {
 public:
  explicit FieldReader(QByteArray data);
  bool AtEnd() const;
  // Throws Failure (input past end of file) when no field is left.
  QByteArray Next();

 private:
  QByteArray data_;
  qsizetype pos_ = 0;
};

// The whole content of a file. Throws Failure (file not found, ...).
QV_EXPORT QByteArray ReadFileBytes(const std::string& path);

// A text file opened for reading fields in code page 936.
class QV_EXPORT TextInput {
 public:
  // Throws Failure when the file cannot be opened (file not found, ...).
  explicit TextInput(const std::string& path);
  bool Eof() const { return reader_.AtEnd(); }
  QString ReadField();

 private:
  FieldReader reader_;
};

// Writes `lines` to a file as code page 936 text, each ended by CR LF,
// replacing its content. Throws Failure on any failure.
QV_EXPORT void WriteTextLines(const std::string& path, const QStringList& lines);

// A settings file opened for writing as code page 936 text: the lines go to
// a new file beside it, which takes its place, whole, at Close(). Until
// then, and when anything fails, the earlier file stays as it was.
class QV_EXPORT TextOutput {
 public:
  // Throws Failure when the file cannot be made (path not found, ...) or
  // an existing one cannot be written.
  explicit TextOutput(const std::string& path);
  ~TextOutput();  // discards what was not closed
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  // Writes the text, then CR LF. Throws Failure.
  void WriteLine(const QString& text);
  // Puts the new file in place of the old. Throws Failure.
  void Close();

 private:
  void Discard() noexcept;
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// Loads a picture file (JPEG, PNG, GIF, BMP, ICO) judged by its content.
// Throws Failure: file not found, or invalid picture.
QV_EXPORT QPixmap LoadPicture(const std::string& path);

}  // namespace qv
