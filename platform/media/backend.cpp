// The media library's entry point: the table of what it offers.
#include "backend.h"
#include "qv/export.h"

namespace {

const QvMediaBackend kBackend = {
    kMediaBackendAbi,
    &qvmedia::OpenFile,
    &qvmedia::OpenMemory,
    &qvmedia::Reopen,
    &qvmedia::Next,
    &qvmedia::DeclaredFrames,
    &qvmedia::CloseDecoder,
    &qvmedia::OpenSound,
    &qvmedia::FeedSound,
    &qvmedia::FlushSound,
    &qvmedia::CloseSound,
    &qvmedia::HasDefaultDevice,
    &qvmedia::OpenDevice,
    &qvmedia::CloseDevice,
};

}  // namespace

extern "C" QV_EXPORT const QvMediaBackend* qvmedia_backend() { return &kBackend; }
