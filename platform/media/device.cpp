// The sound device: a QAudioSink in pull mode on a thread with its own
// event loop, pulling what the engine's mixer gives.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "backend.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

// The QIODevice a sink pulls from: every read is mixed on demand, and
// there is always as much as asked for (silence when nothing plays).
class MixerDevice final : public QIODevice {
 public:
  MixerDevice(QvMixFunction mix, void* context) : mix_(mix), context_(context) {}
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    constexpr qint64 kFrameBytes = kChannels * sizeof(std::int16_t);
    const qint64 frames = maxSize / kFrameBytes;
    if (frames <= 0) return 0;
    block_.resize(static_cast<std::size_t>(frames) * kChannels);
    mix_(context_, block_.data(), static_cast<std::size_t>(frames));
    std::memcpy(data, block_.data(), static_cast<std::size_t>(frames * kFrameBytes));
    return frames * kFrameBytes;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QvMixFunction mix_;
  void* context_;
  std::vector<std::int16_t> block_;
};

class DeviceThread final : public QThread {
 public:
  DeviceThread(QvMixFunction mix, void* context, QAudioDevice device)
      : mix_(mix), context_(context), device_(std::move(device)) {}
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
    MixerDevice source(mix_, context_);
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
  QvMixFunction mix_;
  void* context_;
  QAudioDevice device_;
  std::promise<bool> opened_;
};

}  // namespace

struct QvSoundDevice {
  explicit QvSoundDevice(QvMixFunction mix, void* context)
      : thread(mix, context, QMediaDevices::defaultAudioOutput()) {}
  ~QvSoundDevice() {
    thread.quit();
    thread.wait();
  }
  DeviceThread thread;
};

namespace qvmedia {

bool HasDefaultDevice() { return !QMediaDevices::defaultAudioOutput().isNull(); }

QvSoundDevice* OpenDevice(QvMixFunction mix, void* context) {
  auto d = std::make_unique<QvSoundDevice>(mix, context);
  auto opened = d->thread.opened();
  d->thread.start();
  if (opened.get()) return d.release();
  d->thread.wait();
  return nullptr;
}

void CloseDevice(QvSoundDevice* d) { delete d; }

}  // namespace qvmedia
