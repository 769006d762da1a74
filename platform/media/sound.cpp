// A movie's sounds decoded with FFmpeg (MP3) or resampled (PCM) to the
// engine's format.
#include <algorithm>
#include <climits>

#include "backend.h"
#include "resample.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace {

// Output is interleaved stereo, so two samples make one frame.
constexpr std::size_t kChannels = 2;
using qvmedia::kEngineRate;

// Counts whole stereo frames already in `pcm`; 10 samples give 5.
std::size_t Frames(const std::vector<std::int16_t>& pcm) { return pcm.size() / kChannels; }

}  // namespace

// One movie sound format being decoded: the MP3 parser and codec, or PCM,
// and the resampler to the engine's format.
struct QvSoundCodec {
  // FeedSound sends 2 to the MP3 path and every other value to the PCM path; Init refuses anything
  // other than 0, 2 or 3.
  int codec = 0;  // 0 or 3 PCM, 2 MP3
  // The PCM input's rate, sample width and channel count; only FeedPcm reads these three, while
  // MP3 takes its shape from each decoded frame.
  int rate = 0;
  bool is16 = false;
  bool stereo = false;
  // These four are allocated only for MP3 and stay null for PCM.
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* swr = nullptr;
  // The input `swr` was built for; Resampler compares against these to decide whether it can reuse
  // `swr`.
  int inRate = 0;
  int inFormat = -1;
  int inChannels = 0;
  // A member, so its storage is reused from one MP3 feed to the next.
  std::vector<std::uint8_t> padded;

  // Init may fail partway, leaving any of these null; the parser is the only one checked before it
  // is freed.
  ~QvSoundCodec() {
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (parser) av_parser_close(parser);
    avcodec_free_context(&ctx);
  }

  // PCM needs nothing from FFmpeg up front, since its resampler is built on the first feed.
  bool Init() {
    if (codec == 0 || codec == 3) return true;
    if (codec != 2) return false;
    // This sets FFmpeg's log level for the whole process, not just this codec.
    av_log_set_level(AV_LOG_FATAL);  // damaged sound is handled, not reported
    const AVCodec* mp3 = avcodec_find_decoder(AV_CODEC_ID_MP3);
    if (!mp3) return false;
    parser = av_parser_init(AV_CODEC_ID_MP3);
    ctx = avcodec_alloc_context3(mp3);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!parser || !ctx || !packet || !frame) return false;
    return avcodec_open2(ctx, mp3, nullptr) >= 0;
  }

  // `maxFrames` caps the whole of `out`, including frames it held before the call: with 1000
  // frames already present and a cap of 1000, nothing more is added.
  static bool Full(const std::vector<std::int16_t>* out, std::size_t maxFrames) {
    return Frames(*out) >= maxFrames;
  }

  // The resampler for this input; the previous one's tail goes to `out`.
  bool Resampler(int rate, int format, int channels, std::vector<std::int16_t>* out,
                 std::size_t maxFrames) {
    if (swr && rate == inRate && format == inFormat && channels == inChannels) return true;
    // The old resampler's buffered tail goes to `out` first, so it is not lost when the input
    // changes.
    if (swr) Drain(out, maxFrames);
    swr_free(&swr);
    inRate = 0;
    // Input outside these bounds gets no resampler, so such frames or PCM feeds are dropped.
    if (rate < 1000 || rate > 384000 || channels < 1 || channels > 8 || format < 0 ||
        format >= AV_SAMPLE_FMT_NB) {
      return false;
    }
    AVChannelLayout in{};
    av_channel_layout_default(&in, channels);
    swr = qvmedia::NewEngineResampler(in, static_cast<AVSampleFormat>(format), rate);
    av_channel_layout_uninit(&in);
    if (!swr) return false;
    inRate = rate;
    inFormat = format;
    inChannels = channels;
    return true;
  }

  // Grows `out` by the resampler's upper bound, then shrinks it to what was converted and trims it
  // to the cap. With 900 frames present, a cap of 1000 and 300 converted, 200 frames are
  // discarded.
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

  // With null input, each pass flushes what the resampler still holds. It stops after 16 passes,
  // when a pass adds nothing, or when the cap is reached.
  void Drain(std::vector<std::int16_t>* out, std::size_t maxFrames) {
    for (int i = 0; i < 16 && swr && !Full(out, maxFrames); ++i) {
      const std::size_t before = out->size();
      Convert(nullptr, 0, out, maxFrames);
      if (out->size() == before) break;
    }
  }

  void Receive(std::vector<std::int16_t>* out, std::size_t maxFrames) {
    // Takes every frame the codec has ready; frames that arrive once `out` is full are still
    // unreferenced, so they are consumed and dropped.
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
    // The packet borrows the parser's buffer only for this send; data and size are reset right
    // after.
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
    // Keeps `left` and the padded size within int range; any bytes past this limit are not
    // decoded.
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
      // Neither consumed input nor a packet means no progress, so the loop stops rather than spin.
      if (used == 0 && packetSize == 0) break;
    }
  }

  void FeedPcm(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>* out,
               std::size_t maxFrames) {
    const int channels = stereo ? 2 : 1;
    const std::size_t bytesPerFrame = static_cast<std::size_t>(channels) * (is16 ? 2 : 1);
    const int format = is16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_U8;
    if (!Resampler(rate, format, channels, out, maxFrames)) return;
    // A trailing partial frame is dropped: 10 bytes of 16-bit stereo (4 bytes a frame) give 2
    // frames.
    std::size_t frames = size / bytesPerFrame;
    const std::uint8_t* in = data;
    while (frames > 0 && !Full(out, maxFrames)) {
      // Converted in chunks so the count passed to the resampler fits an int.
      const std::size_t n = std::min<std::size_t>(frames, 65536);
      const std::uint8_t* planes[1] = {in};
      Convert(planes, static_cast<int>(n), out, maxFrames);
      in += n * bytesPerFrame;
      frames -= n;
    }
  }
};

namespace qvmedia {

QvSoundCodec* OpenSound(int codec, int rate, bool is16, bool stereo) {
  auto c = std::make_unique<QvSoundCodec>();
  c->codec = codec;
  c->rate = rate;
  c->is16 = is16;
  c->stereo = stereo;
  // On failure the unique_ptr frees whatever Init allocated.
  if (!c->Init()) return nullptr;
  return c.release();
}

void FeedSound(QvSoundCodec* c, const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>* out,
               std::size_t maxFrames) {
  if (!data || size == 0) return;
  if (c->codec == 2) c->FeedMp3(data, size, out, maxFrames);
  else c->FeedPcm(data, size, out, maxFrames);
}

// For MP3, an empty parse releases the parser's last frame, and a null packet makes the codec give
// up what it still holds; both formats then drain the resampler.
void FlushSound(QvSoundCodec* c, std::vector<std::int16_t>* out, std::size_t maxFrames) {
  if (c->codec == 2) {
    std::uint8_t* packetData = nullptr;
    int packetSize = 0;
    av_parser_parse2(c->parser, c->ctx, &packetData, &packetSize, nullptr, 0, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (packetSize > 0) c->Decode(packetData, packetSize, out, maxFrames);
    if (avcodec_send_packet(c->ctx, nullptr) >= 0) c->Receive(out, maxFrames);
  }
  c->Drain(out, maxFrames);
}

void CloseSound(QvSoundCodec* c) { delete c; }

}  // namespace qvmedia
