// Fuzz target: one modpath/udnpath list read as "modgen -p" reads it.

#include "modgen_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return modgen_fuzz::init(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!modgen_fuzz::put("modpath.lst", data, size)) return 0;
  const std::string path = plat_join(modgen_fuzz::scratch(), "modpath.lst");
  modgen_fuzz::run_quietly([&] { mg_print_paths(path.c_str()); });
  return 0;
}
