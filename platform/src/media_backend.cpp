// Loading the media library: once per process, on the thread that first
// needs it, or ahead of that on a thread of its own.
#include "media_backend.h"

#include <dlfcn.h>

#include <QtGlobal>
#include <future>
#include <mutex>
#include <string>

#include "qv/module.h"

#ifndef QV_MEDIA_BACKEND_FILE
#error "QV_MEDIA_BACKEND_FILE names the media library"
#endif

namespace qv::media::internal {
namespace {

const QvMediaBackend* Load() {
  const std::string file =
      ModuleFolderOf(reinterpret_cast<const void*>(&Backend)) + "/" + QV_MEDIA_BACKEND_FILE;
  // The library stays loaded until the process ends.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    qWarning("No sound: the media library cannot be loaded: %s", why ? why : file.c_str());
    return nullptr;
  }
  auto entry = reinterpret_cast<QvMediaBackendEntry>(dlsym(handle, QV_MEDIA_BACKEND_ENTRY));
  const QvMediaBackend* backend = entry ? entry() : nullptr;
  if (!backend || backend->abi != kMediaBackendAbi) {
    dlclose(handle);
    qWarning("No sound: %s is not this program's media library", file.c_str());
    return nullptr;
  }
  return backend;
}

std::mutex gMu;
std::shared_future<const QvMediaBackend*> gLoad;  // valid once a load has begun

std::shared_future<const QvMediaBackend*> Begin(std::launch how) {
  std::lock_guard<std::mutex> lock(gMu);
  if (!gLoad.valid()) gLoad = std::async(how, &Load).share();
  return gLoad;
}

}  // namespace

const QvMediaBackend* Backend() { return Begin(std::launch::deferred).get(); }

void PreloadBackend() { Begin(std::launch::async); }

}  // namespace qv::media::internal
