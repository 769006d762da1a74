// Decoding through the media library (platform/media): a decoder is a
// stream that library holds; whole decodes and the PCM buffers voices play.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "media_backend.h"
#include "media_internal.h"

namespace qv::media::internal {

Decoder::Decoder(const QvMediaBackend* backend, QvDecoder* stream) : backend_(backend), stream_(stream) {}
Decoder::~Decoder() { backend_->closeDecoder(stream_); }

std::unique_ptr<Decoder> Decoder::Hold(const QvMediaBackend* backend, QvDecoder* stream) {
  if (!stream) return nullptr;
  return std::unique_ptr<Decoder>(new Decoder(backend, stream));
}

std::unique_ptr<Decoder> Decoder::OpenFile(const std::string& path, Status* status) {
  *status = Status::Unplayable;
  const QvMediaBackend* backend = Backend();
  if (!backend) return nullptr;
  int opened = QvMediaBackend::kUnplayable;
  auto decoder = Hold(backend, backend->openFile(path, &opened));
  if (opened == QvMediaBackend::kNotFound) *status = Status::NotFound;
  if (decoder) *status = Status::Ok;
  return decoder;
}

std::unique_ptr<Decoder> Decoder::OpenMemory(std::shared_ptr<const std::string> bytes,
                                             bool waveOnly) {
  if (!bytes || bytes->empty()) return nullptr;
  const QvMediaBackend* backend = Backend();
  if (!backend) return nullptr;
  return Hold(backend, backend->openMemory(std::move(bytes), waveOnly));
}

std::unique_ptr<Decoder> Decoder::Reopen() const {
  return Hold(backend_, backend_->reopen(stream_));
}

bool Decoder::Next(std::vector<std::int16_t>* pcm) { return backend_->next(stream_, pcm); }

bool Decoder::DecodeRest(std::vector<std::int16_t>* pcm, std::uint64_t maxFrames) {
  while (Next(pcm)) {
    if (pcm->size() / kChannels > maxFrames) return false;
  }
  return pcm->size() / kChannels <= maxFrames;
}

bool Decoder::DecodeRest(PcmBuffer* out, std::uint64_t maxFrames) {
  std::vector<std::int16_t> block;
  std::uint64_t total = 0;
  bool more = true;
  while (more) {
    block.clear();
    more = Next(&block);
    const std::size_t frames = block.size() / kChannels;
    total += frames;
    if (total > maxFrames) return false;
    if (frames > 0) out->Append(block.data(), frames);
  }
  out->Finish();
  return true;
}

std::int64_t Decoder::DeclaredFrames() const { return backend_->declaredFrames(stream_); }

// ---------------------------------------------------------------------------

PcmBuffer::PcmBuffer() = default;
PcmBuffer::~PcmBuffer() = default;

void PcmBuffer::Append(const std::int16_t* interleaved, std::size_t frames) {
  std::lock_guard<std::mutex> lock(mu_);
  while (frames > 0) {
    std::size_t at = static_cast<std::size_t>(frames_ % kChunkFrames);
    if (frames_ / kChunkFrames - firstChunk_ == chunks_.size()) {
      chunks_.push_back(std::make_unique<std::int16_t[]>(kChunkFrames * kChannels));
    }
    std::size_t n = std::min(frames, kChunkFrames - at);
    std::memcpy(chunks_.back().get() + at * kChannels, interleaved,
                n * kChannels * sizeof(std::int16_t));
    interleaved += n * kChannels;
    frames -= n;
    frames_ += n;
  }
}

void PcmBuffer::Finish() {
  std::lock_guard<std::mutex> lock(mu_);
  finished_ = true;
}

PcmBuffer::State PcmBuffer::state() const {
  std::lock_guard<std::mutex> lock(mu_);
  return {frames_, finished_, begin_};
}

void PcmBuffer::DiscardBefore(std::uint64_t frame) {
  std::lock_guard<std::mutex> lock(mu_);
  frame = std::min(frame, frames_);
  if (frame <= begin_) return;
  begin_ = frame;
  while (!chunks_.empty() && (firstChunk_ + 1) * kChunkFrames <= begin_) {
    chunks_.pop_front();
    ++firstChunk_;
  }
}

void PcmBuffer::Restart(std::uint64_t start) {
  std::lock_guard<std::mutex> lock(mu_);
  chunks_.clear();
  firstChunk_ = start / kChunkFrames;
  begin_ = frames_ = start;
  finished_ = false;
}

std::uint64_t PcmBuffer::heldFrames() const {
  std::lock_guard<std::mutex> lock(mu_);
  return chunks_.size() * std::uint64_t{kChunkFrames};
}

std::size_t PcmBuffer::Read(std::uint64_t pos, std::int16_t* dst, std::size_t frames) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (pos < begin_ || pos >= frames_) return 0;
  std::size_t total = static_cast<std::size_t>(std::min<std::uint64_t>(frames, frames_ - pos));
  std::size_t done = 0;
  while (done < total) {
    std::uint64_t p = pos + done;
    std::size_t at = static_cast<std::size_t>(p % kChunkFrames);
    std::size_t n = std::min(total - done, kChunkFrames - at);
    std::memcpy(dst + done * kChannels,
                chunks_[static_cast<std::size_t>(p / kChunkFrames - firstChunk_)].get() + at * kChannels,
                n * kChannels * sizeof(std::int16_t));
    done += n;
  }
  return total;
}

// ---------------------------------------------------------------------------

namespace {

bool DecodeWhole(std::unique_ptr<Decoder> d, std::vector<std::int16_t>* pcm) {
  if (pcm) pcm->clear();
  if (!d) return false;
  std::vector<std::int16_t> out;
  if (!d->DecodeRest(&out) || out.empty()) return false;
  if (pcm) *pcm = std::move(out);
  return true;
}

}  // namespace
}  // namespace qv::media::internal

namespace qv::media {

bool DecodeFile(const std::string& path, std::vector<std::int16_t>* pcm) {
  internal::Decoder::Status status;
  return internal::DecodeWhole(internal::Decoder::OpenFile(path, &status), pcm);
}

bool DecodeMemory(const void* data, std::size_t size, std::vector<std::int16_t>* pcm) {
  if (!data || size == 0) {
    if (pcm) pcm->clear();
    return false;
  }
  auto bytes = std::make_shared<const std::string>(static_cast<const char*>(data), size);
  return internal::DecodeWhole(internal::Decoder::OpenMemory(std::move(bytes), false), pcm);
}

int SampleRate() { return internal::kRate; }

}  // namespace qv::media
