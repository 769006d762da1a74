#pragma once
// The media library's parts, behind the table it hands the platform library.
#include "backend_api.h"

namespace qvmedia {

QvDecoder* OpenFile(const std::string& path, int* status);
QvDecoder* OpenMemory(std::shared_ptr<const std::string> bytes, bool waveOnly);
QvDecoder* Reopen(const QvDecoder* from);
bool Next(QvDecoder* d, std::vector<std::int16_t>* pcm);
std::int64_t DeclaredFrames(const QvDecoder* d);
void CloseDecoder(QvDecoder* d);

QvSoundCodec* OpenSound(int codec, int rate, bool is16, bool stereo);
void FeedSound(QvSoundCodec* c, const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>* out,
               std::size_t maxFrames);
void FlushSound(QvSoundCodec* c, std::vector<std::int16_t>* out, std::size_t maxFrames);
void CloseSound(QvSoundCodec* c);

bool HasDefaultDevice();
QvSoundDevice* OpenDevice(QvMixFunction mix, void* context);
void CloseDevice(QvSoundDevice* d);

}  // namespace qvmedia
