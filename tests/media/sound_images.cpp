#include "sound_images.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "qv/media.h"

namespace mediatest {
namespace {

void Put16(std::string* s, std::uint32_t v) {
  s->push_back(static_cast<char>(v & 0xff));
  s->push_back(static_cast<char>((v >> 8) & 0xff));
}
void Put32(std::string* s, std::uint32_t v) {
  Put16(s, v & 0xffff);
  Put16(s, v >> 16);
}

std::string Riff(const std::string& fmt, const std::string& extra, const std::string& data) {
  std::string body = "WAVE";
  body += "fmt ";
  Put32(&body, static_cast<std::uint32_t>(fmt.size()));
  body += fmt;
  body += extra;
  body += "data";
  Put32(&body, static_cast<std::uint32_t>(data.size()));
  body += data;
  std::string out = "RIFF";
  Put32(&out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

// MS ADPCM tables.
constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                            768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kCoef1[7] = {256, 512, 0, 192, 240, 460, 392};
constexpr int kCoef2[7] = {0, -256, 0, 64, 0, -208, -232};

struct AdpcmChannel {
  int s1 = 0, s2 = 0, delta = 16;
  // Encodes one sample with predictor 0 and returns the nibble.
  int Encode(int x) {
    int pred = (s1 * kCoef1[0] + s2 * kCoef2[0]) >> 8;
    int q = static_cast<int>(std::lround(static_cast<double>(x - pred) / delta));
    q = std::clamp(q, -8, 7);
    int rec = std::clamp(pred + q * delta, -32768, 32767);
    s2 = s1;
    s1 = rec;
    int nib = q & 0xf;
    delta = std::max(16, (kAdapt[nib] * delta) >> 8);
    return nib;
  }
};

}  // namespace

std::vector<std::int16_t> Sine(int rate, int channels, double seconds, double hz, double amplitude) {
  auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  std::vector<std::int16_t> out(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
  }
  return out;
}

std::string PcmWave(int rate, int channels, int bits, const std::vector<std::int16_t>& samples) {
  const int bytes = bits / 8;
  std::string fmt;
  Put16(&fmt, 1);
  Put16(&fmt, channels);
  Put32(&fmt, rate);
  Put32(&fmt, rate * channels * bytes);
  Put16(&fmt, channels * bytes);
  Put16(&fmt, bits);
  std::string data;
  for (std::int16_t s : samples) {
    if (bits == 8) {
      data.push_back(static_cast<char>(std::clamp((s + 128) >> 8, -128, 127) + 128));
    } else {
      Put16(&data, static_cast<std::uint16_t>(s));
    }
  }
  return Riff(fmt, "", data);
}

std::string ToneWave(double seconds, int rate, int channels) {
  return PcmWave(rate, channels, 16, Sine(rate, channels, seconds));
}

std::string AdpcmWave(int rate, int channels, int blockAlign,
                      const std::vector<std::int16_t>& samples, std::size_t* encoded) {
  const int perBlock = (blockAlign - 7 * channels) * 2 / channels + 2;
  const std::size_t frames = samples.size() / channels;
  const std::size_t blocks = frames / perBlock;
  std::string fmt;
  Put16(&fmt, 2);
  Put16(&fmt, channels);
  Put32(&fmt, rate);
  Put32(&fmt, static_cast<std::uint32_t>(static_cast<long long>(rate) * blockAlign / perBlock));
  Put16(&fmt, blockAlign);
  Put16(&fmt, 4);
  Put16(&fmt, 32);  // extra bytes
  Put16(&fmt, perBlock);
  Put16(&fmt, 7);
  for (int i = 0; i < 7; ++i) {
    Put16(&fmt, static_cast<std::uint16_t>(kCoef1[i]));
    Put16(&fmt, static_cast<std::uint16_t>(kCoef2[i]));
  }
  std::string fact = "fact";
  Put32(&fact, 4);
  Put32(&fact, static_cast<std::uint32_t>(blocks * perBlock));

  std::string data;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::int16_t* in = samples.data() + b * perBlock * channels;
    std::vector<AdpcmChannel> ch(channels);
    // Header: predictors, deltas, then the second and the first sample.
    for (int c = 0; c < channels; ++c) data.push_back(0);
    for (int c = 0; c < channels; ++c) Put16(&data, ch[c].delta);
    for (int c = 0; c < channels; ++c) {
      ch[c].s1 = in[channels + c];
      Put16(&data, static_cast<std::uint16_t>(ch[c].s1));
    }
    for (int c = 0; c < channels; ++c) {
      ch[c].s2 = in[c];
      Put16(&data, static_cast<std::uint16_t>(ch[c].s2));
    }
    // Nibbles, high one first, channels interleaved.
    std::vector<int> nibbles;
    for (int i = 2; i < perBlock; ++i) {
      for (int c = 0; c < channels; ++c) nibbles.push_back(ch[c].Encode(in[i * channels + c]));
    }
    for (std::size_t i = 0; i + 1 < nibbles.size(); i += 2) {
      data.push_back(static_cast<char>((nibbles[i] << 4) | nibbles[i + 1]));
    }
  }
  if (encoded) *encoded = blocks * perBlock;
  return Riff(fmt, fact, data);
}

std::uint32_t Crc32(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                          reinterpret_cast<const Bytef*>(bytes.data()),
                                          static_cast<uInt>(bytes.size())));
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

std::string FixturePath(const std::string& name) { return std::string(QV_MEDIA_FIXTURES) + "/" + name; }

MciResult Mci(const std::string& command) {
  char buf[128];
  std::memset(buf, 'x', sizeof buf);
  buf[sizeof buf - 1] = '\0';
  std::uint32_t err = qv::mciSendStringA(command.c_str(), buf, sizeof buf, nullptr);
  return {err, buf};
}

std::string Q(const std::string& path) { return "\"" + path + "\""; }

}  // namespace mediatest
