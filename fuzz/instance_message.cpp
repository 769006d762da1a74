// The single-instance title socket: what a second start (or anyone who
// can reach the socket) sends, arriving in pieces of any size.
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <functional>

#include "support.h"

namespace qv {
// Defined beside the title server (platform/src/instance.cpp).
bool AnswerTitleRequests(QIODevice* client, const std::function<void()>& activate);
}  // namespace qv

namespace {

// A client connection: the bytes received so far, the replies written.
class Client final : public QIODevice {
 public:
  Client() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
  void Receive(const QByteArray& bytes) { in_ += bytes; }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return in_.size() + QIODevice::bytesAvailable(); }
  bool canReadLine() const override { return in_.contains('\n') || QIODevice::canReadLine(); }
  const QByteArray& replies() const { return out_; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 n = std::min<qint64>(max, in_.size());
    std::memcpy(data, in_.constData(), static_cast<std::size_t>(n));
    in_.remove(0, n);
    return n;
  }
  qint64 writeData(const char* data, qint64 len) override {
    out_.append(data, len);
    return len;
  }

 private:
  QByteArray in_, out_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of the pieces the socket delivers.
  const std::size_t piece = 1 + data[0] % 64;
  const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
  Client client;
  int activations = 0;
  // A client that keeps sending without a line end is cut off.
  bool open = true;
  for (qsizetype at = 0; at < bytes.size() && open; at += static_cast<qsizetype>(piece)) {
    client.Receive(bytes.mid(at, static_cast<qsizetype>(piece)));
    open = qv::AnswerTitleRequests(&client, [&] { ++activations; });
  }
  // One "ok" for every activation, and never more answers than lines.
  FUZZ_CHECK(client.replies().count("ok\n") == activations);
  FUZZ_CHECK(client.replies().count('\n') <= bytes.count('\n') + bytes.size() / 255 + 1);
  return 0;
}
