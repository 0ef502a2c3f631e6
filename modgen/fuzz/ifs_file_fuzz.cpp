// Fuzz target: one interface specification read in full and in names-only mode (as the
// library-list mode reads it), and written out as C when it was read cleanly.

#include "modgen_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return modgen_fuzz::init(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!modgen_fuzz::put("ifspec.ifs", data, size)) return 0;
  modgen_fuzz::run_quietly([] {
    ifs_table names;
    read_ifs("ifspec.ifs", true, &names);
    ifs_table table;
    if (read_ifs("ifspec.ifs", false, &table) == 0) write_ifs("ifspec.c", &table);
  });
  return 0;
}
