// The web browser control: plain file paths, and nothing leaves the
// machine whatever a page tries.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <filesystem>

#include "qv/web.h"
#include "testing.h"
#include "web_support.h"

namespace {

using qvtest::Eval;

std::string Fixture(const std::string& name) { return qvtest::SourceDir() + "/tests/translation/fixtures/" + name; }

// A shown control of the window's size.
struct Browser {
  qv::WebBrowser web;
  Browser() {
    web.resize(533, 433);
    web.show();
  }
  QWebEngineView* Show(const std::string& path) {
    web.Navigate(QString::fromStdString(path));
    auto* view = qobject_cast<QWebEngineView*>(web.View());
    EXPECT_TRUE(view);
    if (view) {
      EXPECT_TRUE(qvtest::WaitForDocument(view, QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
    }
    return view;
  }
};

TEST(WebBrowser, NavigatesToAPlainPathWhateverItsCharacters) {
  qvtest::TempDir dir;
  const std::string page = qvtest::ReadFile(Fixture("plain.htm"));
  for (const std::string folder : {"plain", "with space", "译文 #1?x=2", "http:"}) {
    SCOPED_TRACE(folder);
    const std::string path = dir.file(folder) + "/temp.htm";
    std::filesystem::create_directories(dir.file(folder));
    qvtest::WriteFile(path, page);
    Browser b;
    QWebEngineView* view = b.Show(path);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->url().toLocalFile(), QString::fromStdString(path));
    EXPECT_EQ(Eval(view, "document.title").toString(), QStringLiteral("无脚本的页"));
  }
}

TEST(WebBrowser, APageReachesNothingOutsideTheMachine) {
  qvtest::TempDir dir;
  qvtest::RecordingServer server;
  ASSERT_NE(server.tcpPort(), 0);
  ASSERT_NE(server.udpPort(), 0);
  std::string page = qvtest::ReadFile(Fixture("remote.htm"));
  for (auto [key, port] : {std::pair{std::string("@PORT@"), server.tcpPort()}, {std::string("@UDP@"), server.udpPort()}}) {
    for (auto at = page.find(key); at != std::string::npos; at = page.find(key))
      page.replace(at, key.size(), std::to_string(port));
  }
  qvtest::WriteFile(dir.file("temp.htm"), page);
  qvtest::WriteFile(dir.file("local.png"), qvtest::ReadFile(Fixture("local.png")));

  Browser b;
  QWebEngineView* view = b.Show(dir.file("temp.htm"));
  ASSERT_TRUE(view);
  // Every attempt of the script has failed by the time it settles. (A
  // request that got through would leave the page waiting for its answer.)
  EXPECT_TRUE(qvtest::PumpUntil([&] { return Eval(view, "done !== null").toBool(); }, 60000));
  const QString outcomes = Eval(view, "done").toString();
  EXPECT_FALSE(outcomes.contains(QLatin1String("ok"))) << outcomes.toStdString();
  // Then it tries to leave: a form and a navigation.
  Eval(view, "leave()");

  // The page's own content still shows, its local picture included.
  EXPECT_EQ(Eval(view, "document.getElementById('local').innerText").toString(), QStringLiteral("本机的内容照常显示。"));
  EXPECT_TRUE(qvtest::PumpUntil([&] { return Eval(view, "document.getElementById('localImage').naturalWidth").toInt() == 16; },
                                30000));
  // Late connections (prefetches, the navigation) would come meanwhile.
  qvtest::Pump(1500);
  EXPECT_EQ(view->url(), QUrl::fromLocalFile(QString::fromStdString(dir.file("temp.htm"))));
  EXPECT_EQ(Eval(view, "document.title").toString(), QStringLiteral("本机的页"));
  for (const QString& r : server.records()) ADD_FAILURE() << "reached the recording server: " << r.toStdString();
}

}  // namespace
