// The web engine behind the web browser control: QtWebEngine on local
// files, in an off-the-record profile that lets only local files through.
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "engine_api.h"
#include "qv/export.h"

namespace {

// A file on this machine: the file scheme with no host.
bool IsLocalFile(const QUrl& url) {
  return url.scheme() == QLatin1String("file") && url.host().isEmpty();
}

// Every request of every page passes here; anything but a local file is
// refused, and the page sees an ordinary failed load.
class LocalFilesOnly : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!IsLocalFile(info.requestUrl())) info.block(true);
  }
};

// A page that stays on the file it was sent to: links, scripts and dropped
// files cannot take the main frame elsewhere.
class LocalPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  void SetHome(const QUrl& url) { home_ = url.adjusted(QUrl::RemoveFragment); }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame) return IsLocalFile(url);
    return url.adjusted(QUrl::RemoveFragment) == home_;
  }
  // Script messages are the page's own business.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  QUrl home_;
};

// The engine's start-up report stays off: besides filling the error
// output, Qt 6.4 writes it from a shared graphics context that a program
// without one does not have, and crashes.
QLoggingCategory::CategoryFilter gPreviousFilter = nullptr;
void QuietStartupReport(QLoggingCategory* category) {
  if (gPreviousFilter) gPreviousFilter(category);
  if (qstrcmp(category->categoryName(), "qt.webenginecontext") == 0) {
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
      category->setEnabled(type, false);
  }
}

void PrepareEnvironment() {
  // Chromium's sandbox cannot run as root; only then is it switched off.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Peer-to-peer connections do not pass the request interceptor: they
  // may use a proxy only, and there is none.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
  gPreviousFilter = QLoggingCategory::installFilter(&QuietStartupReport);
}

QWebEngineProfile* Profile() {
  static QWebEngineProfile* profile = [] {
    // No storage name: off the record, nothing is written to disk.
    // Kept until the process ends: every page must go before its profile.
    auto* p = new QWebEngineProfile();
    p->setUrlRequestInterceptor(new LocalFilesOnly(p));
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    p->setSpellCheckEnabled(false);
    QWebEngineSettings* s = p->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // A missing file shows an empty page rather than an error page.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    return p;
  }();
  return profile;
}

QWidget* CreateView(QWidget* parent) {
  static const bool prepared = (PrepareEnvironment(), true);
  (void)prepared;
  QWebEngineProfile* profile = Profile();
  auto* view = new QWebEngineView(parent);
  view->setPage(new LocalPage(profile, view));
  view->setContextMenuPolicy(Qt::NoContextMenu);
  view->setAcceptDrops(false);
  return view;
}

void Navigate(QWidget* widget, const QString& path) {
  auto* view = qobject_cast<QWebEngineView*>(widget);
  if (!view) return;
  const QUrl url = QUrl::fromLocalFile(path);
  if (auto* page = dynamic_cast<LocalPage*>(view->page())) page->SetHome(url);
  view->load(url);
}

const QvWebEngine kEngine = {kWebEngineAbi, &CreateView, &Navigate};

}  // namespace

extern "C" QV_EXPORT const QvWebEngine* qvweb_engine() { return &kEngine; }
