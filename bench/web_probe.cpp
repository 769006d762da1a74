#include "web_probe.h"

#include <dirent.h>
#include <unistd.h>

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

namespace {

// Pixels that differ from the corner's colour: an empty page has none.
bool ShowsContent(const QImage& image) {
  if (image.isNull()) return false;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  const QRgb corner = img.pixel(0, 0);
  int differing = 0;
  for (int y = 0; y < img.height(); y += 2) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); x += 2)
      if (line[x] != corner && ++differing > 200) return true;
  }
  return false;
}

// A field of /proc/<pid>/status or smaps_rollup, in kB (0 when missing).
double FieldKb(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::strtod(line.c_str() + name.size() + 1, nullptr);
  }
  return 0;
}

// Every process below `root`.
std::vector<pid_t> Descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string all((std::istreambuf_iterator<char>(stat)), {});
      const auto close = all.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(all.substr(close + 2));
      char state = 0;
      pid_t ppid = 0;
      rest >> state >> ppid;
      children.emplace(ppid, pid);
    }
    closedir(d);
  }
  std::vector<pid_t> out, todo{root};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    auto [b, e] = children.equal_range(p);
    for (auto it = b; it != e; ++it) {
      out.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return out;
}

}  // namespace

void PaintProbe::NotePaint(QObject* receiver) {
  if (!armed_ || checking_ || !receiver->inherits("QQuickWidget")) return;
  // Looked at once the paint is over: grabbing inside it would paint again.
  const Clock::time_point when = Clock::now();
  checking_ = true;
  QPointer<QWidget> view(static_cast<QWidget*>(receiver));
  QTimer::singleShot(0, view, [this, view, when] {
    checking_ = false;
    if (armed_ && view && ShowsContent(view->grab().toImage())) {
      at_ = when;
      armed_ = false;
    }
  });
}

Memory ReadMemory() {
  Memory m;
  m.selfRssMb = FieldKb("/proc/self/status", "VmRSS") / 1024.0;
  m.selfPssMb = FieldKb("/proc/self/smaps_rollup", "Pss") / 1024.0;
  m.selfDirtyMb = FieldKb("/proc/self/smaps_rollup", "Private_Dirty") / 1024.0;
  for (pid_t p : Descendants(getpid())) {
    const std::string rollup = "/proc/" + std::to_string(p) + "/smaps_rollup";
    m.helpersPssMb += FieldKb(rollup, "Pss") / 1024.0;
    m.helpersDirtyMb += FieldKb(rollup, "Private_Dirty") / 1024.0;
  }
  return m;
}

}  // namespace bench
