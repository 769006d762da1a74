// Another instance of the program, driven by the instance tests.
//   hold <program> <title> <ms>  takes the instance lock, bears <title>,
//                                shows a minimized main window, prints
//                                "ready", then "activated <state>" on each
//                                activation; exits after <ms>. Prints
//                                "busy" and exits 2 when the lock is taken.
//   activate <title>             exits 0 when AppActivate(<title>) succeeds.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "qv/instance.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == "activate") return qv::AppActivate(args[2]) ? 0 : 1;
  if (args.size() != 5 || args[1] != "hold") return 3;

  if (qv::PrevInstance(args[2])) {
    std::printf("busy\n");
    return 2;
  }
  QWidget main;
  main.resize(100, 100);
  main.showMinimized();
  qv::SetMainWindow(&main);
  qv::SetAppTitle(args[3]);
  qv::SetActivationHook([&main] {
    std::printf("activated minimized=%d visible=%d\n", main.isMinimized() ? 1 : 0,
                main.isVisible() ? 1 : 0);
    std::fflush(stdout);
  });
  QTimer::singleShot(args[4].toInt(), &app, &QApplication::quit);
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
