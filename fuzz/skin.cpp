// The skin file: a packed style sheet, checked entry by entry. What it
// accepts survives being written and read again.
#include "qv/skin.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<QString> qss = qv::ParseSkin(fuzz::Bytes(data, size));
  if (qss) {
    const std::optional<QString> again = qv::ParseSkin(qv::BuildSkin(*qss));
    FUZZ_CHECK(again && *again == *qss);
  }
  return 0;
}
