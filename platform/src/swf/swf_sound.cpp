// A movie's sounds: decoding with FFmpeg (MP3) or directly (PCM), then
// resampling to the engine's format; the stream on a voice fed by a
// thread of its own; event sounds on voices of their own.
#include "swf_sound.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "../media_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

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

struct SoundDecoder::Impl {
  SoundFormat f;
  bool valid = false;
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* swr = nullptr;
  int inRate = 0;
  int inFormat = -1;
  int inChannels = 0;
  std::vector<std::uint8_t> padded;

  ~Impl() {
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (parser) av_parser_close(parser);
    avcodec_free_context(&ctx);
  }

  bool Init() {
    if (f.codec == 0 || f.codec == 3) return true;
    if (f.codec != 2) return false;
    av_log_set_level(AV_LOG_FATAL);  // damaged sound is handled, not reported
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
    if (!codec) return false;
    parser = av_parser_init(AV_CODEC_ID_MP3);
    ctx = avcodec_alloc_context3(codec);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!parser || !ctx || !packet || !frame) return false;
    return avcodec_open2(ctx, codec, nullptr) >= 0;
  }

  static bool Full(const std::vector<std::int16_t>* out, std::size_t maxFrames) {
    return Frames(*out) >= maxFrames;
  }

  // The resampler for this input; the previous one's tail goes to `out`.
  bool Resampler(int rate, int format, int channels, std::vector<std::int16_t>* out,
                 std::size_t maxFrames) {
    if (swr && rate == inRate && format == inFormat && channels == inChannels) return true;
    if (swr) Drain(out, maxFrames);
    swr_free(&swr);
    inRate = 0;
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 8 || format < 0 ||
        format >= AV_SAMPLE_FMT_NB) {
      return false;
    }
    AVChannelLayout in{};
    av_channel_layout_default(&in, channels);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int r = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kEngineRate, &in,
                                      static_cast<AVSampleFormat>(format), rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (r < 0 || !swr) {
      swr_free(&swr);
      return false;
    }
    if (channels == 1) {
      const double both[2] = {1.0, 1.0};  // mono at full level on both sides
      if (swr_set_matrix(swr, both, 1) < 0) {
        swr_free(&swr);
        return false;
      }
    }
    if (swr_init(swr) < 0) {
      swr_free(&swr);
      return false;
    }
    inRate = rate;
    inFormat = format;
    inChannels = channels;
    return true;
  }

  void Convert(const std::uint8_t** in, int count, std::vector<std::int16_t>* out,
               std::size_t maxFrames) {
    if (!swr || Full(out, maxFrames)) return;
    const int room = swr_get_out_samples(swr, count);
    if (room <= 0) return;
    const std::size_t at = out->size();
    out->resize(at + static_cast<std::size_t>(room) * kChannels);
    auto* dst = reinterpret_cast<std::uint8_t*>(out->data() + at);
    const int got = swr_convert(swr, &dst, room, in, count);
    out->resize(at + static_cast<std::size_t>(std::max(got, 0)) * kChannels);
    if (Frames(*out) > maxFrames) out->resize(maxFrames * kChannels);
  }

  void Drain(std::vector<std::int16_t>* out, std::size_t maxFrames) {
    for (int i = 0; i < 16 && swr && !Full(out, maxFrames); ++i) {
      const std::size_t before = out->size();
      Convert(nullptr, 0, out, maxFrames);
      if (out->size() == before) break;
    }
  }

  void Receive(std::vector<std::int16_t>* out, std::size_t maxFrames) {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      if (frame->nb_samples > 0 && !Full(out, maxFrames) &&
          Resampler(frame->sample_rate, frame->format, frame->ch_layout.nb_channels, out, maxFrames)) {
        Convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples, out,
                maxFrames);
      }
      av_frame_unref(frame);
    }
  }

  void Decode(std::uint8_t* data, int size, std::vector<std::int16_t>* out, std::size_t maxFrames) {
    packet->data = data;
    packet->size = size;
    const int r = avcodec_send_packet(ctx, packet);
    packet->data = nullptr;
    packet->size = 0;
    if (r < 0 && r != AVERROR(EAGAIN)) return;  // a damaged frame: on with the next
    Receive(out, maxFrames);
  }

  void FeedMp3(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>* out,
               std::size_t maxFrames) {
    size = std::min<std::size_t>(size, INT_MAX / 2);
    // The parser reads a little past the end of what it is given.
    padded.assign(data, data + size);
    padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const std::uint8_t* p = padded.data();
    int left = static_cast<int>(size);
    while (left > 0 && !Full(out, maxFrames)) {
      std::uint8_t* packetData = nullptr;
      int packetSize = 0;
      const int used = av_parser_parse2(parser, ctx, &packetData, &packetSize, p, left, AV_NOPTS_VALUE,
                                        AV_NOPTS_VALUE, 0);
      if (used < 0) break;
      p += used;
      left -= used;
      if (packetSize > 0) Decode(packetData, packetSize, out, maxFrames);
      if (used == 0 && packetSize == 0) break;
    }
  }

  void FeedPcm(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>* out,
               std::size_t maxFrames) {
    const int channels = f.stereo ? 2 : 1;
    const std::size_t bytesPerFrame = static_cast<std::size_t>(channels) * (f.is16 ? 2 : 1);
    const int format = f.is16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_U8;
    if (!Resampler(f.rate, format, channels, out, maxFrames)) return;
    std::size_t frames = size / bytesPerFrame;
    const std::uint8_t* in = data;
    while (frames > 0 && !Full(out, maxFrames)) {
      const std::size_t n = std::min<std::size_t>(frames, 65536);
      const std::uint8_t* planes[1] = {in};
      Convert(planes, static_cast<int>(n), out, maxFrames);
      in += n * bytesPerFrame;
      frames -= n;
    }
  }
};

bool CanDecode(const SoundFormat& format) {
  return format.codec == 0 || format.codec == 2 || format.codec == 3;
}

SoundDecoder::SoundDecoder(const SoundFormat& format) : impl_(std::make_unique<Impl>()) {
  impl_->f = format;
  impl_->valid = impl_->Init();
}

SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::ok() const { return impl_->valid; }

void SoundDecoder::Feed(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>* out,
                        std::size_t maxFrames) {
  if (!impl_->valid || !data || size == 0) return;
  if (impl_->f.codec == 2) impl_->FeedMp3(data, size, out, maxFrames);
  else impl_->FeedPcm(data, size, out, maxFrames);
}

void SoundDecoder::Flush(std::vector<std::int16_t>* out, std::size_t maxFrames) {
  Impl& d = *impl_;
  if (!d.valid) return;
  if (d.f.codec == 2) {
    std::uint8_t* packetData = nullptr;
    int packetSize = 0;
    av_parser_parse2(d.parser, d.ctx, &packetData, &packetSize, nullptr, 0, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (packetSize > 0) d.Decode(packetData, packetSize, out, maxFrames);
    if (avcodec_send_packet(d.ctx, nullptr) >= 0) d.Receive(out, maxFrames);
  }
  d.Drain(out, maxFrames);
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
  thread_ = std::thread([this] { Run(); });
}

StreamVoice::~StreamVoice() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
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
  // played, freeing what has played; false once stopped.
  auto waitForRoom = [&]() {
    for (;;) {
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
