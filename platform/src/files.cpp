// Attributes, existence test, deletion, code page 936 text, pictures.
#include "qv/files.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <QStringList>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "qv/error.h"

namespace qv {
namespace {

constexpr const char* kAttrName = "user.qiravo.attributes";

// Attributes of files on file systems without user extended attributes,
// kept for the life of the process.
std::mutex gAttrMutex;
std::map<std::pair<dev_t, ino_t>, int> gAttrFallback;

int StoredAttr(const std::string& path, const struct stat& st) {
  char buf[16] = {};
  ssize_t n = getxattr(path.c_str(), kAttrName, buf, sizeof buf - 1);
  if (n > 0) return std::atoi(buf) & (kAttrHidden | kAttrSystem);
  std::lock_guard<std::mutex> lock(gAttrMutex);
  auto it = gAttrFallback.find({st.st_dev, st.st_ino});
  return it == gAttrFallback.end() ? 0 : it->second;
}

}  // namespace

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (StoredAttr(path, st) & (kAttrHidden | kAttrSystem)) == 0;
}

int GetAttr(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) Raise(ErrorFromErrno(errno), path);
  int attr = StoredAttr(path, st);
  if (access(path.c_str(), W_OK) != 0 && errno == EACCES) attr |= kAttrReadOnly;
  return attr;
}

void SetAttr(const std::string& path, int attributes) {
  struct stat st{};
  if (path.empty()) Raise(kErrBadFileName);
  if (stat(path.c_str(), &st) != 0) Raise(ErrorFromErrno(errno), path);
  int keep = attributes & (kAttrHidden | kAttrSystem);
  int rc;
  if (keep == 0) {
    rc = removexattr(path.c_str(), kAttrName);
    if (rc != 0 && (errno == ENODATA)) rc = 0;
  } else {
    std::string v = std::to_string(keep);
    rc = setxattr(path.c_str(), kAttrName, v.data(), v.size(), 0);
  }
  if (rc != 0) {
    if (errno != ENOTSUP && errno != EOPNOTSUPP) Raise(ErrorFromErrno(errno), path);
    std::lock_guard<std::mutex> lock(gAttrMutex);
    if (keep) gAttrFallback[{st.st_dev, st.st_ino}] = keep;
    else gAttrFallback.erase({st.st_dev, st.st_ino});
  }
  // Read-only maps to the owner's write permission.
  mode_t mode = st.st_mode & 07777;
  mode_t want = (attributes & kAttrReadOnly) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (want != mode && chmod(path.c_str(), want) != 0) Raise(ErrorFromErrno(errno), path);
}

void Kill(const std::string& path) {
  struct stat st{};
  if (path.empty()) Raise(kErrBadFileName);
  if (lstat(path.c_str(), &st) != 0) Raise(ErrorFromErrno(errno), path);
  if (S_ISDIR(st.st_mode)) Raise(kErrFileNotFound, path);
  if (unlink(path.c_str()) != 0) Raise(ErrorFromErrno(errno), path);
  std::lock_guard<std::mutex> lock(gAttrMutex);
  gAttrFallback.erase({st.st_dev, st.st_ino});
}

void KillQuiet(const std::string& path) noexcept {
  try {
    Kill(path);
  } catch (...) {
  }
}

namespace {
QByteArray Convert(const char* to, const char* from, const QByteArray& in, bool* ok) {
  *ok = false;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  QByteArray out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.constData());
  size_t srcLeft = static_cast<size_t>(in.size());
  char* dst = out.data();
  size_t dstLeft = static_cast<size_t>(out.size());
  bool clean = true;
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      qsizetype used = dst - out.data();
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = static_cast<size_t>(out.size() - used);
      continue;
    }
    // Malformed or incomplete input: skip one byte.
    clean = false;
    ++src;
    --srcLeft;
  }
  iconv_close(cd);
  out.resize(dst - out.data());
  *ok = clean;
  return out;
}
}  // namespace

QString FromCodePage936(const QByteArray& bytes) {
  // Plain ASCII needs no conversion.
  bool ascii = true;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return QString::fromLatin1(bytes);
  bool clean = false;
  QByteArray whole = Convert("UTF-8", "GBK", bytes, &clean);
  if (clean) return QString::fromUtf8(whole);
  QString result;
  qsizetype i = 0;
  // Decode run by run so that a malformed byte becomes U+FFFD.
  QByteArray run;
  auto flush = [&]() {
    if (run.isEmpty()) return;
    bool ok = false;
    QByteArray u = Convert("UTF-8", "GBK", run, &ok);
    result += QString::fromUtf8(u);
    run.clear();
  };
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      run.append(static_cast<char>(c));
      ++i;
    } else if (c >= 0x81 && c <= 0xFE && i + 1 < bytes.size()) {
      unsigned char d = static_cast<unsigned char>(bytes[i + 1]);
      if (d >= 0x40 && d <= 0xFE && d != 0x7F) {
        QByteArray pair = bytes.mid(i, 2);
        bool ok = false;
        QByteArray u = Convert("UTF-8", "GBK", pair, &ok);
        if (ok && !u.isEmpty()) {
          run.append(pair);
        } else {
          flush();
          result += QChar(0xFFFD);
        }
        i += 2;
      } else {
        flush();
        result += QChar(0xFFFD);
        ++i;
      }
    } else {
      flush();
      result += QChar(0xFFFD);
      ++i;
    }
  }
  flush();
  return result;
}

