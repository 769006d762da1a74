#include "support.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "qv/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace bench {

namespace {
std::string gRoot;
std::atomic<pid_t> gChildren[8];
}  // namespace

void TrackChild(pid_t pid) {
  for (auto& slot : gChildren) {
    pid_t none = 0;
    if (slot.compare_exchange_strong(none, pid)) return;
  }
}

void UntrackChild(pid_t pid) {
  for (auto& slot : gChildren) {
    pid_t mine = pid;
    slot.compare_exchange_strong(mine, 0);
  }
}

void KillTrackedChildren() {
  for (auto& slot : gChildren) {
    // Terminated, not killed: the X server removes its socket and lock.
    if (pid_t pid = slot.load(); pid > 0) kill(pid, SIGTERM);
  }
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const std::string& Root() { return gRoot; }
void SetRoot(const std::string& path) { gRoot = path; }

std::string NewFolder(const std::string& prefix) {
  std::string templ = gRoot + "/" + prefix + "-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed in " + gRoot);
  return buf.data();
}

std::string StageDir() { return QVBENCH_STAGE; }
std::string SourceDir() { return QVBENCH_SOURCE; }
std::string BareWindowProgram() { return QVBENCH_BAREWINDOW; }
std::string ClassicFile(const std::string& name) {
  return SourceDir() + "/classics/pupilcode/content/" + name;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

bool DecodeFirstSamples(const std::string& path) {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool got = false;
  do {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) break;
    if (avformat_find_stream_info(format, nullptr) < 0) break;
    const AVCodec* dec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (stream < 0 || !dec) break;
    codec = avcodec_alloc_context3(dec);
    if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0) break;
    if (avcodec_open2(codec, dec, nullptr) < 0) break;
    while (!got && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0 &&
          avcodec_receive_frame(codec, frame) >= 0 && frame->nb_samples > 0) {
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        const int rate = qv::media::SampleRate();
        if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr) >= 0 &&
            swr_init(swr) >= 0) {
          std::vector<std::int16_t> pcm(
              static_cast<std::size_t>(2 * (swr_get_out_samples(swr, frame->nb_samples) + 16)));
          auto* dst = reinterpret_cast<std::uint8_t*>(pcm.data());
          got = swr_convert(swr, &dst, static_cast<int>(pcm.size() / 2),
                            const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples) > 0;
        }
      }
      av_packet_unref(packet);
    }
  } while (false);
  swr_free(&swr);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return got;
}

Clock::time_point RecitationWatch::Arm() {
  armed_ = Clock::now();
  return armed_;
}

std::optional<Clock::time_point> RecitationWatch::Started() const {
  const auto at = qv::media::FirstSamplesOut(path_);
  if (!at || *at < armed_) return std::nullopt;
  return at;
}

}  // namespace bench
