// qvregister [-u] <file.so>...
// Registers each component (calls its DllRegisterServer), or with -u
// unregisters it (DllUnregisterServer). Exits nonzero when any file fails.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qv/com.h"

namespace {

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: qvregister [-u] <file.so>...\n"
               "  Registers each component in %s\n"
               "  -u  unregister instead\n",
               qv::com::RegistryPath().toLocal8Bit().constData());
}

// Registers or unregisters one file; prints why when it fails.
bool Process(const std::string& file, bool unregister) {
  const char* verb = unregister ? "unregister" : "register";
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) {
    std::fprintf(stderr, "qvregister: cannot %s %s: %s\n", verb, file.c_str(), std::strerror(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "qvregister: cannot %s %s: not a regular file\n", verb, file.c_str());
    return false;
  }
  // Load by full path, so the server enters its full path.
  char full[PATH_MAX];
  if (!::realpath(file.c_str(), full)) {
    std::fprintf(stderr, "qvregister: cannot %s %s: %s\n", verb, file.c_str(), std::strerror(errno));
    return false;
  }
  void* handle = ::dlopen(full, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    std::fprintf(stderr, "qvregister: cannot load %s: %s\n", full, why ? why : "unknown error");
    return false;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto fn = reinterpret_cast<qv::com::RegisterServerFn>(::dlsym(handle, entry));
  if (!fn) {
    std::fprintf(stderr, "qvregister: %s is not a component: it has no %s\n", full, entry);
    return false;
  }
  const int rc = fn();
  if (rc != qv::com::S_OK) {
    const std::string why = qv::com::RegistryError();
    std::fprintf(stderr, "qvregister: %s failed for %s (code %d)%s%s\n", entry, full, rc,
                 why.empty() ? "" : ": ", why.c_str());
    return false;
  }
  std::printf("%s: %s\n", unregister ? "unregistered" : "registered", full);
  // The server stays loaded until exit: its code may still be referenced.
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "-u") {
      unregister = true;
    } else if (options && (arg == "-h" || arg == "--help")) {
      Usage(stdout);
      return 0;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "qvregister: unknown option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    Usage(stderr);
    return 2;
  }
  bool ok = true;
  for (const std::string& file : files) ok = Process(file, unregister) && ok;
  return ok ? 0 : 1;
}
