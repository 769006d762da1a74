#pragma once
// A deliverable's own resources, version block and file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qv/export.h"

namespace qv {

struct ResourceEntry {
  const char* type;             // "CONFIG", "CUSTOM", "YW", "SKIN", "CUR", ...
  int id;                       // 16-bit id
  const unsigned char* data;
  const unsigned char* end;
};

struct VersionInfo {
  int major, minor, revision, build;
  const char* productName;
  const char* internalName;
  const char* originalFilename;
  bool selfRegister;  // the file registers itself (components)
};

struct ModuleInfo {
  const char* name;             // deliverable name, e.g. "recitor", "pupilcode"
  bool isProgram;               // the program itself rather than a component
  const ResourceEntry* resources;
  std::size_t resourceCount;
  VersionInfo version;
};

// Finds resource (type, id) in one deliverable's table; type compares
// without regard to case. Returns false when there is no such resource.
QV_EXPORT bool FindResource(const ModuleInfo& module, std::string_view type, int id,
                            const unsigned char** data, std::size_t* size);

// Full path of the file that holds the code at `address`: the executable for
// the program, the shared object for a component.
QV_EXPORT std::string ModuleFileOf(const void* address);

// Folder of that file, without a trailing separator (except at the root).
QV_EXPORT std::string ModuleFolderOf(const void* address);

}  // namespace qv

// Defined in every deliverable by its generated resource table.
extern "C" QV_HIDDEN const qv::ModuleInfo* qiravo_module();
