// The shared helpers, one instance per deliverable.
#include "child.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QHashFunctions>
#include <QPixmapCache>
#include <QWidget>
#include <cerrno>
#include <exception>
#include <mutex>

#include "qv/error.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "qv/media.h"
#include "qv/module.h"
#include "qv/msgbox.h"
#include "qv/skin.h"
#include "qv/tempfiles.h"

namespace {

// The whole wave image of the last sound started by PlayResourceSound.
std::vector<unsigned char> gHeldWave;

bool ResourceBytes(int id, const std::string& type, const unsigned char** data, std::size_t* size) {
  return qv::FindResource(*qiravo_module(), type, id, data, size);
}

}  // namespace

std::string ProgramFolder() {
  return qv::ModuleFolderOf(reinterpret_cast<const void*>(&ProgramFolder));
}

std::string InProgramFolder(const std::string& name) {
  std::string folder = ProgramFolder();
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::int32_t SaveResourceToFile(std::int16_t id, const std::string& type, const std::string& path) {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!ResourceBytes(id, type, &data, &size)) return qv::kErrFileNotFound;
  if (path.empty()) return qv::kErrBadFileName;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return qv::ErrorFromErrno(errno);
  std::size_t done = 0;
  while (done < size) {
    ssize_t w = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      int err = qv::ErrorFromErrno(errno);
      close(fd);
      return err;
    }
    done += static_cast<std::size_t>(w);
  }
  if (close(fd) != 0) return qv::ErrorFromErrno(errno);
  return 0;
}

bool CreateTempFileName(const std::string& folder, const std::string& prefix, std::int16_t unique,
                        std::string& name) {
  std::string dir = folder;
  if (dir.empty()) {
    char path[255];
    std::uint32_t n = qv::GetTempPathA(sizeof path, path);
    if (n == 0 || n >= sizeof path) return false;
    dir = TrimAtNul(std::string(path, n));
  }
  char buffer[qv::kMaxPath] = {};
  std::uint32_t r = qv::GetTempFileNameA(dir.c_str(), prefix.c_str(),
                                         static_cast<std::uint16_t>(unique), buffer);
  name = TrimAtNul(std::string(buffer, sizeof buffer));
  if (r == 0) name.clear();
  return r > 0;
}

std::string TrimAtNul(const std::string& text) {
  auto nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

QPixmap LoadResourcePicture(std::int32_t id, const std::string& type, const std::string& path) {
  if (id < -32768 || id > 32767) return {};
  std::string file = path;
  bool temporary = false;
  if (file.empty()) {
    if (!CreateTempFileName("", "~rs", 0, file)) return {};
    temporary = true;
  }
  QPixmap picture;
  if (SaveResourceToFile(static_cast<std::int16_t>(id), type, file) == 0) {
    try {
      picture = qv::LoadPicture(file);
    } catch (...) {
      picture = QPixmap();
    }
  }
  if (temporary) qv::KillQuiet(file);
  return picture;
}

void StopWaveSound() { qv::sndPlaySoundA(nullptr, qv::SND_SYNC); }

void PlayWaveBuffer(std::vector<unsigned char>& bytes) {
  if (bytes.empty()) return;
  qv::sndPlaySoundA(bytes.data(), qv::SND_ASYNC | qv::SND_NODEFAULT | qv::SND_MEMORY, bytes.size());
}

void PlayResourceSound(std::int32_t id, const std::string& type) {
  try {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!ResourceBytes(id, type, &data, &size)) return;
    std::vector<unsigned char> next(data, data + size);
    // The new image is played from its own buffer first; the old one is
    // released only once the new sound has replaced it.
    PlayWaveBuffer(next);
    gHeldWave.swap(next);
  } catch (...) {
  }
}

QString SystemErrorText(const QString& description) {
  QString line = qiravo_module()->isProgram ? QStringLiteral("系统发现错误")
                                            : QStringLiteral("系统发现错误。");
  return line + QStringLiteral("\r\n\r\n") + description;
}

void ShowSystemError() {
  QString description = QStringLiteral("未知错误");
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      description = QString::fromUtf8(ex.what());
    } catch (...) {
    }
  }
  qv::MsgBox(SystemErrorText(description), QStringLiteral("系统警告"), qv::MsgIcon::Critical);
}

void ApplySkinAndCentre(qv::SkinControl& skin, QWidget* pic) {
  skin.LoadSkinFile(QString::fromStdString(InProgramFolder("skin.skn")));
  skin.ApplySkin(pic);
  QSize screen = qv::ScreenSize();
  QPoint pos = qv::CentredPosition(QSize(screen.width() * qv::kTwipsPerPixel, screen.height() * qv::kTwipsPerPixel),
                                   QSize(12000, 9000));
  qv::Move(pic, pos.x(), pos.y());
}

bool ReadResource(const std::string& type, int id, QByteArray& out) {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!ResourceBytes(id, type, &data, &size)) return false;
  out = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  return true;
}

QPixmap ResourcePixmap(const std::string& type, int id) {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!ResourceBytes(id, type, &data, &size)) return {};
  // Decoded once per process: a window built again (each reader opening)
  // finds its pictures in Qt's pixmap cache, and so does another
  // deliverable that stores the same picture.
  const QByteArrayView bytes(data, static_cast<qsizetype>(size));
  const QString key = QStringLiteral("qv-picture-%1-%2").arg(qHash(bytes), 0, 16).arg(size);
  QPixmap pm;
  if (QPixmapCache::find(key, &pm)) return pm;
  pm.loadFromData(data, static_cast<uint>(size));
  if (!pm.isNull()) QPixmapCache::insert(key, pm);
  return pm;
}
