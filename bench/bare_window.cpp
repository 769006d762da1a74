// A bare Qt window, borderless over the whole screen and painted with a
// gradient: the reference for recitor's cold start.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {
class BareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(20, 40, 120));
    g.setColorAt(1, QColor(250, 220, 60));
    p.fillRect(rect(), g);
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareWindow w;
  w.setWindowTitle(QStringLiteral("Qiravo"));
  w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  w.setGeometry(QGuiApplication::primaryScreen()->geometry());
  w.show();
  return QApplication::exec();
}
