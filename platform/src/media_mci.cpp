// The command-string interpreter: devices opened on sound files, each
// streamed by a thread of its own (a kept one, see worker_threads.h): it
// decodes a few seconds ahead of the position into a buffer that the mixer
// plays from, and frees what has played.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <future>

#include "media_internal.h"
#include "worker_threads.h"

namespace qv::media::internal {

namespace {
// How often a streaming thread looks at its voice's position when no
// command has woken it.
constexpr auto kStreamPoll = std::chrono::milliseconds(10);
}  // namespace

struct CommandInterpreter::Device {
  std::string name;   // the file as the open command wrote it
  std::string alias;  // empty when none
  std::shared_ptr<Voice> voice;
  Engine* engine = nullptr;
  std::int64_t declaredFrames = -1;
  // The exact length, known once the stream has been decoded to its end.
  std::atomic<std::int64_t> knownFrames{-1};
  std::mutex wakeMu;
  std::condition_variable wake;
  bool stop = false;  // guarded by wakeMu
  std::future<void> streamer;  // ready once Stream has returned

  ~Device() {
    {
      std::lock_guard<std::mutex> lock(wakeMu);
      stop = true;
    }
    wake.notify_all();
    if (streamer.valid()) streamer.wait();
  }

  // A command moved the position: the streamer looks at once.
  void Wake() { wake.notify_all(); }

  // The length: exact once decoded, else what the container announces.
  std::uint64_t LengthLocked() const {
    if (std::int64_t known = knownFrames.load(); known >= 0) return static_cast<std::uint64_t>(known);
    PcmBuffer::State s = voice->pcm->state();
    if (s.finished || declaredFrames < 0) return s.frames;
    return std::max<std::uint64_t>(s.frames, static_cast<std::uint64_t>(declaredFrames));
  }

  void Stream(std::unique_ptr<Decoder> dec);
};

// Keeps the voice's buffer filled from its position to kStreamAheadFrames
// beyond it. A position before what is held starts the decoder again from
// the top of the file; one past what is decoded skips the frames between.
void CommandInterpreter::Device::Stream(std::unique_ptr<Decoder> dec) {
  PcmBuffer& pcm = *voice->pcm;
  std::uint64_t produced = 0;  // frames the decoder gave since its start
  std::vector<std::int16_t> block;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(wakeMu);
      if (stop) return;
    }
    std::uint64_t pos;
    PcmBuffer::State s;
    bool rewind = false;
    {
      std::lock_guard<std::mutex> lock(engine->mixMutex());
      pos = voice->pos;
      s = pcm.state();
      if (pos < s.begin) {
        rewind = true;
      } else if (pos > s.frames && !s.finished) {
        pcm.Restart(pos);  // the frames up to pos are decoded and dropped
        s = pcm.state();
      }
    }
    if (rewind) {
      std::unique_ptr<Decoder> fresh = dec ? dec->Reopen() : nullptr;
      std::lock_guard<std::mutex> lock(engine->mixMutex());
      pcm.Restart(voice->pos);
      dec = std::move(fresh);
      produced = 0;
      if (!dec) pcm.Finish();  // the file can no longer be read: ends here
      continue;
    }
    if (pos > kStreamBehindFrames) pcm.DiscardBefore(pos - kStreamBehindFrames);
    if (!s.finished && dec && s.frames < pos + kStreamAheadFrames) {
      block.clear();
      const bool more = dec->Next(&block);
      const std::uint64_t n = block.size() / kChannels;
      // Frames before the buffer's end were skipped by a seek.
      const std::uint64_t skip = std::min(n, s.frames - std::min(s.frames, produced));
      if (n > skip) {
        pcm.Append(block.data() + skip * kChannels, static_cast<std::size_t>(n - skip));
        // A playing voice that had played all there was (a recitation's
        // start): the output takes the new frames now. A play command
        // that comes after the append finds them itself.
        bool starved;
        {
          std::lock_guard<std::mutex> lock(engine->mixMutex());
          starved = voice->state == Voice::State::Playing && voice->pos >= s.frames;
        }
        if (starved) engine->Kick();
      }
      produced += n;
      if (!more) {
        knownFrames = static_cast<std::int64_t>(produced);
        pcm.Finish();
      }
      continue;
    }
    std::unique_lock<std::mutex> lock(wakeMu);
    if (stop) return;
    wake.wait_for(lock, kStreamPoll);
  }
}

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool SameWord(const std::string& a, const char* b) { return Lower(a) == b; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits a command into words; a word in double quotes may hold spaces.
bool Tokenize(const std::string& s, std::vector<Token>* out) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (IsSpace(s[i])) {
      ++i;
      continue;
    }
    Token t;
    if (s[i] == '"') {
      std::size_t end = s.find('"', i + 1);
      if (end == std::string::npos) return false;
      t.text = s.substr(i + 1, end - i - 1);
      t.quoted = true;
      i = end + 1;
    } else {
      std::size_t start = i;
      while (i < s.size() && !IsSpace(s[i]) && s[i] != '"') ++i;
      t.text = s.substr(start, i - start);
    }
    out->push_back(std::move(t));
  }
  return true;
}

