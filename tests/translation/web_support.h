#pragma once
// Reaching into the web browser control's page from tests: scripts, the
// view inside a window, and a recording server on the loopback address.
#include <QTcpServer>
#include <QUdpSocket>
#include <QVariant>
#include <QWebEngineView>
#include <memory>
#include <vector>

#include "qv/msgbox.h"

namespace qvtest {

// The engine's view inside `window` (through its web browser control).
QWebEngineView* ViewIn(QWidget* window);

// Runs `script` in the page and waits for its result (an invalid variant
// when none came within the deadline).
QVariant Eval(QWebEngineView* view, const QString& script, int timeoutMs = 30000);

// Waits until the navigation to the file `path` has ended, with its
// document complete or, when it could not be shown, an empty one.
bool WaitForDocument(QWebEngineView* view, const QString& path, int timeoutMs = 60000);

// The widget that receives the view's input.
QWidget* InputWidget(QWebEngineView* view);

// A double-click at `at`, as the window system delivers one to a widget
// (QTest's does not reach the page).
void DoubleClick(QWidget* w, QPoint at);

// Whether `c` is the components' error box reporting a failure whose
// description begins with that of `number`.
bool ErrorBox(const qv::MsgBoxCall& c, int number);

// Deletes the objects whose deletion is pending (closed windows).
void FlushDeletes();

// Accepts TCP connections and UDP datagrams on 127.0.0.1 and records each.
class RecordingServer {
 public:
  RecordingServer();
  quint16 tcpPort() const { return tcp_.serverPort(); }
  quint16 udpPort() const { return udp_.localPort(); }
  // One line per connection or datagram, with what it sent first.
  const std::vector<QString>& records() const { return records_; }

 private:
  QTcpServer tcp_;
  QUdpSocket udp_;
  std::vector<QString> records_;
};

}  // namespace qvtest
