// Fuzz target: one model source translated to C against a fixed interface specification
// (the gain model of the tests, MODGEN_FUZZ_INTERFACE), as "modgen -mod" does.

#include "modgen_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (modgen_fuzz::init() != 0) return 1;
  const auto text = plat_read_file(MODGEN_FUZZ_INTERFACE);
  if (!text) return 1;
  return modgen_fuzz::put("ifspec.ifs", reinterpret_cast<const uint8_t*>(text->data()), text->size()) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!modgen_fuzz::put("cfunc.mod", data, size)) return 0;
  modgen_fuzz::run_quietly([] { translate_mod("cfunc.mod"); });
  return 0;
}
