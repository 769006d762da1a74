// Recited audio through multimedia command strings.
#include "audio.h"

#include "child.h"
#include "qv/files.h"
#include "qv/media.h"

std::string AudioPath;

namespace {
std::string Quoted() { return "\"" + AudioPath + "\""; }
void Send(const std::string& command) { qv::mciSendStringA(command.c_str(), nullptr, 0, nullptr); }
}  // namespace

void StartAudio() {
  AudioPath = InProgramFolder("temp.wma");
  Send("Close " + Quoted());
  Send("Open " + Quoted());
  Send("Play " + Quoted());
}

void PauseAudio() { Send("pause " + Quoted()); }

void ResumeAudio() { Send("play " + Quoted()); }

void CloseAudio() {
  Send("Close " + Quoted());
  qv::KillQuiet(InProgramFolder("temp.wma"));
}

void QueryAudioMode(char* reply, unsigned size) {
  if (size > 0) reply[0] = '\0';
  qv::mciSendStringA(("Status " + Quoted() + " Mode").c_str(), reply, size, nullptr);
}
