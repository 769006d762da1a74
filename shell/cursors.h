#pragma once
// The animated system cursor of recitor: the chosen cursor's id, the copy
// of the cursor that was in use before the first installation, and the
// operations on config/ico.ini and temp.ani.
#include <cstdint>

#include "qv/cursor.h"

// The id of the chosen cursor ("CUR" 101 to 125); 0 until the menu loads.
extern std::int16_t CursorId;
// The cursor shown before the first installation; 0 until the menu's timer.
extern qv::CursorHandle SavedCursor;

// The default cursor.
constexpr std::int16_t kDefaultCursorId = 104;

// CursorId from config/ico.ini's first field, or 104 when there is no such
// file. Throws qv::Failure when the file cannot be opened or its first field
// is no 16-bit number (a field that is no number at all included).
void ReadCursorId();
// Writes resource "CUR" CursorId over temp.ani in place and marks it hidden.
// Throws when temp.ani is not there afterwards.
void WriteCursorFile();
// Makes temp.ani normal and deletes it. Throws when it is missing.
void DeleteCursorFile();
// Makes temp.ani the system's normal arrow. Reports nothing.
void InstallCursorFile();
// Writes config/ico.ini whole with CursorId. Throws on any failure; the
// earlier file is then as it was.
void WriteCursorIdFile();
