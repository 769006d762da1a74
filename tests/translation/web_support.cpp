#include "web_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUrl>
#include <QWebEnginePage>
#include <optional>

#include "qv/error.h"
#include "qv/web.h"
#include "testing.h"

namespace qvtest {

QWebEngineView* ViewIn(QWidget* window) {
  auto* web = window->findChild<qv::WebBrowser*>(QStringLiteral("Web"));
  if (!web) web = window->findChild<qv::WebBrowser*>();
  return web ? qobject_cast<QWebEngineView*>(web->View()) : nullptr;
}

QVariant Eval(QWebEngineView* view, const QString& script, int timeoutMs) {
  // The result may come after the deadline: it must not write into a
  // finished frame.
  auto result = std::make_shared<std::optional<QVariant>>();
  view->page()->runJavaScript(script, [result](const QVariant& v) { *result = v; });
  PumpUntil([&] { return result->has_value(); }, timeoutMs);
  return result->value_or(QVariant());
}

bool WaitForDocument(QWebEngineView* view, const QString& path, int timeoutMs) {
  const QUrl want = QUrl::fromLocalFile(path);
  // A load that fails leaves the view's first, empty document: only its
  // end tells it apart. The window's load has not started when it shows.
  auto ended = std::make_shared<bool>(false);
  const auto c = QObject::connect(view, &QWebEngineView::loadFinished, [ended](bool) { *ended = true; });
  const bool done = PumpUntil(
      [&] {
        QWebEnginePage* page = view->page();
        if (page->isLoading()) return false;
        if (view->url() == want)
          return Eval(view, QStringLiteral("document.readyState"), 2000).toString() == QLatin1String("complete");
        return *ended && page->requestedUrl() == want;
      },
      timeoutMs);
  QObject::disconnect(c);
  return done;
}

QWidget* InputWidget(QWebEngineView* view) { return view->focusProxy() ? view->focusProxy() : view; }

void DoubleClick(QWidget* w, QPoint at) {
  // As the window system delivers it to a widget: the second press comes
  // as the double-click.
  const std::pair<QEvent::Type, Qt::MouseButtons> steps[] = {{QEvent::MouseButtonPress, Qt::LeftButton},
                                                             {QEvent::MouseButtonRelease, Qt::NoButton},
                                                             {QEvent::MouseButtonDblClick, Qt::LeftButton},
                                                             {QEvent::MouseButtonRelease, Qt::NoButton}};
  for (const auto& [type, buttons] : steps) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    Pump(20);
  }
}

bool ErrorBox(const qv::MsgBoxCall& c, int number) {
  return c.title == QStringLiteral("系统警告") && c.icon == qv::MsgIcon::Critical &&
         c.text.startsWith(QStringLiteral("系统发现错误。\r\n\r\n") + QString::fromStdString(qv::DescribeError(number)));
}

void FlushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

RecordingServer::RecordingServer() {
  tcp_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&tcp_, &QTcpServer::newConnection, [this] {
    while (QTcpSocket* s = tcp_.nextPendingConnection()) {
      const std::size_t index = records_.size();
      records_.push_back(QStringLiteral("tcp connection"));
      QObject::connect(s, &QTcpSocket::readyRead, [this, s, index] {
        records_[index] = QStringLiteral("tcp: ") + QString::fromLatin1(s->readAll().left(200));
      });
    }
  });
  udp_.bind(QHostAddress::LocalHost, 0);
  QObject::connect(&udp_, &QUdpSocket::readyRead, [this] {
    while (udp_.hasPendingDatagrams()) {
      udp_.receiveDatagram();
      records_.push_back(QStringLiteral("udp datagram"));
    }
  });
}

}  // namespace qvtest
