// The process's media engine: the mixer, its output (a sound device on a
// thread of its own, or a real-time clock), the wave-sound slot, and the
// engine's lifetime.
#include <zlib.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include "media_internal.h"

namespace qv::media::internal {

// Takes PCM from the mixer and plays or consumes it in real time.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
};

namespace {

constexpr std::size_t kMixBlockFrames = 4096;
constexpr auto kClockTick = std::chrono::milliseconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Consumes the mixer's PCM at the sample rate, as a device would.
class ClockOutput final : public OutputStream {
 public:
  explicit ClockOutput(Engine& engine) : engine_(engine), thread_([this] { Run(); }) {}
  ~ClockOutput() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  void Run() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::uint64_t consumed = 0;
    std::vector<std::int16_t> block(kMixBlockFrames * kChannels);
    std::unique_lock<std::mutex> lock(mu_);
    while (!cv_.wait_for(lock, kClockTick, [this] { return stop_; })) {
      lock.unlock();
      auto elapsed =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      const std::uint64_t due = static_cast<std::uint64_t>(elapsed) * kRate / 1000000;
      while (consumed < due) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - consumed, kMixBlockFrames));
        engine_.Mix(block.data(), n);
        consumed += n;
      }
      lock.lock();
    }
  }

  Engine& engine_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

// The QIODevice a sink pulls from: every read is mixed on demand, and
// there is always as much as asked for (silence when nothing plays).
class MixerDevice final : public QIODevice {
 public:
  explicit MixerDevice(Engine& engine) : engine_(engine) {}
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    constexpr qint64 kFrameBytes = kChannels * sizeof(std::int16_t);
    const qint64 frames = maxSize / kFrameBytes;
    if (frames <= 0) return 0;
    block_.resize(static_cast<std::size_t>(frames) * kChannels);
    engine_.Mix(block_.data(), static_cast<std::size_t>(frames));
    std::memcpy(data, block_.data(), static_cast<std::size_t>(frames * kFrameBytes));
    return frames * kFrameBytes;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  Engine& engine_;
  std::vector<std::int16_t> block_;
};

// A QAudioSink in pull mode on a thread with its own event loop.
class DeviceThread final : public QThread {
 public:
  DeviceThread(Engine& engine, QAudioDevice device) : engine_(engine), device_(std::move(device)) {}
  std::future<bool> opened() { return opened_.get_future(); }

 protected:
  void run() override {
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device_.isNull() || !device_.isFormatSupported(format)) {
      opened_.set_value(false);
      return;
    }
    // Unbuffered: the sink asks for one period at a time and gets exactly
    // that, so the mixer runs no further ahead than the sink's buffer.
    MixerDevice source(engine_);
    source.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QAudioSink sink(device_, format);
    // A short device buffer bounds how far what is heard lags behind the
    // mixer: a recitation that reads "stopped" has been heard nearly whole.
    sink.setBufferSize(static_cast<qsizetype>(kRate / 5) * kChannels * static_cast<qsizetype>(sizeof(std::int16_t)));
    sink.start(&source);
    if (sink.error() != QAudio::NoError || sink.state() == QAudio::StoppedState) {
      sink.stop();
      opened_.set_value(false);
      return;
    }
    opened_.set_value(true);
    exec();
    sink.stop();
  }

 private:
  Engine& engine_;
  QAudioDevice device_;
  std::promise<bool> opened_;
};

class DeviceOutput final : public OutputStream {
 public:
  DeviceOutput(Engine& engine, const QAudioDevice& device) : thread_(engine, device) {}
  ~DeviceOutput() override {
    thread_.quit();
    thread_.wait();
  }
  // Starts the sink; false when the device could not be opened.
  bool Start() {
    auto opened = thread_.opened();
    thread_.start();
    if (opened.get()) return true;
    thread_.wait();
    return false;
  }

 private:
  DeviceThread thread_;
};

// Whether to try a device for the chosen output.
bool WantDevice(Output choice) {
  if (!QCoreApplication::instance()) return false;
  if (choice == Output::Clock) return false;
  if (choice == Output::Device) return true;
  if (const char* env = std::getenv("QIRAVO_AUDIO"); env && *env) {
    return std::strcmp(env, "device") == 0;
  }
  return !QMediaDevices::defaultAudioOutput().isNull();
}

}  // namespace

Engine::Engine(Output choice) : commands_(std::make_unique<CommandInterpreter>(*this)) {
  if (WantDevice(choice)) {
    auto device = std::make_unique<DeviceOutput>(*this, QMediaDevices::defaultAudioOutput());
    if (device->Start()) {
      output_ = std::move(device);
      usingDevice_ = true;
    }
  }
  if (!output_) output_ = std::make_unique<ClockOutput>(*this);
}

Engine::~Engine() {
  commands_->CloseAll();
  StopWave();
  output_.reset();  // joins the output thread
}

