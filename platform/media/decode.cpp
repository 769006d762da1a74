// Decoding with FFmpeg: a custom I/O context over a file descriptor or
// bytes in memory, the container and codec, and a resampler to the
// engine's format.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "backend.h"
#include "resample.h"
#include "qv/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace {

using qv::media::kMaxSourceChannels;
using qv::media::kMaxSourceRate;
using qv::media::kMinSourceRate;
using qvmedia::kEngineRate;
constexpr int kChannels = 2;

constexpr int kIoBufferSize = 32768;
// A probe score below this is a guess, not a recognised container.
constexpr int kMinProbeScore = AVPROBE_SCORE_RETRY;
// Containers that carry the sounds the program plays.
constexpr const char* kContainers[] = {"wav", "w64", "asf", "mp3", "ogg", "flac", "aiff"};
// Decoder errors in a row after which a stream counts as ended.
constexpr int kMaxErrorsInRow = 64;
// The largest codec frame decoded, in samples per channel (a wave's ADPCM
// block holds up to 131058); at the lowest rate one converts to under 6 MB.
constexpr int kMaxFrameSamples = 1 << 17;

bool PlayableRate(int rate) { return rate >= kMinSourceRate && rate <= kMaxSourceRate; }
bool PlayableChannels(int channels) { return channels >= 1 && channels <= kMaxSourceChannels; }

// The largest block the libraries may allocate at once. Sound needs far
// less; a header may claim more (a 35-byte wave once asked for 1.9 GB).
constexpr std::size_t kMaxLibraryBlock = 32u << 20;

void SetUpLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Damaged input makes the libraries talk; the engine reports by result.
    av_log_set_level(AV_LOG_FATAL);
    av_max_alloc(kMaxLibraryBlock);
  });
}

bool KnownContainer(const AVInputFormat* f) {
  if (!f || !f->name) return false;
  for (const char* name : kContainers) {
    if (std::strcmp(f->name, name) == 0) return true;
  }
  return false;
}

// Bytes that FFmpeg reads through the I/O context: a file or memory.
struct ByteSource {
  int fd = -1;
  std::shared_ptr<const std::string> bytes;
  std::int64_t size = 0;
  std::int64_t pos = 0;

  ~ByteSource() {
    if (fd >= 0) ::close(fd);
  }

  static int Read(void* opaque, std::uint8_t* buf, int want) {
    auto* s = static_cast<ByteSource*>(opaque);
    if (want <= 0) return AVERROR(EINVAL);
    if (s->pos < 0 || s->pos >= s->size) return AVERROR_EOF;
    std::int64_t n = std::min<std::int64_t>(want, s->size - s->pos);
    if (s->bytes) {
      std::memcpy(buf, s->bytes->data() + s->pos, static_cast<std::size_t>(n));
    } else {
      ssize_t r;
      do {
        r = ::pread(s->fd, buf, static_cast<std::size_t>(n), s->pos);
      } while (r < 0 && errno == EINTR);
      if (r < 0) return AVERROR(errno);
      if (r == 0) return AVERROR_EOF;
      n = r;
    }
    s->pos += n;
    return static_cast<int>(n);
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<ByteSource*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return s->size;
    std::int64_t base;
    switch (whence) {
      case SEEK_SET: base = 0; break;
      case SEEK_CUR: base = s->pos; break;
      case SEEK_END: base = s->size; break;
      default: return AVERROR(EINVAL);
    }
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base + offset < 0)) {
      return AVERROR(EINVAL);
    }
    std::int64_t target = base + offset;
    if (target > s->size) return AVERROR(EINVAL);
    s->pos = target;
    return target;
  }
};

}  // namespace

// One stream being decoded: its bytes, the container, the codec and the
// resampler to the engine's format.
struct QvDecoder {
  ByteSource src;
  std::string name;  // the file's path for the probe; empty for memory
  const AVInputFormat* forced = nullptr;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  std::int64_t declared = -1;
  // The input the resampler is set up for.
  int inRate = 0;
  int inFormat = -1;
  AVChannelLayout inLayout{};
  bool flushing = false;  // end of input sent to the codec
  bool done = false;
  int errorsInRow = 0;