bool ParseMs(const Token& t, std::uint64_t* ms) {
  if (t.text.empty() || t.text.size() > 12) return false;
  std::uint64_t v = 0;
  for (char c : t.text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *ms = v;
  return true;
}

// Options after the device name: flag words and words that take a value.
struct Options {
  bool wait = false;
  bool hasFrom = false, hasTo = false;
  std::uint64_t from = 0, to = 0;
  enum class Target { None, Ms, Start, End } seek = Target::None;
  std::string item;  // status item
};

}  // namespace

CommandInterpreter::CommandInterpreter(Engine& engine) : engine_(engine) {}
CommandInterpreter::~CommandInterpreter() { CloseAll(); }

CommandInterpreter::Device* CommandInterpreter::Find(const std::string& name) {
  if (name.empty()) return nullptr;
  for (auto& d : devices_) {
    if (d->name == name || (!d->alias.empty() && Lower(d->alias) == Lower(name))) return d.get();
  }
  return nullptr;
}

void CommandInterpreter::Close(Device* d) {
  {
    std::lock_guard<std::mutex> lock(engine_.mixMutex());
    d->voice->state = Voice::State::Stopped;
    engine_.RemoveVoiceLocked(d->voice.get());
  }
  auto it = std::find_if(devices_.begin(), devices_.end(),
                         [d](const std::unique_ptr<Device>& p) { return p.get() == d; });
  if (it != devices_.end()) devices_.erase(it);  // joins the decoder, closes the file
}

void CommandInterpreter::CloseAll() {
  while (!devices_.empty()) Close(devices_.back().get());
}

std::chrono::steady_clock::time_point CommandInterpreter::FirstSamplesOut(const std::string& name) {
  Device* d = Find(name);
  if (!d) return {};
  std::lock_guard<std::mutex> lock(engine_.mixMutex());
  return d->voice->firstOut;
}

std::uint32_t CommandInterpreter::Open(const std::vector<Token>& t) {
  if (t.size() < 2) return kMciBadParameter;
  const std::string& path = t[1].text;
  if (path.empty()) return kMciBadDevice;
  std::string alias;
  for (std::size_t i = 2; i < t.size(); ++i) {
    std::string w = Lower(t[i].text);
    if (w == "type" || w == "alias") {
      if (i + 1 >= t.size()) return kMciBadParameter;
      if (w == "alias") alias = t[i + 1].text;
      ++i;
    } else if (w != "wait" && w != "notify" && w != "shareable") {
      return kMciBadParameter;
    }
  }
  if (Find(path) || (!alias.empty() && Find(alias))) return kMciAlreadyOpen;
  if (!alias.empty() && SameWord(alias, "all")) return kMciBadParameter;

  Decoder::Status status;
  std::unique_ptr<Decoder> decoder = Decoder::OpenFile(path, &status);
  if (!decoder) return status == Decoder::Status::NotFound ? kMciFileNotFound : kMciCannotOpen;

  auto d = std::make_unique<Device>();
  d->name = path;
  d->alias = alias;
  d->engine = &engine_;
  d->declaredFrames = decoder->DeclaredFrames();
  d->voice = std::make_shared<Voice>();
  d->voice->pcm = std::make_shared<PcmBuffer>();
  {
    std::lock_guard<std::mutex> lock(engine_.mixMutex());
    engine_.AddVoiceLocked(d->voice);
  }
  Device* raw = d.get();
  devices_.push_back(std::move(d));
  std::packaged_task<void()> stream([raw, dec = std::move(decoder)]() mutable { raw->Stream(std::move(dec)); });
  raw->streamer = stream.get_future();
  try {
    RunOnWorker(std::move(stream));
  } catch (...) {
    Close(raw);  // a failed command changes nothing
    throw;
  }
  return 0;
}