void Engine::AddVoiceLocked(std::shared_ptr<Voice> v) { voices_.push_back(std::move(v)); }

void Engine::RemoveVoiceLocked(const Voice* v) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [v](const std::shared_ptr<Voice>& p) { return p.get() == v; }),
                voices_.end());
}

Voice* Engine::FindVoiceLocked(const Voice* v) {
  for (const auto& p : voices_)
    if (p.get() == v) return p.get();
  return nullptr;
}

Voice::State Engine::SettleLocked(Voice& v) {
  if (v.state == Voice::State::Playing) {
    if (v.pos >= v.stopAt) {
      v.state = Voice::State::Stopped;
    } else {
      // Ended only once the decoder is done and everything decoded played.
      PcmBuffer::State s = v.pcm->state();
      if (s.finished && v.pos >= s.frames) v.state = Voice::State::Stopped;
    }
  }
  return v.state;
}

void Engine::Mix(std::int16_t* out, std::size_t frames) {
  std::lock_guard<std::mutex> lock(mixMu_);
  acc_.assign(frames * kChannels, 0);
  scratch_.resize(frames * kChannels);
  for (const auto& vp : voices_) {
    Voice& v = *vp;
    std::size_t done = 0;
    while (done < frames && v.state == Voice::State::Playing) {
      std::uint64_t limit = std::min(v.pcm->state().frames, v.stopAt);
      if (v.pos >= limit) break;  // at its end, or waiting for the decoder
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, limit - v.pos));
      std::size_t got = v.pcm->Read(v.pos, scratch_.data(), want);
      if (got == 0) break;
      for (std::size_t i = 0; i < got * kChannels; ++i) acc_[done * kChannels + i] += scratch_[i];
      v.pos += got;
      done += got;
    }
    SettleLocked(v);
  }
  for (std::size_t i = 0; i < frames * kChannels; ++i) {
    out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(
        acc_[i], std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
  }
  delivered_.fetch_add(frames);
}

void Engine::WaitWhilePlaying(const std::shared_ptr<Voice>& v) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mixMu_);
      if (SettleLocked(*v) != Voice::State::Playing) return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool Engine::PlayWave(std::shared_ptr<const std::string> image, bool sync) {
  StopWave();
  auto decoder = Decoder::OpenMemory(image, true);
  if (!decoder) return false;
  auto voice = std::make_shared<Voice>();
  voice->pcm = std::make_shared<PcmBuffer>();
  // Wave sounds are short: decoded whole, up to the cap.
  if (!decoder->DecodeRest(voice->pcm.get()) || voice->pcm->state().frames == 0) return false;
  decoder.reset();
  voice->state = Voice::State::Playing;
  const auto crc = static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(image->data()),
            static_cast<uInt>(image->size())));
  {
    std::lock_guard<std::mutex> lock(mixMu_);
    wave_ = voice;
    waveCrc_ = crc;
    AddVoiceLocked(voice);
  }
  if (sync) WaitWhilePlaying(voice);
  return true;
}

void Engine::StopWave() {
  std::lock_guard<std::mutex> lock(mixMu_);
  if (!wave_) return;
  if (wave_->state == Voice::State::Playing) wave_->state = Voice::State::Stopped;
  RemoveVoiceLocked(wave_.get());
}

std::uint64_t Engine::framesHeld() {
  std::lock_guard<std::mutex> lock(mixMu_);
  std::uint64_t held = 0;
  bool waveCounted = false;
  for (const auto& v : voices_) {
    held += v->pcm->heldFrames();
    waveCounted = waveCounted || v == wave_;
  }
  if (wave_ && !waveCounted) held += wave_->pcm->heldFrames();
  return held;
}

WaveStatus Engine::waveStatus() {
  std::lock_guard<std::mutex> lock(mixMu_);
  WaveStatus s;
  if (!wave_) return s;
  s.playing = SettleLocked(*wave_) == Voice::State::Playing;
  s.sourceCrc = waveCrc_;
  s.framesPlayed = wave_->pos;
  s.totalFrames = wave_->pcm->state().frames;
  return s;
}

}  // namespace qv::media::internal

// ---------------------------------------------------------------------------
// The engine's lifetime and the public calls.

