// Feeds arbitrary bytes to the preprocessor as one source file; fatal errors are caught.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "qpp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* null_err = std::freopen("/dev/null", "w", stderr);
  (void)null_err;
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
