#pragma once
// Shared by the fuzz targets: the input as bytes, the application object
// some parsers need, and a check that stops the run when it fails.
#include <QApplication>
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qv/media.h"

namespace fuzz {

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// An offscreen application, made once (windows, pixmaps, timers).
inline void EnsureApplication() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// Loads the decoders' library now, from a target's LLVMFuzzerInitialize,
// so that the fuzzer counts its coverage from the first input on.
inline void LoadMediaLibrary() {
  static const char kOneByte = 0;
  std::vector<std::int16_t> pcm;
  qv::media::DecodeMemory(&kOneByte, 1, &pcm);
}

// A property every input must keep; a failure is a finding.
#define FUZZ_CHECK(cond)                                                           \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)

}  // namespace fuzz
