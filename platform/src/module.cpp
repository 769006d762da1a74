// Resource tables, deliverable files and folders.
#include "qv/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <strings.h>

namespace qv {

// The type matches case-insensitively but with equal length, so "rcdata" matches "RCDATA" but not
// "RCDATA2". Entries with a null type are skipped.
bool FindResource(const ModuleInfo& module, std::string_view type, int id,
                  const unsigned char** data, std::size_t* size) {
  // Ids outside the signed 16-bit range never match.
  if (id < -32768 || id > 32767) return false;
  for (std::size_t i = 0; i < module.resourceCount; ++i) {
    const ResourceEntry& e = module.resources[i];
    if (!e.type || e.id != id) continue;
    if (std::strlen(e.type) != type.size() ||
        strncasecmp(e.type, type.data(), type.size()) != 0)
      continue;
    if (data) *data = e.data;
    if (size) *size = static_cast<std::size_t>(e.end - e.data);
    return true;
  }
  return false;
}

namespace {
std::string ExecutablePath() {
  char buf[4096];
  // readlink does not terminate the string, so one byte is kept for the terminator added below.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return buf;
}
}  // namespace

std::string ModuleFileOf(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  // RTLD_DL_LINKMAP fills map with the link map of the object holding the address.
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return ExecutablePath();
  // The main program's link map carries an empty name.
  if (!map || !map->l_name || map->l_name[0] == '\0') return ExecutablePath();
  char resolved[4096];
  // Falls back to the name as the link map holds it when realpath fails.
  if (realpath(map->l_name, resolved)) return resolved;
  return map->l_name;
}

std::string ModuleFolderOf(const void* address) {
  std::string file = ModuleFileOf(address);
  auto slash = file.find_last_of('/');
  // A path without a slash gives ".", and one like "/x" gives "/" rather than an empty string.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

}  // namespace qv