  ~QvDecoder() {
    swr_free(&swr);
    av_channel_layout_uninit(&inLayout);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // Opens the container and the codec; `name` lets the probe weigh the
  // file's extension.
  bool Open() {
    SetUpLibraries();
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer) return false;
    io = avio_alloc_context(buffer, kIoBufferSize, 0, &src, &ByteSource::Read, nullptr,
                            &ByteSource::Seek);
    if (!io) {
      av_free(buffer);
      return false;
    }
    const AVInputFormat* fmt = forced;
    if (!fmt) {
      int score = av_probe_input_buffer2(io, &fmt, name.c_str(), nullptr, 0, 0);
      if (score < kMinProbeScore || !KnownContainer(fmt)) return false;
    }
    format = avformat_alloc_context();
    if (!format) return false;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&format, "", fmt, nullptr) < 0) {
      format = nullptr;  // freed by the failed call
      return false;
    }
    if (avformat_find_stream_info(format, nullptr) < 0) return false;
    const AVCodec* dec = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (stream < 0 || !dec) return false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* st = format->streams[stream];
    codec = avcodec_alloc_context3(dec);
    if (!codec) return false;
    if (avcodec_parameters_to_context(codec, st->codecpar) < 0) return false;
    codec->pkt_timebase = st->time_base;
    if (avcodec_open2(codec, dec, nullptr) < 0) return false;
    // No recitation or sound has such a stream; refused before any decoding.
    if (!PlayableRate(codec->sample_rate) || !PlayableChannels(codec->ch_layout.nb_channels)) {
      return false;
    }
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return false;

    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
      declared = av_rescale(format->duration, kEngineRate, AV_TIME_BASE);
    } else if (st->duration != AV_NOPTS_VALUE && st->duration > 0 && st->time_base.den > 0) {
      declared = av_rescale_q(st->duration, st->time_base, AVRational{1, kEngineRate});
    }
    return true;
  }

  // Sets the resampler up for the frame's input, flushing the old one.
  bool PrepareResampler(const AVFrame* f, std::vector<std::int16_t>* pcm) {
    if (swr && f->sample_rate == inRate && f->format == inFormat &&
        av_channel_layout_compare(&f->ch_layout, &inLayout) == 0) {
      return true;
    }
    if (swr) Drain(pcm);
    swr_free(&swr);
    av_channel_layout_uninit(&inLayout);
    AVChannelLayout in{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f->ch_layout) == 0) {
      av_channel_layout_default(&in, f->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in, &f->ch_layout) < 0) {
      return false;
    }
    swr = qvmedia::NewEngineResampler(in, static_cast<AVSampleFormat>(f->format), f->sample_rate);
    av_channel_layout_uninit(&in);
    if (!swr) return false;
    inRate = f->sample_rate;
    inFormat = f->format;
    if (av_channel_layout_copy(&inLayout, &f->ch_layout) < 0) {
      swr_free(&swr);
      return false;
    }
    return true;
  }

  // Resamples `count` input samples (null input drains the resampler).
  void Convert(const std::uint8_t** in, int count, std::vector<std::int16_t>* pcm) {
    int room = swr_get_out_samples(swr, count);
    if (room <= 0) return;
    std::size_t at = pcm->size();
    pcm->resize(at + static_cast<std::size_t>(room) * kChannels);
    auto* out = reinterpret_cast<std::uint8_t*>(pcm->data() + at);
    int got = swr_convert(swr, &out, room, in, count);
    pcm->resize(at + static_cast<std::size_t>(std::max(got, 0)) * kChannels);
  }

  void Drain(std::vector<std::int16_t>* pcm) {
    if (!swr) return;
    for (int i = 0; i < 16; ++i) {
      std::size_t before = pcm->size();
      Convert(nullptr, 0, pcm);
      if (pcm->size() == before) break;
    }
  }

  bool Usable(const AVFrame* f) const {
    return f->nb_samples > 0 && f->nb_samples <= kMaxFrameSamples && PlayableRate(f->sample_rate) &&
           PlayableChannels(f->ch_layout.nb_channels) && f->format >= 0 &&
           f->format < AV_SAMPLE_FMT_NB;
  }

  bool Next(std::vector<std::int16_t>* pcm) {
    const std::size_t start = pcm->size();
    while (!done) {
      int r = avcodec_receive_frame(codec, frame);
      if (r == 0) {
        if (Usable(frame) && PrepareResampler(frame, pcm)) {
          Convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples, pcm);
        }
        av_frame_unref(frame);
        errorsInRow = 0;
        if (pcm->size() > start) return true;
        continue;
      }
      if (r == AVERROR_EOF) break;
      if (r != AVERROR(EAGAIN)) {
        if (flushing || ++errorsInRow > kMaxErrorsInRow) break;
        // A damaged frame: go on with the next packet.
      }
      if (flushing) break;
      r = av_read_frame(format, packet);
      if (r < 0) {
        if (r == AVERROR(EAGAIN) && ++errorsInRow <= kMaxErrorsInRow) continue;
        avcodec_send_packet(codec, nullptr);
        flushing = true;
        continue;
      }
      if (packet->stream_index == stream) {
        r = avcodec_send_packet(codec, packet);
        if (r < 0 && r != AVERROR(EAGAIN) && ++errorsInRow > kMaxErrorsInRow) {
          av_packet_unref(packet);
          break;
        }
      }
      av_packet_unref(packet);
    }
    if (!done) {
      done = true;
      Drain(pcm);
    }
    return false;
  }
};


