// A movie's sounds: decoding (MP3) or resampling (PCM) to the engine's
// format through the media library; the stream on a voice fed by a thread
// of its own; event sounds on voices of their own.
#include "swf_sound.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "../media_backend.h"
#include "../media_internal.h"
#include "../worker_threads.h"

namespace qv::swf {

using media::internal::AttachVoice;
using media::internal::DetachVoice;
using media::internal::PcmBuffer;
using media::internal::Voice;
using media::internal::WithAttachedVoice;

namespace {

constexpr std::size_t kChannels = 2;
constexpr int kMaxSeekSamples = 8192;
// Played frames kept behind the position, and event sound bounds.
constexpr std::uint64_t kKeepBehindFrames = kEngineRate / 2;
constexpr std::size_t kMaxCachedEventFrames = kEngineRate * 60;
constexpr std::size_t kMaxEventVoices = 32;

std::size_t Frames(const std::vector<std::int16_t>& pcm) { return pcm.size() / kChannels; }

void DropFront(std::vector<std::int16_t>* pcm, std::size_t frames) {
  frames = std::min(frames, Frames(*pcm));
  pcm->erase(pcm->begin(), pcm->begin() + static_cast<std::ptrdiff_t>(frames * kChannels));
}

}  // namespace

bool CanDecode(const SoundFormat& format) {
  return format.codec == 0 || format.codec == 2 || format.codec == 3;
}

SoundDecoder::SoundDecoder(const SoundFormat& format) {
  if (!CanDecode(format)) return;
  backend_ = media::internal::Backend();
  if (backend_) codec_ = backend_->openSound(format.codec, format.rate, format.is16, format.stereo);
}

SoundDecoder::~SoundDecoder() {
  if (codec_) backend_->closeSound(codec_);
}

bool SoundDecoder::ok() const { return codec_ != nullptr; }

void SoundDecoder::Feed(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>* out,
                        std::size_t maxFrames) {
  if (!codec_ || !data || size == 0) return;
  backend_->feedSound(codec_, data, size, out, maxFrames);
}

void SoundDecoder::Flush(std::vector<std::int16_t>* out, std::size_t maxFrames) {
  if (codec_) backend_->flushSound(codec_, out, maxFrames);
}

namespace {

// Engine frames to skip at the start of the stream's block of `frame`.
std::size_t StreamSkip(const MovieData& m, int frame) {
  if (m.stream.codec != 2 || frame < 0 || static_cast<std::size_t>(frame) >= m.streamSeek.size())
    return 0;
  const int seek = std::clamp(m.streamSeek[static_cast<std::size_t>(frame)], 0, kMaxSeekSamples);
  return static_cast<std::size_t>(seek) * kEngineRate / static_cast<std::size_t>(m.stream.rate);
}

bool HasBlock(const MovieData& m, std::size_t frame) {
  return frame < m.streamBlocks.size() && m.streamBlocks[frame].size > 0;
}

}  // namespace

std::vector<std::int16_t> DecodeStream(const MovieData& m, int frame, std::size_t maxFrames) {
  std::vector<std::int16_t> out;
  if (!m.hasStream || frame < 0) return out;
  SoundDecoder decoder(m.stream);
  if (!decoder.ok()) return out;
  const std::size_t skip = StreamSkip(m, frame);
  const std::size_t limit = maxFrames + skip;
  for (std::size_t f = static_cast<std::size_t>(frame); HasBlock(m, f) && Frames(out) < limit; ++f) {
    const Span& b = m.streamBlocks[f];
    decoder.Feed(m.Bytes(b), b.size, &out, std::min(limit, Frames(out) + kMaxBlockFrames));
  }
  decoder.Flush(&out, limit);
  DropFront(&out, skip);
  if (Frames(out) > maxFrames) out.resize(maxFrames * kChannels);
  return out;
}

std::vector<std::int16_t> DecodeSound(const MovieData& m, const Sound& s, int loops,
                                      std::size_t maxFrames) {
  std::vector<std::int16_t> out;
  SoundDecoder decoder(s.format);
  if (!decoder.ok() || s.data.size == 0) return out;
  std::size_t skip = 0;
  if (s.format.codec == 2)
    skip = static_cast<std::size_t>(std::clamp(s.seek, 0, kMaxSeekSamples)) * kEngineRate /
           static_cast<std::size_t>(s.format.rate);
  decoder.Feed(m.Bytes(s.data), s.data.size, &out, maxFrames + skip);
  decoder.Flush(&out, maxFrames + skip);
  DropFront(&out, skip);
  if (Frames(out) > maxFrames) out.resize(maxFrames * kChannels);
  const std::vector<std::int16_t> once = out;
  for (int i = 1; i < loops && !once.empty() && Frames(out) < maxFrames; ++i) {
    const std::size_t n = std::min(once.size(), maxFrames * kChannels - out.size());
    out.insert(out.end(), once.begin(), once.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

// ---- the stream on a voice ---------------------------------------------------

StreamVoice::StreamVoice(std::shared_ptr<const MovieData> movie, int frame)
    : movie_(std::move(movie)), frame_(frame) {
  voice_ = std::make_shared<Voice>();
  voice_->pcm = std::make_shared<PcmBuffer>();
  voice_->state = Voice::State::Playing;
  AttachVoice(voice_);
  std::packaged_task<void()> feed([this] { Run(); });
  fed_ = feed.get_future();
  try {
    media::internal::RunOnWorker(std::move(feed));
  } catch (...) {
    DetachVoice(voice_.get());
    throw;
  }
}

StreamVoice::~StreamVoice() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  fed_.wait();
  DetachVoice(voice_.get());
}

StreamVoice::Progress StreamVoice::Poll() const {
  Progress p;
  p.inEngine = WithAttachedVoice(voice_.get(), [&](Voice& v) {
    p.played = v.pos;
    p.waiting = v.pcm->state().frames <= v.pos;
    p.ended = v.state == Voice::State::Stopped;
  });
  return p;
}

void StreamVoice::Run() {
  const MovieData& m = *movie_;
  PcmBuffer& pcm = *voice_->pcm;
  // Waits until less than kStreamAheadFrames lies decoded ahead of what has
  // played, freeing what has played; false once stopped, which it also
  // looks at between blocks, so a movie replaced at its start does not
  // wait for its sound to be decoded ahead.
  auto waitForRoom = [&]() {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (stop_) return false;
      }
      std::uint64_t played = 0;
      const bool inEngine = WithAttachedVoice(voice_.get(), [&](Voice& v) { played = v.pos; });
      if (inEngine) {
        if (played > kKeepBehindFrames) pcm.DiscardBefore(played - kKeepBehindFrames);
        if (pcm.state().frames < played + kStreamAheadFrames) return true;
      }
      std::unique_lock<std::mutex> lock(mu_);
      if (wake_.wait_for(lock, std::chrono::milliseconds(40), [this] { return stop_; })) return false;
    }
  };
  SoundDecoder decoder(m.stream);
  std::size_t skip = StreamSkip(m, frame_);
  std::vector<std::int16_t> block;
  auto append = [&]() {
    const std::size_t drop = std::min(skip, Frames(block));
    skip -= drop;
    if (Frames(block) > drop) pcm.Append(block.data() + drop * kChannels, Frames(block) - drop);
  };
  bool stopped = !m.hasStream || !decoder.ok() || frame_ < 0;
  for (std::size_t f = static_cast<std::size_t>(std::max(frame_, 0)); !stopped && HasBlock(m, f); ++f) {
    block.clear();
    decoder.Feed(m.Bytes(m.streamBlocks[f]), m.streamBlocks[f].size, &block, kMaxBlockFrames);
    append();
    stopped = !waitForRoom();
  }
  if (!stopped) {
    block.clear();
    decoder.Flush(&block, kMaxBlockFrames);
    append();
  }
  pcm.Finish();
}

// ---- event sounds ------------------------------------------------------------

EventSounds::EventSounds(std::shared_ptr<const MovieData> movie) : movie_(std::move(movie)) {}

EventSounds::~EventSounds() {
  for (auto& [id, voice] : playing_) DetachVoice(voice.get());
}

void EventSounds::Start(const SoundStart& s) {
  if (s.stop || s.noMultiple) {
    for (auto it = playing_.begin(); it != playing_.end();) {
      if (it->first != s.sound) {
        ++it;
        continue;
      }
      if (s.stop) {
        DetachVoice(it->second.get());
        it = playing_.erase(it);
        continue;
      }
      bool playing = false;
      WithAttachedVoice(it->second.get(),
                        [&](Voice& v) { playing = v.state == Voice::State::Playing; });
      if (playing) return;  // not started twice
      ++it;
    }
    if (s.stop) return;
  }
  const Character* ch = movie_->Find(s.sound);
  if (!ch || ch->kind != Character::Kind::Sound) return;
  std::shared_ptr<PcmBuffer> buffer;
  if (s.loops <= 1) {
    auto it = decoded_.find(s.sound);
    if (it != decoded_.end()) buffer = it->second;
  }
  if (!buffer) {
    const std::vector<std::int16_t> pcm =
        DecodeSound(*movie_, movie_->sounds[ch->index], s.loops, kMaxEventFrames);
    if (pcm.empty()) return;
    buffer = std::make_shared<PcmBuffer>();
    buffer->Append(pcm.data(), Frames(pcm));
    buffer->Finish();
    if (s.loops <= 1 && decodedFrames_ + Frames(pcm) <= kMaxCachedEventFrames) {
      decoded_[s.sound] = buffer;
      decodedFrames_ += Frames(pcm);
    }
  }
  auto voice = std::make_shared<Voice>();
  voice->pcm = std::move(buffer);
  voice->state = Voice::State::Playing;
  if (!AttachVoice(voice)) return;
  if (playing_.size() >= kMaxEventVoices) {
    DetachVoice(playing_.front().second.get());
    playing_.erase(playing_.begin());
  }
  playing_.emplace_back(s.sound, std::move(voice));
}

void EventSounds::Tidy() {
  for (auto it = playing_.begin(); it != playing_.end();) {
    bool playing = false;
    const bool inEngine = WithAttachedVoice(
        it->second.get(), [&](Voice& v) { playing = v.state == Voice::State::Playing; });
    if (inEngine && playing) {
      ++it;
      continue;
    }
    DetachVoice(it->second.get());
    it = playing_.erase(it);
  }
}

}  // namespace qv::swf
