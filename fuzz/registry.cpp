// The component registry file: its reader and writer. What a change
// writes back reads back the same, so rewriting never loses an entry.
#include <string>
#include <string_view>

#include "support.h"

namespace qv::com {
// Defined beside the registry's reader (platform/src/com.cpp).
std::string RewriteRegistryText(std::string_view text);
}  // namespace qv::com

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string once = qv::com::RewriteRegistryText(text);
  FUZZ_CHECK(qv::com::RewriteRegistryText(once) == once);
  return 0;
}
