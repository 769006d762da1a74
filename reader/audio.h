#pragma once
// The recited audio of a reader: temp.wma in the program folder, played
// through multimedia command strings that name the device by its quoted
// full path.
#include <string>

// The full name of the audio file: empty until the first StartAudio.
extern std::string AudioPath;

// Closes, opens and plays program folder + "/temp.wma".
void StartAudio();
// Pauses and resumes the device.
void PauseAudio();
void ResumeAudio();
// Closes the device and deletes temp.wma (failures ignored).
void CloseAudio();
// The mode query; `reply` of `size` characters receives the device's mode
// ("playing", "paused", "stopped"), or stays empty when no device is open.
void QueryAudioMode(char* reply, unsigned size);
