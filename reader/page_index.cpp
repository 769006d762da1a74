#include "page_index.h"

void ReadIndexRecords(qv::FieldReader& reader, int fields,
                      const std::function<void(const QStringList&)>& append) {
  while (!reader.AtEnd()) {
    QStringList record;
    for (int i = 0; i < fields; ++i) record << qv::FromCodePage936(reader.Next());
    append(record);
  }
}
