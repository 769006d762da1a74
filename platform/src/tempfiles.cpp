// Temporary folder and unique temporary file names.
#include "qv/tempfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

std::uint32_t GetTempPathA(std::uint32_t bufferLength, char* buffer) {
  const char* env = std::getenv("TMPDIR");
  std::string path = (env && *env) ? env : "/tmp";
  if (path.back() != '/') path += '/';
  auto needed = static_cast<std::uint32_t>(path.size() + 1);
  if (!buffer || bufferLength < needed) return needed;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<std::uint32_t>(path.size());
}

std::uint32_t GetTempFileNameA(const char* folder, const char* prefix, std::uint32_t unique,
                               char* buffer) {
  if (!folder || !buffer) return 0;
  std::string base = folder;
  if (base.empty()) return 0;
  if (base.back() != '/') base += '/';
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();

  auto form = [&](std::uint32_t n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
    return base + pre + hex + ".tmp";
  };
  auto store = [&](const std::string& name) {
    if (name.size() + 1 > static_cast<std::size_t>(kMaxPath)) return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
  };

  if (unique != 0) {
    if (!store(form(unique))) return 0;
    return unique & 0xFFFFu;
  }

  static std::atomic<std::uint32_t> counter{0};
  std::uint32_t start = static_cast<std::uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (getpid() << 8));
  for (std::uint32_t i = 0; i < 0xFFFFu; ++i) {
    std::uint32_t n = ((start + counter.fetch_add(1) + i) & 0xFFFFu);
    if (n == 0) continue;
    std::string name = form(n);
    if (name.size() + 1 > static_cast<std::size_t>(kMaxPath)) return 0;
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      store(name);
      return n;
    }
    if (errno != EEXIST) return 0;
  }
  return 0;
}

}  // namespace qv