namespace {

using qv::media::Output;
using qv::media::internal::Engine;

std::mutex g_api;  // serialises the public calls and guards what follows
Engine* g_engine = nullptr;
Output g_choice = Output::Auto;
bool g_exiting = false;
bool g_atexitSet = false;
bool g_postRoutineSet = false;

void StopEngineLocked() {
  delete g_engine;
  g_engine = nullptr;
}

void AtExit() {
  std::lock_guard<std::mutex> lock(g_api);
  g_exiting = true;
  StopEngineLocked();
}

// A device thread must end before the application object goes.
void BeforeAppEnds() {
  std::lock_guard<std::mutex> lock(g_api);
  g_postRoutineSet = false;
  if (g_engine && g_engine->usingDevice()) StopEngineLocked();
}

// The engine, started on first use; null while the process ends.
Engine* EngineLocked() {
  if (g_exiting) return nullptr;
  if (!g_engine) {
    if (!g_atexitSet) {
      std::atexit(&AtExit);
      g_atexitSet = true;
    }
    g_engine = new Engine(g_choice);
    if (g_engine->usingDevice() && !g_postRoutineSet) {
      qAddPostRoutine(&BeforeAppEnds);
      g_postRoutineSet = true;
    }
  }
  return g_engine;
}

// A wave file played by name is read whole; larger files are refused
// unread (a wave sound's decode is capped at two minutes anyway).
constexpr std::streamoff kMaxWaveFileBytes = 64 << 20;

std::shared_ptr<const std::string> ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxWaveFileBytes) return nullptr;
  in.seekg(0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return nullptr;
  return std::make_shared<const std::string>(std::move(bytes));
}

}  // namespace

namespace qv::media::internal {

bool AttachVoice(const std::shared_ptr<Voice>& v) {
  std::lock_guard<std::mutex> lock(g_api);
  Engine* engine = EngineLocked();
  if (!engine || !v) return false;
  std::lock_guard<std::mutex> mix(engine->mixMutex());
  if (!engine->FindVoiceLocked(v.get())) engine->AddVoiceLocked(v);
  return true;
}

void DetachVoice(const Voice* v) {
  std::lock_guard<std::mutex> lock(g_api);
  if (!g_engine) return;
  std::lock_guard<std::mutex> mix(g_engine->mixMutex());
  g_engine->RemoveVoiceLocked(v);
}

bool WithAttachedVoice(const Voice* v, const std::function<void(Voice&)>& fn) {
  std::lock_guard<std::mutex> lock(g_api);
  if (!g_engine) return false;
  std::lock_guard<std::mutex> mix(g_engine->mixMutex());
  Voice* voice = g_engine->FindVoiceLocked(v);
  if (!voice) return false;
  Engine::SettleLocked(*voice);
  fn(*voice);
  return true;
}

}  // namespace qv::media::internal

namespace qv {

bool sndPlaySoundA(const void* sound, unsigned flags, std::size_t size) {
  try {
    std::lock_guard<std::mutex> lock(g_api);
    Engine* engine = EngineLocked();
    if (!engine) return false;
    if (!sound) {
      engine->StopWave();
      return true;
    }
    std::shared_ptr<const std::string> image;
    if (flags & SND_MEMORY) {
      if (size == 0) {
        engine->StopWave();
        return false;
      }
      image = std::make_shared<const std::string>(static_cast<const char*>(sound), size);
    } else {
      image = ReadWholeFile(static_cast<const char*>(sound));
      if (!image) {
        engine->StopWave();
        return false;
      }
    }
    return engine->PlayWave(std::move(image), (flags & SND_ASYNC) == 0);
  } catch (...) {
    return false;
  }
}

std::uint32_t mciSendStringA(const char* command, char* returnString, unsigned returnLength,
                             void* callback) {
  std::uint32_t err = media::kMciUnknownCommand;
  std::string reply;
  try {
    std::lock_guard<std::mutex> lock(g_api);
    Engine* engine = EngineLocked();
    if (!command) {
      err = media::kMciUnknownCommand;
    } else if (!engine) {
      err = media::kMciCannotOpen;
    } else {
      err = engine->commands().Run(command, &reply);
    }
  } catch (...) {
    err = media::kMciCannotOpen;
  }
  if (returnString && returnLength > 0) {
    std::size_t n = err ? 0 : std::min<std::size_t>(reply.size(), returnLength - 1);
    std::memcpy(returnString, reply.data(), n);
    returnString[n] = '\0';
  }
  return err;
}

namespace media {

void SetOutput(Output output) {
  std::lock_guard<std::mutex> lock(g_api);
  g_choice = output;
}

bool UsingDevice() {
  std::lock_guard<std::mutex> lock(g_api);
  return g_engine && g_engine->usingDevice();
}

std::uint64_t FramesDelivered() {
  std::lock_guard<std::mutex> lock(g_api);
  return g_engine ? g_engine->framesDelivered() : 0;
}

WaveStatus GetWaveStatus() {
  std::lock_guard<std::mutex> lock(g_api);
  return g_engine ? g_engine->waveStatus() : WaveStatus{};
}

std::uint64_t FramesHeld() {
  std::lock_guard<std::mutex> lock(g_api);
  return g_engine ? g_engine->framesHeld() : 0;
}

void Shutdown() {
  std::lock_guard<std::mutex> lock(g_api);
  StopEngineLocked();
}

}  // namespace media
}  // namespace qv
