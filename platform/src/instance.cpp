#include "qv/instance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cerrno>
#include <map>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

constexpr int kActivateTimeoutMs = 2000;
constexpr int kProbeTimeoutMs = 200;
constexpr int kIdleClientMs = 5000;
constexpr qint64 kMaxRequest = 256;
// Keeps socket paths within the Unix limit (108 bytes with the NUL).
constexpr qsizetype kMaxSocketPath = 100;

struct State {
  std::map<QString, std::unique_ptr<QLockFile>> locks;  // held, by path
  QString title;
  QPointer<QLocalServer> server;
  QPointer<QWidget> mainWindow;
  std::function<void()> hook;
};

State& S() {
  static State s;
  return s;
}

// The socket an instance bearing `title` listens on.
QString SocketPath(const QString& dir, const QString& title) {
  QString p = dir + QStringLiteral("/title-") +
              QString::fromLatin1(QUrl::toPercentEncoding(title)) + QStringLiteral(".sock");
  if (QFile::encodeName(p).size() <= kMaxSocketPath) return p;
  // Long titles: a digest ('=' never appears in the encoded form).
  return dir + QStringLiteral("/title=") +
         QString::fromLatin1(
             QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex()) +
         QStringLiteral(".sock");
}

// True when a live server listens on `path`.
bool Answers(const QString& path) {
  QLocalSocket probe;
  probe.connectToServer(path);
  bool live = probe.waitForConnected(kProbeTimeoutMs);
  probe.abort();
  return live;
}

void BringToFront(QWidget* w) {
  const Qt::WindowStates st = w->windowState();
  if (st & Qt::WindowFullScreen)
    w->showFullScreen();
  else if (st & Qt::WindowMaximized)
    w->showMaximized();
  else if ((st & Qt::WindowMinimized) || !w->isVisible())
    w->showNormal();
  w->raise();
  w->activateWindow();
}

// Brings this instance's window to the front and runs the hook.
void ActivateHere() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) w = S().mainWindow.data();
    if (!w) {
      for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t->isVisible()) {
          w = t;
          break;
        }
      }
    }
    if (w) BringToFront(w->window());
  }
  if (std::function<void()> hook = S().hook) hook();
}

}  // namespace

// Answers the whole request lines a client has sent: "activate\n" runs
// `activate` and is answered "ok\n", anything else "unknown\n". False when
// the client has sent more than a request may hold without ending it. The
// client may be gone once `activate` has run.
QV_EXPORT bool AnswerTitleRequests(QIODevice* client, const std::function<void()>& activate);
bool AnswerTitleRequests(QIODevice* client, const std::function<void()>& activate) {
  QPointer<QIODevice> guard(client);
  while (guard && client->canReadLine()) {
    QByteArray line = client->readLine(kMaxRequest).trimmed();
    if (line == "activate") {
      activate();
      if (guard) client->write("ok\n");
    } else {
      client->write("unknown\n");
    }
  }
  return !guard || client->bytesAvailable() <= kMaxRequest;
}

namespace {

// Answers one client: "activate\n" → "ok\n".
void Serve(QLocalSocket* c) {
  QTimer::singleShot(kIdleClientMs, c, [c] { c->abort(); });
  QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
  QObject::connect(c, &QLocalSocket::readyRead, c, [c] {
    if (!AnswerTitleRequests(c, &ActivateHere)) c->abort();
  });
}

}  // namespace

QString RuntimeDir() {
  QByteArray env = qgetenv("QIRAVO_RUNTIME_DIR");
  if (!env.isEmpty()) {
    QString d = QFile::decodeName(env);
    QDir().mkpath(d);
    return QFileInfo(d).isDir() ? d : QString();
  }
  env = qgetenv("XDG_RUNTIME_DIR");
  if (!env.isEmpty() && QFileInfo(QFile::decodeName(env)).isDir()) return QFile::decodeName(env);

  // A private folder of our own: refused when someone else owns it.
  const QString d = QStringLiteral("/tmp/qiravo-%1").arg(getuid());
  const QByteArray p = QFile::encodeName(d);
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
    return {};
  if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0) return {};
  return d;
}

bool PrevInstance(const QString& programName) {
  const QString dir = RuntimeDir();
  if (dir.isEmpty()) return false;  // cannot tell: let this one run
  QString name = programName;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".lock");
  auto& locks = S().locks;
  if (locks.count(path)) return false;  // this process is the instance

  auto lock = std::make_unique<QLockFile>(path);
  lock->setStaleLockTime(0);  // a live owner's lock never goes stale by age
  bool taken = lock->tryLock(0);
  if (!taken && lock->error() == QLockFile::LockFailedError) {
    // The owner is gone, or died before writing who it was. Removal only
    // succeeds when no live process holds the file.
    qint64 pid = 0;
    QString host, app;
    const bool known = lock->getLockInfo(&pid, &host, &app);
    const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
    if (!known || (here && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH)) {
      if (lock->removeStaleLockFile()) taken = lock->tryLock(0);
    }
    if (!taken) return true;
  }
  if (taken) locks[path] = std::move(lock);
  return false;
}

void SetAppTitle(const QString& title) {
  State& s = S();
  if (title == s.title && s.server && s.server->isListening()) return;
  s.title = title;
  if (s.server) {
    s.server->close();  // removes the socket file at once
    s.server->deleteLater();
    s.server = nullptr;
  }
  if (title.isEmpty() || !QCoreApplication::instance()) return;
  const QString dir = RuntimeDir();
  if (dir.isEmpty()) return;
  const QString path = SocketPath(dir, title);
  if (QFileInfo::exists(path)) {
    if (Answers(path)) return;  // another live instance bears this title
    QLocalServer::removeServer(path);  // left by a dead process
  }
  auto* server = new QLocalServer(QCoreApplication::instance());
  if (!server->listen(path)) {
    delete server;
    return;
  }
  QObject::connect(server, &QLocalServer::newConnection, server, [server] {
    while (QLocalSocket* c = server->nextPendingConnection()) Serve(c);
  });
  s.server = server;
}

QString AppTitle() { return S().title; }

bool AppActivate(const QString& title) {
  if (title.isEmpty()) return false;
  State& s = S();
  if (s.server && s.server->isListening() && title == s.title) {
    ActivateHere();  // ourselves: a blocking round trip would never be answered
    return true;
  }
  const QString dir = RuntimeDir();
  if (dir.isEmpty()) return false;
  const QString path = SocketPath(dir, title);
  if (!QFileInfo::exists(path)) return false;

  QDeadlineTimer deadline(kActivateTimeoutMs);
  QLocalSocket sock;
  sock.connectToServer(path);
  if (!sock.waitForConnected(int(deadline.remainingTime()))) return false;
  sock.write("activate\n");
  if (!sock.waitForBytesWritten(int(deadline.remainingTime()))) return false;
  QByteArray reply;
  while (!reply.contains('\n') && reply.size() < kMaxRequest && !deadline.hasExpired()) {
    if (!sock.waitForReadyRead(int(deadline.remainingTime()))) break;
    reply += sock.readAll();
  }
  sock.abort();
  return reply.startsWith("ok\n");
}

void SetMainWindow(QWidget* window) { S().mainWindow = window; }

void SetActivationHook(std::function<void()> hook) { S().hook = std::move(hook); }

}  // namespace qv
