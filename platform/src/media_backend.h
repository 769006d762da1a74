#pragma once
// The media library (decoders and sound device, platform/media), loaded
// beside the platform library on first use or ahead of it.
#include "backend_api.h"

namespace qv::media::internal {

// The library's table, loading it first when no load has begun, else
// waiting for the load under way; null when it cannot be loaded (no
// decoder, no device: sounds do not open and the clock plays).
const QvMediaBackend* Backend();
// Starts loading the library on a thread of its own, once per process.
void PreloadBackend();

}  // namespace qv::media::internal
