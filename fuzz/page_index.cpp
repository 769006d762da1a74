// The page index a reader loads from its resource: records of two or
// three comma- and line-delimited fields of code page 936 text.
#include "page_index.h"
#include "qv/error.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  for (int fields : {2, 3}) {
    qv::FieldReader reader(bytes);
    std::size_t records = 0;
    try {
      ReadIndexRecords(reader, fields, [&](const QStringList& record) {
        FUZZ_CHECK(record.size() == fields);
        ++records;
      });
    } catch (const qv::Failure& f) {
      // The last record ran past the end of the data.
      FUZZ_CHECK(f.number() == qv::kErrInputPastEnd);
    }
    // Every field takes at least one byte, so reading always ends.
    FUZZ_CHECK(records * static_cast<std::size_t>(fields) <= size);
  }
  return 0;
}
