// Code page 936 text in and out: settings files, index fields, pinyin
// texts. Malformed bytes decode to U+FFFD; text that decoded cleanly goes
// out and comes back unchanged, so a saved setting reads back as it was.
#include "qv/error.h"
#include "qv/files.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::Bytes(data, size);
  const QString text = qv::FromCodePage936(bytes);
  // At most one character for every byte.
  FUZZ_CHECK(text.size() <= bytes.size());
  const QByteArray out = qv::ToCodePage936(text);
  if (!text.contains(QChar(0xFFFD))) FUZZ_CHECK(qv::FromCodePage936(out) == text);

  // The same bytes as a text file's fields.
  qv::FieldReader reader(bytes);
  std::size_t fields = 0;
  while (!reader.AtEnd()) {
    try {
      qv::FromCodePage936(reader.Next());
    } catch (const qv::Failure&) {
      break;  // only blanks were left
    }
    FUZZ_CHECK(++fields <= size);
  }
  return 0;
}