namespace qvmedia {

QvDecoder* OpenFile(const std::string& path, int* status) {
  *status = QvMediaBackend::kUnplayable;
  auto d = std::make_unique<QvDecoder>();
  int fd;
  do {
    // Non-blocking: opening a pipe must not wait for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) *status = QvMediaBackend::kNotFound;
    return nullptr;
  }
  d->src.fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  d->src.size = st.st_size;
  d->name = path;
  if (!d->Open()) return nullptr;
  *status = QvMediaBackend::kOpened;
  return d.release();
}

QvDecoder* OpenMemory(std::shared_ptr<const std::string> bytes, bool waveOnly) {
  if (!bytes || bytes->empty()) return nullptr;
  const AVInputFormat* forced = nullptr;
  if (waveOnly) {
    if (bytes->size() < 12 || bytes->compare(0, 4, "RIFF") != 0 ||
        bytes->compare(8, 4, "WAVE") != 0) {
      return nullptr;
    }
    forced = av_find_input_format("wav");
    if (!forced) return nullptr;
  }
  auto d = std::make_unique<QvDecoder>();
  d->src.size = static_cast<std::int64_t>(bytes->size());
  d->src.bytes = std::move(bytes);
  d->forced = forced;
  if (!d->Open()) return nullptr;
  return d.release();
}

QvDecoder* Reopen(const QvDecoder* from) {
  auto d = std::make_unique<QvDecoder>();
  const ByteSource& src = from->src;
  if (src.bytes) {
    d->src.bytes = src.bytes;
  } else {
    d->src.fd = ::fcntl(src.fd, F_DUPFD_CLOEXEC, 0);
    if (d->src.fd < 0) return nullptr;
  }
  d->src.size = src.size;
  d->name = from->name;
  d->forced = from->forced;
  if (!d->Open()) return nullptr;
  return d.release();
}

bool Next(QvDecoder* d, std::vector<std::int16_t>* pcm) { return d->Next(pcm); }

std::int64_t DeclaredFrames(const QvDecoder* d) { return d->declared; }

void CloseDecoder(QvDecoder* d) { delete d; }

SwrContext* NewEngineResampler(const AVChannelLayout& in, AVSampleFormat format, int rate) {
  SwrContext* swr = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // Read only, though FFmpeg 5 takes it non-const.
  auto* from = const_cast<AVChannelLayout*>(&in);
  if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kEngineRate, from, format, rate, 0, nullptr) < 0 ||
      !swr) {
    swr_free(&swr);
    return nullptr;
  }
  if (in.nb_channels == 1) {
    const double both[2] = {1.0, 1.0};
    if (swr_set_matrix(swr, both, 1) < 0) {
      swr_free(&swr);
      return nullptr;
    }
  }
  if (swr_init(swr) < 0) swr_free(&swr);
  return swr;
}

}  // namespace qvmedia
