#pragma once
// The user's temporary folder and uniquely named temporary files.
#include <cstdint>

#include "qv/export.h"

namespace qv {

// Writes the temporary folder (TMPDIR, else /tmp) with a trailing '/' and a
// NUL into `buffer`. Returns the length written without the NUL; when the
// buffer is too small, the length needed with the NUL and nothing written;
// 0 on failure.
QV_EXPORT std::uint32_t GetTempPathA(std::uint32_t bufferLength, char* buffer);

// Forms folder + the first three characters of prefix + a hexadecimal
// number + ".tmp" into `buffer` (which holds 260 characters). With unique 0
// picks a number no file uses and creates the empty file (never following an
// existing file or link); otherwise uses `unique` and creates nothing.
// Returns the number used, 0 on failure.
QV_EXPORT std::uint32_t GetTempFileNameA(const char* folder, const char* prefix,
                                         std::uint32_t unique, char* buffer);

constexpr int kMaxPath = 260;

}  // namespace qv
