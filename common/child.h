#pragma once
// The helpers built into every deliverable: its own resources to files,
// temporary file names, pictures from resources, wave sounds, the error box
// and the opening step of every full-screen window.
#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {
class SkinControl;
}
class QWidget;

// The folder of this deliverable's own file, without a trailing separator.
std::string ProgramFolder();
// ProgramFolder() + "/" + name.
std::string InProgramFolder(const std::string& name);

// Writes the bytes of resource (type, id) to `path`, in place: an existing
// file is neither emptied nor shortened. Returns 0, or the failure number.
std::int32_t SaveResourceToFile(std::int16_t id, const std::string& type, const std::string& path);

// Makes a temporary file name in `folder` (the system's temporary folder
// when empty) and, with unique 0, the empty file. False when no name came.
bool CreateTempFileName(const std::string& folder, const std::string& prefix, std::int16_t unique,
                        std::string& name);

// The text up to its first NUL character.
std::string TrimAtNul(const std::string& text);

// A picture from resource (type, id), passed through a temporary file that
// is deleted again; a null pixmap when anything failed.
QPixmap LoadResourcePicture(std::int32_t id, const std::string& type, const std::string& path = {});

// Stops the wave sound that plays in the process.
void StopWaveSound();
// Starts playing a whole wave file image and returns at once.
void PlayWaveBuffer(std::vector<unsigned char>& bytes);
// Plays a wave resource asynchronously; its bytes stay held until the next
// sound replaces them. A missing resource leaves everything as it was.
void PlayResourceSound(std::int32_t id, const std::string& type);

// Shows the error box for the failure being handled (call it in a catch).
void ShowSystemError();
// The error box text for a description.
QString SystemErrorText(const QString& description);

// Loads program folder + "/skin.skn" into `skin`, applies it to `pic`, and
// centres `pic` (800 x 600 pixels) on the screen.
void ApplySkinAndCentre(qv::SkinControl& skin, QWidget* pic);

// The bytes of this deliverable's resource (type, id); false when missing.
bool ReadResource(const std::string& type, int id, QByteArray& out);
// A picture stored with a window as resource (type, id); null when missing.
QPixmap ResourcePixmap(const std::string& type, int id);
