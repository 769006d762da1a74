// A recitation file as the reader plays it: decoded whole by path, then
// opened as a command-string device that streams it, plays, seeks both
// ways and closes.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "qv/media.h"
#include "support.h"

namespace {

std::string g_path;

std::string Command(const std::string& verb, const std::string& rest = {}) {
  std::string c = verb + " \"" + g_path + "\"";
  if (!rest.empty()) c += " " + rest;
  return c;
}

std::string Send(const std::string& command) {
  char reply[128] = "x";
  if (qv::mciSendStringA(command.c_str(), reply, sizeof reply, nullptr) != 0) {
    FUZZ_CHECK(reply[0] == '\0');  // a failed command leaves the reply empty
  }
  return reply;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QIRAVO_AUDIO", "clock");
  qv::media::SetOutput(qv::media::Output::Clock);
  fuzz::LoadMediaLibrary();
  const QString dir = QDir::tempPath() + QStringLiteral("/qvfuzz-%1").arg(::getpid());
  QDir().mkpath(dir);
  g_path = QFile::encodeName(dir + QStringLiteral("/temp.wma")).toStdString();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QFile f(QString::fromStdString(g_path));
  FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  FUZZ_CHECK(f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
             static_cast<qint64>(size));
  f.close();

  std::vector<std::int16_t> pcm;
  qv::media::DecodeFile(g_path, &pcm);
  FUZZ_CHECK(pcm.size() / 2 <=
             static_cast<std::size_t>(qv::media::kMaxWholeSeconds) * qv::media::SampleRate());
  pcm = {};

  if (qv::mciSendStringA(Command("Open").c_str(), nullptr, 0, nullptr) == 0) {
    const std::string length = Send(Command("Status", "length"));
    FUZZ_CHECK(!length.empty());
    Send(Command("Play"));
    Send(Command("Status", "Mode"));
    Send(Command("seek", "to end"));
    const std::string end = Send(Command("Status", "position"));
    FUZZ_CHECK(!end.empty());
    Send(Command("play", "from 0"));
    Send(Command("pause"));
    Send(Command("Status", "position"));
    FUZZ_CHECK(qv::mciSendStringA(Command("Close").c_str(), nullptr, 0, nullptr) == 0);
  }
  FUZZ_CHECK(qv::media::FramesHeld() <=
             static_cast<std::uint64_t>(qv::media::kMaxWholeSeconds) * qv::media::SampleRate());
  return 0;
}
