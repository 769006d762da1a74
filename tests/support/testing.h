#pragma once
// Shared test helpers: scratch folders, file bytes, recorded message boxes.
#include <QString>
#include <string>
#include <vector>

#include "qv/msgbox.h"

namespace qvtest {

// A fresh empty folder, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// Names in `folder` that begin with `prefix`.
std::vector<std::string> ListPrefix(const std::string& folder, const std::string& prefix);

// Records every message box while alive, answering each at once.
class MsgBoxRecorder {
 public:
  MsgBoxRecorder();
  ~MsgBoxRecorder();
  const std::vector<qv::MsgBoxCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); }

 private:
  std::vector<qv::MsgBoxCall> calls_;
};

// Runs the Qt event loop for `ms` milliseconds.
void Pump(int ms);
// Pumps until `pred` is true or `timeoutMs` has passed; returns pred().
template <typename Pred>
bool PumpUntil(Pred pred, int timeoutMs);

// Folder of the build's staged deliverables and the source tree.
std::string StageDir();
std::string SourceDir();

}  // namespace qvtest

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Pred>
bool qvtest::PumpUntil(Pred pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return pred();
}
