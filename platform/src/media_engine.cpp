// The process's media engine: the mixer, its output (the media library's
// sound device on a thread of its own, or a real-time clock), the
// wave-sound slot, and the engine's lifetime.
#include <zlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

#include "media_backend.h"
#include "media_internal.h"

namespace qv::media::internal {

// Takes PCM from the mixer and plays or consumes it in real time.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // New frames wait for the output (see Engine::Kick).
  virtual void Kick() {}
};

namespace {

constexpr std::size_t kMixBlockFrames = 4096;
constexpr auto kClockTick = std::chrono::milliseconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Consumes the mixer's PCM at the sample rate, as a device would.
class ClockOutput final : public OutputStream {
 public:
  explicit ClockOutput(Engine& engine)
      : engine_(engine), start_(Clock::now()), thread_([this] { Run(); }) {}
  ~ClockOutput() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Consumes what is due at once, on the caller's thread, as a device
  // takes a sound that starts: the next period is no part of its start.
  void Kick() override { Consume(true); }

 private:
  using Clock = std::chrono::steady_clock;

  // Mixes the frames due by now; a kick just after a period still takes
  // the new frames' first one.
  void Consume(bool kicked) {
    std::lock_guard<std::mutex> lock(consumeMu_);
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
    std::uint64_t due = static_cast<std::uint64_t>(elapsed) * kRate / 1000000;
    if (kicked) due = std::max(due, consumed_ + 1);
    while (consumed_ < due) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(due - consumed_, kMixBlockFrames));
      engine_.Mix(block_.data(), n);
      consumed_ += n;
    }
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!cv_.wait_for(lock, kClockTick, [this] { return stop_; })) {
      lock.unlock();
      Consume(false);
      lock.lock();
    }
  }

  Engine& engine_;
  const Clock::time_point start_;
  std::mutex consumeMu_;  // guards what follows
  std::uint64_t consumed_ = 0;
  std::vector<std::int16_t> block_ = std::vector<std::int16_t>(kMixBlockFrames * kChannels);
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

// The media library's sound device, pulling from the mixer.
class DeviceOutput final : public OutputStream {
 public:
  DeviceOutput(const QvMediaBackend* backend, QvSoundDevice* device) : backend_(backend), device_(device) {}
  ~DeviceOutput() override { backend_->closeDevice(device_); }
  // The device's thread mixes what the sink asks for.
  static void Mix(void* engine, std::int16_t* out, std::size_t frames) {
    static_cast<Engine*>(engine)->Mix(out, frames);
  }

 private:
  const QvMediaBackend* backend_;
  QvSoundDevice* device_;
};

// Whether to try a device for the chosen output, before asking the system
// (which needs the media library).
enum class DeviceWish { No, Yes, IfDefault };
DeviceWish WantDevice(Output choice) {
  if (!QCoreApplication::instance()) return DeviceWish::No;
  if (choice == Output::Clock) return DeviceWish::No;
  if (choice == Output::Device) return DeviceWish::Yes;
  if (const char* env = std::getenv("QIRAVO_AUDIO"); env && *env) {
    return std::strcmp(env, "device") == 0 ? DeviceWish::Yes : DeviceWish::No;
  }
  return DeviceWish::IfDefault;
}

}  // namespace

Engine::Engine(Output choice) : commands_(std::make_unique<CommandInterpreter>(*this)) {
  // Only a device needs the media library now; the clock leaves its load
  // to the first sound decoded.
  const DeviceWish wish = WantDevice(choice);
  const QvMediaBackend* backend = wish == DeviceWish::No ? nullptr : Backend();
  if (backend && (wish == DeviceWish::Yes || backend->hasDefaultDevice())) {
    if (QvSoundDevice* device = backend->openDevice(&DeviceOutput::Mix, this)) {
      output_ = std::make_unique<DeviceOutput>(backend, device);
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
      if (v.firstOut == std::chrono::steady_clock::time_point{}) v.firstOut = std::chrono::steady_clock::now();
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

void Engine::Kick() { output_->Kick(); }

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
  Kick();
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
    g_engine = new Engine(g_choice);
    // After the engine: the sound device it may have opened must close
    // before the media library's own statics go at exit.
    if (!g_atexitSet) {
      std::atexit(&AtExit);
      g_atexitSet = true;
    }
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
    if (!sound) {
      // Nothing plays before the engine starts: nothing to start it for.
      if (g_exiting) return false;
      if (g_engine) g_engine->StopWave();
      return true;
    }
    Engine* engine = EngineLocked();
    if (!engine) return false;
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

std::optional<std::chrono::steady_clock::time_point> FirstSamplesOut(const std::string& device) {
  std::lock_guard<std::mutex> lock(g_api);
  if (!g_engine) return std::nullopt;
  const auto at = g_engine->commands().FirstSamplesOut(device);
  if (at == std::chrono::steady_clock::time_point{}) return std::nullopt;
  return at;
}

void Shutdown() {
  std::lock_guard<std::mutex> lock(g_api);
  StopEngineLocked();
}

void Preload() { internal::PreloadBackend(); }

}  // namespace media
}  // namespace qv
