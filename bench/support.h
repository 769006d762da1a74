#pragma once
// Shared by the benchmarks: the scratch folder, where the build put things,
// file bytes, FFmpeg's first samples and the start of a recitation.
// Free of Qt, so that Xlib's macros can sit beside it.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d);

// The run's scratch folder (made by main, removed at exit) and a fresh
// subfolder of it. MakeRoot makes it under $TMPDIR (or /tmp), its name
// `prefix` and a unique ending; empty, said on stderr, when it cannot.
std::string MakeRoot(const std::string& prefix);
const std::string& Root();
void SetRoot(const std::string& path);
std::string NewFolder(const std::string& prefix);

// The build's staged deliverables, the source tree, the bare window program.
std::string StageDir();
std::string SourceDir();
std::string BareWindowProgram();
// Content of the pupilcode classic in the source tree.
std::string ClassicFile(const std::string& name);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// Opens `path` with FFmpeg and decodes until the first samples come out in
// the engine's format (16-bit stereo at its rate), as a player must before
// it can start. False when no samples came.
bool DecodeFirstSamples(const std::string& path);

// Child processes to end should the run be interrupted.
void TrackChild(pid_t pid);
void UntrackChild(pid_t pid);
// Ends every tracked child; safe in a signal handler.
void KillTrackedChildren();

// Runs `argv` (tracked) in a process group of its own, with `env`
// (NAME=value) in place of what it names, its standard output in a pipe;
// returns its lines NAME=value once it ends, or throws with what went
// wrong (a line error=..., no end within three minutes). Its group is
// ended at the end.
std::map<std::string, double> RunForFigures(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& env = {});

// When a recitation opened on `path` starts: the moment the engine handed
// its first samples to the output, as the engine stamps it.
class RecitationWatch {
 public:
  explicit RecitationWatch(std::string path) : path_(std::move(path)) {}

  // Starts looking for the next start; returns the moment it began.
  Clock::time_point Arm();
  // When the recitation open under that name now first had samples handed
  // to the output, if that was after Arm; empty until then.
  std::optional<Clock::time_point> Started() const;

 private:
  std::string path_;
  Clock::time_point armed_{};
};

}  // namespace bench