std::uint32_t CommandInterpreter::Run(const std::string& command, std::string* reply) {
  reply->clear();
  std::vector<Token> t;
  if (!Tokenize(command, &t)) return kMciBadParameter;
  if (t.empty()) return kMciUnknownCommand;
  const std::string verb = Lower(t[0].text);
  static const char* const kVerbs[] = {"open", "close", "play", "pause", "resume",
                                       "stop", "seek", "status", "set"};
  if (std::none_of(std::begin(kVerbs), std::end(kVerbs),
                   [&](const char* v) { return verb == v; })) {
    return kMciUnknownCommand;
  }
  if (verb == "open") return Open(t);
  if (t.size() < 2) return kMciBadParameter;

  if (verb == "close" && !t[1].quoted && SameWord(t[1].text, "all")) {
    for (std::size_t i = 2; i < t.size(); ++i) {
      if (!SameWord(t[i].text, "wait") && !SameWord(t[i].text, "notify")) return kMciBadParameter;
    }
    CloseAll();
    return 0;
  }
  Device* d = Find(t[1].text);
  if (!d) return kMciBadDevice;

  // Parse everything before changing anything.
  Options o;
  for (std::size_t i = 2; i < t.size(); ++i) {
    std::string w = Lower(t[i].text);
    if (w == "wait") {
      o.wait = true;
    } else if (w == "notify") {
    } else if (verb == "play" && (w == "from" || w == "to")) {
      if (i + 1 >= t.size()) return kMciBadParameter;
      std::uint64_t ms;
      if (!ParseMs(t[++i], &ms)) return kMciBadNumber;
      (w == "from" ? o.hasFrom : o.hasTo) = true;
      (w == "from" ? o.from : o.to) = ms;
    } else if (verb == "seek" && w == "to" && o.seek == Options::Target::None) {
      if (i + 1 >= t.size()) return kMciBadParameter;
      std::string target = Lower(t[++i].text);
      if (target == "start") {
        o.seek = Options::Target::Start;
      } else if (target == "end") {
        o.seek = Options::Target::End;
      } else if (ParseMs(t[i], &o.from)) {
        o.seek = Options::Target::Ms;
      } else {
        return kMciBadNumber;
      }
    } else if (verb == "status" && o.item.empty() &&
               (w == "mode" || w == "position" || w == "length" || w == "ready")) {
      o.item = w;
    } else if (verb == "set" && w == "time" && i + 2 < t.size() && SameWord(t[i + 1].text, "format") &&
               (SameWord(t[i + 2].text, "milliseconds") || SameWord(t[i + 2].text, "ms"))) {
      i += 2;  // milliseconds is the only time format
    } else {
      return kMciBadParameter;
    }
  }
  if ((verb == "seek" && o.seek == Options::Target::None) ||
      (verb == "status" && o.item.empty())) {
    return kMciBadParameter;
  }

  if (verb == "close") {
    Close(d);
    return 0;
  }
  if (verb == "set") return 0;

  std::shared_ptr<Voice> voice = d->voice;
  std::unique_lock<std::mutex> lock(engine_.mixMutex());
  Voice& v = *voice;
  using State = Voice::State;
  if (verb == "status") {
    const std::uint64_t length = d->LengthLocked();
    State s = Engine::SettleLocked(v);
    if (o.item == "mode") {
      *reply = s == State::Playing ? "playing" : s == State::Paused ? "paused" : "stopped";
    } else if (o.item == "position") {
      *reply = std::to_string(FramesToMs(std::min(v.pos, length)));
    } else if (o.item == "length") {
      *reply = std::to_string(FramesToMs(length));
    } else {
      *reply = "true";
    }
    return 0;
  }
  if (verb == "play") {
    const std::uint64_t length = d->LengthLocked();
    if (o.hasFrom) v.pos = std::min(MsToFrames(o.from), length);
    v.stopAt = o.hasTo ? MsToFrames(o.to) : kNoLimit;
    v.state = State::Playing;
    Engine::SettleLocked(v);  // at the end already: stays stopped
  } else if (verb == "pause") {
    if (v.state == State::Playing) v.state = State::Paused;
  } else if (verb == "resume") {
    if (v.state == State::Paused) {
      v.state = State::Playing;
      Engine::SettleLocked(v);
    }
  } else if (verb == "stop") {
    v.state = State::Stopped;
  } else if (verb == "seek") {
    const std::uint64_t length = d->LengthLocked();
    v.state = State::Stopped;
    v.stopAt = kNoLimit;
    v.pos = o.seek == Options::Target::Start ? 0
            : o.seek == Options::Target::End ? length
                                             : std::min(MsToFrames(o.from), length);
  }
  // A voice that starts with frames decoded is taken by the output now.
  const bool kick = v.state == State::Playing && v.pcm->state().frames > v.pos;
  lock.unlock();
  d->Wake();
  if (kick) engine_.Kick();
  if (o.wait && verb == "play") engine_.WaitWhilePlaying(voice);
  return 0;
}

}  // namespace qv::media::internal
