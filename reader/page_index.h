#pragma once
// Page index records: picture id, audio id and title (three fields) or
// picture id and audio id (two fields), read field by field.
#include <QStringList>
#include <functional>

#include "qv/files.h"

// Reads records of `fields` fields until the end of the data, handing each
// complete record to `append`. Throws Failure when a record runs past the
// end; the records before it have been handed over.
void ReadIndexRecords(qv::FieldReader& reader, int fields,
                      const std::function<void(const QStringList&)>& append);
