/*
 * Shared plumbing for the benchmarks. A scratch root, kept in gRoot and set by MakeRoot or
 * SetRoot, holds the subfolders NewFolder makes. DecodeFirstSamples opens, decodes and resamples a
 * file with FFmpeg until its first 16-bit stereo samples come out. RecitationWatch compares the
 * engine's first-output stamp with an armed moment. RunForFigures spawns a child, reads its
 * NAME=value lines and ends its process group. Each spawned child sits in a fixed table of atomic
 * slots while it runs, so KillTrackedChildren can terminate it from a signal handler.
 */
#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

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

extern char** environ;

namespace bench {

namespace {
std::string gRoot;
constexpr int kChildTimeoutMs = 180000;
// Zero marks a free slot; with all eight taken, TrackChild returns without recording the pid.
std::atomic<pid_t> gChildren[8];
}  // namespace

void TrackChild(pid_t pid) {
  for (auto& slot : gChildren) {
    pid_t none = 0;
    // The exchange succeeds only on a zero slot, so the pid takes the first free slot without a
    // lock.
    if (slot.compare_exchange_strong(none, pid)) return;
  }
}

void UntrackChild(pid_t pid) {
  for (auto& slot : gChildren) {
    pid_t mine = pid;
    // A failed exchange only rewrites the local copy, so slots holding other pids stay as they
    // are.
    slot.compare_exchange_strong(mine, 0);
  }
}

void KillTrackedChildren() {
  // Only atomic loads and kill are used here, which is what lets OnSignal call it.
  for (auto& slot : gChildren) {
    // Terminated, not killed: the X server removes its socket and lock.
    if (pid_t pid = slot.load(); pid > 0) kill(pid, SIGTERM);
  }
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string MakeRoot(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // canonical throws if the folder does not exist. With TMPDIR unset and prefix
  // "qvbench-translation" the template is /tmp/qvbench-translation-XXXXXX, whose six X's mkdtemp
  // rewrites in place.
  std::string root = std::filesystem::canonical(tmp && *tmp ? tmp : "/tmp").string() + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(root.data())) {
    std::perror((prefix + ": scratch folder").c_str());
    return {};
  }
  // On failure gRoot keeps its earlier value.
  gRoot = root;
  return root;
}

const std::string& Root() { return gRoot; }
void SetRoot(const std::string& path) { gRoot = path; }

std::string NewFolder(const std::string& prefix) {
  // The folder is made under gRoot, so MakeRoot or SetRoot has to run first.
  std::string templ = gRoot + "/" + prefix + "-XXXXXX";
  // mkdtemp rewrites its argument in place and needs a terminating null, hence the writable copy.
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
  // The stream's failure state is sticky, so checking flush also catches a failed write.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

bool DecodeFirstSamples(const std::string& path) {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool got = false;
  // Each failing step breaks out to the shared cleanup below, which runs however far setup got.
  do {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) break;
    if (avformat_find_stream_info(format, nullptr) < 0) break;
    const AVCodec* dec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (stream < 0 || !dec) break;
    codec = avcodec_alloc_context3(dec);
    if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0) break;
    if (avcodec_open2(codec, dec, nullptr) < 0) break;
    // Stops after the first frame that converts to samples. Packets of other streams, and packets
    // after which the decoder has no frame yet, are just released.
    while (!got && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0 &&
          avcodec_receive_frame(codec, frame) >= 0 && frame->nb_samples > 0) {
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        const int rate = qv::media::SampleRate();
        // Converts from the frame's own layout, format and rate to stereo S16 at the rate
        // qv::media::SampleRate gives.
        if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr) >= 0 &&
            swr_init(swr) >= 0) {
          // Two int16 values per stereo sample, plus 16 samples of slack over
          // swr_get_out_samples's estimate. An estimate of 1000 gives 2032 values, and 1016
          // samples per channel are passed as the capacity.
          std::vector<std::int16_t> pcm(
              static_cast<std::size_t>(2 * (swr_get_out_samples(swr, frame->nb_samples) + 16)));
          auto* dst = reinterpret_cast<std::uint8_t*>(pcm.data());
          got = swr_convert(swr, &dst, static_cast<int>(pcm.size() / 2),
                            const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples) > 0;
        }
      }
      // Released before av_read_frame refills the same packet.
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
  // A missing stamp, or one before armed_, counts as not started. A watch never armed keeps the
  // clock's epoch and so accepts any stamp.
  if (!at || *at < armed_) return std::nullopt;
  return at;
}

namespace {

// The environment with `add` (NAME=value) in place of what it names.
std::vector<std::string> Environment(const std::vector<std::string>& add) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The key keeps its '=', so "PATH=" does not match "PATHX=". An entry without '=' gives npos+1
    // = 0, an empty key that matches every added entry, so it is dropped whenever `add` is
    // non-empty.
    const std::string key = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(add.begin(), add.end(), [&](const std::string& a) { return a.rfind(key, 0) == 0; }))
      out.push_back(entry);
  }
  out.insert(out.end(), add.begin(), add.end());
  return out;
}

}  // namespace

std::map<std::string, double> RunForFigures(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& env) {
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives the child a stdout that
  // stays open across exec.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group id 0 makes the child lead a group of its own, so kill(-pid) also reaches whatever it
  // starts.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<std::string> argStore = argv, envStore = Environment(env);
  std::vector<char*> args, envp;
  for (auto& a : argStore) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // The strings in argStore and envStore must outlive this call, since args and envp point into
  // them. posix_spawn does not search PATH, so argv[0] must be a path.
  const int rc = posix_spawn(&pid, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // Without this close, read would never see end of file, because the parent would still hold a
  // writer.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  TrackChild(pid);
  std::string text;
  const auto end = Clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    // A poll timeout or error loops back to check the deadline of 180000 ms (three minutes).
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    // Zero means every writer closed the pipe; an error also ends reading.
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  // Runs even after a normal end, and waitpid then reaps the child.
  kill(-pid, SIGKILL);  // with whatever it started
  waitpid(pid, nullptr, 0);
  UntrackChild(pid);
  if (timedOut) throw std::runtime_error(argv[0] + " did not finish");
  std::map<std::string, double> figures;
  std::istringstream lines(text);
  // Lines without '=' are skipped, and an "error" line throws even after other figures were read.
  // A repeated key keeps its last value, and a non-numeric value reads as 0. For example,
  // "first_ms=123.4" stores 123.4 under first_ms.
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    if (key == "error") throw std::runtime_error(argv[0] + ": " + line.substr(eq + 1));
    figures[key] = std::strtod(line.c_str() + eq + 1, nullptr);
  }
  return figures;
}

}  // namespace bench
