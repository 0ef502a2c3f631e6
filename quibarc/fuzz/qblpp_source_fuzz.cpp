// Feeds arbitrary bytes to the preprocessor as one source file; fatal errors are caught.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "qpp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Include lines may name any file; keep the run away from devices that never end.
  std::string_view in(reinterpret_cast<const char*>(data), size);
  for (const char* dev : {"/dev", "/proc", "/sys"})
    if (in.find(dev) != std::string_view::npos) return 0;
  qpp_reset();
  qpp_define_keyword("timescale");
  std::string out;
  qpp_set_output(out, nullptr);
  qpp_push_text("fuzz.v", std::string(reinterpret_cast<const char*>(data), size));
  try {
    qpp_scan();
  } catch (const qpp_fatal&) {
  }
  qpp_reset();
  return 0;
}
