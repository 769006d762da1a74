#pragma once
// Sound images for the media tests: WAVE files written by hand (PCM and
// MS ADPCM), committed fixtures, and a command-string helper.
#include <cstdint>
#include <string>
#include <vector>

namespace mediatest {

// Interleaved 16-bit samples of a sine: `seconds` long at `rate` Hz.
std::vector<std::int16_t> Sine(int rate, int channels, double seconds, double hz = 440.0,
                               double amplitude = 8000.0);

// A RIFF WAVE image with PCM data of 8 or 16 bits per sample.
std::string PcmWave(int rate, int channels, int bits, const std::vector<std::int16_t>& samples);
// A PCM image of a sine, 16-bit stereo at 44100 Hz unless told.
std::string ToneWave(double seconds, int rate = 44100, int channels = 2);

// A RIFF WAVE image with MS ADPCM data; `samples` is cut to whole blocks.
// Returns the number of samples per channel it holds in `encoded`.
std::string AdpcmWave(int rate, int channels, int blockAlign,
                      const std::vector<std::int16_t>& samples, std::size_t* encoded = nullptr);

std::uint32_t Crc32(const std::string& bytes);
std::string RandomBytes(std::size_t size, unsigned seed);

// A committed fixture, by file name.
std::string FixturePath(const std::string& name);

// Runs a command; the reply buffer starts filled with junk so that an
// untouched buffer shows.
struct MciResult {
  std::uint32_t error;
  std::string reply;
};
MciResult Mci(const std::string& command);
// Quotes a path for a command.
std::string Q(const std::string& path);

}  // namespace mediatest
