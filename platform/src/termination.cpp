// Termination requests: signals reach the user-interface thread through a
// pipe; the application's quit (the session ending) is caught before the
// windows close in no particular order.
#include "qv/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <csignal>
#include <cerrno>

#include "qv/forms.h"

namespace qv {
namespace {

int gPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (gPipe[1] >= 0) (void)!write(gPipe[1], &byte, 1);
  errno = saved;
}

class QuitWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == QCoreApplication::instance() && e->type() == QEvent::Quit) UnloadAllForms();
    return false;
  }
};

}  // namespace

void CatchTerminationRequests() {
  auto* app = QCoreApplication::instance();
  if (!app || gPipe[0] >= 0) return;
  if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
    return;
  }
  auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, []() {
    char buf[64];
    while (read(gPipe[0], buf, sizeof buf) > 0) {
    }
    UnloadAllForms();
    QCoreApplication::quit();
  });
  app->installEventFilter(new QuitWatch(app));
  // Whatever ends the event loop, the windows still loaded unload in order.
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, []() { UnloadAllForms(); });
  struct sigaction sa{};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace qv