QByteArray ToCodePage936(const QString& text) {
  QByteArray out;
  for (QChar ch : text) {
    if (ch.unicode() < 0x80) {
      out.append(static_cast<char>(ch.unicode()));
      continue;
    }
    bool ok = false;
    QByteArray g = Convert("GBK", "UTF-8", QString(ch).toUtf8(), &ok);
    out.append(ok && !g.isEmpty() ? g : QByteArray("?"));
  }
  return out;
}

FieldReader::FieldReader(QByteArray data) : data_(std::move(data)) {}

bool FieldReader::AtEnd() const { return pos_ >= data_.size(); }

QByteArray FieldReader::Next() {
  const qsizetype n = data_.size();
  while (pos_ < n && data_[pos_] == ' ') ++pos_;
  if (pos_ >= n) Raise(kErrInputPastEnd);
  auto endOfLine = [&](qsizetype p) { return data_[p] == '\r' || data_[p] == '\n'; };
  auto consumeDelimiter = [&]() {
    if (pos_ >= n) return;
    if (data_[pos_] == ',') {
      ++pos_;
    } else if (data_[pos_] == '\r') {
      ++pos_;
      if (pos_ < n && data_[pos_] == '\n') ++pos_;
    } else if (data_[pos_] == '\n') {
      ++pos_;
    }
  };
  QByteArray field;
  if (data_[pos_] == '"') {
    qsizetype close = data_.indexOf('"', pos_ + 1);
    if (close < 0) close = n;
    field = data_.mid(pos_ + 1, close - pos_ - 1);
    pos_ = close < n ? close + 1 : n;
    // Whatever stands between the closing quote and the delimiter is dropped.
    while (pos_ < n && data_[pos_] != ',' && !endOfLine(pos_)) ++pos_;
    consumeDelimiter();
    return field;
  }
  qsizetype start = pos_;
  while (pos_ < n && data_[pos_] != ',' && !endOfLine(pos_)) ++pos_;
  field = data_.mid(start, pos_ - start);
  while (!field.isEmpty() && field.back() == ' ') field.chop(1);
  consumeDelimiter();
  return field;
}

QByteArray ReadFileBytes(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Raise(ErrorFromErrno(errno), path);
  struct stat st{};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(fd);
    Raise(e == EISDIR ? kErrPathFileAccess : ErrorFromErrno(e), path);
  }
  QByteArray data;
  char buf[65536];
  for (;;) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      Raise(ErrorFromErrno(e), path);
    }
    if (r == 0) break;
    data.append(buf, r);
  }
  close(fd);
  return data;
}

TextInput::TextInput(const std::string& path) : reader_(ReadFileBytes(path)) {}

QString TextInput::ReadField() { return FromCodePage936(reader_.Next()); }

void WriteTextLines(const std::string& path, const QStringList& lines) {
  QByteArray bytes;
  for (const QString& l : lines) {
    bytes += ToCodePage936(l);
    bytes += "\r\n";
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Raise(ErrorFromErrno(errno), path);
  qsizetype done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (w < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      Raise(ErrorFromErrno(e), path);
    }
    done += w;
  }
  if (close(fd) != 0) Raise(ErrorFromErrno(errno), path);
}

TextOutput::TextOutput(const std::string& path) : path_(path) {
  if (path.empty()) Raise(kErrBadFileName);
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Raise(kErrPathFileAccess, path);
    if (access(path.c_str(), W_OK) != 0) Raise(ErrorFromErrno(errno), path);
  }
  temp_ = path + ".XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    temp_.clear();
    // With the file created, a missing name means a missing folder.
    Raise(e == ENOENT ? kErrPathNotFound : ErrorFromErrno(e), path);
  }
  fchmod(fd_, S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644);
}

TextOutput::~TextOutput() { Discard(); }

void TextOutput::Discard() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void TextOutput::WriteLine(const QString& text) {
  if (fd_ < 0) Raise(kErrBadFileName, path_);
  const QByteArray bytes = ToCodePage936(text) + "\r\n";
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t w = write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (w < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      Discard();
      Raise(e == EFBIG ? kErrDiskFull : ErrorFromErrno(e), path_);
    }
    done += w;
  }
}

void TextOutput::Close() {
  if (fd_ < 0) Raise(kErrBadFileName, path_);
  if (fsync(fd_) != 0 || close(fd_) != 0) {
    const int e = errno;
    fd_ = -1;
    Discard();
    Raise(ErrorFromErrno(e), path_);
  }
  fd_ = -1;
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    const int e = errno;
    Discard();
    Raise(ErrorFromErrno(e), path_);
  }
  temp_.clear();
  // The new name is kept on disk too.
  const std::string::size_type slash = path_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path_.substr(0, slash));
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

QPixmap LoadPicture(const std::string& path) {
  QByteArray data = ReadFileBytes(path);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) Raise(kErrInvalidPicture, path);
  return QPixmap::fromImage(image);
}

}  // namespace qv
