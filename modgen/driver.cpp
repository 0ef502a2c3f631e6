// Command line of modgen: one mode word per run, plus its argument.

#include <cstring>

#include "modgen.h"

namespace {

int usage_error(const char* what) {
  print_error("%s", what);
  print_error("Usage:  modgen [-ifs] | [-mod [<filename>]] | [-lst] | [-p fn.lst]");
  return 1;
}

int run_ifs() {
  ifs_table table;
  int status = 0;
  if (read_ifs("ifspec.ifs", false, &table) != 0 || write_ifs("ifspec.c", &table) != 0) status = 1;
  free_ifs_table(&table);
  return status;
}

}  // namespace

int modgen_main(int argc, char** argv) {
  mg_set_program_name(argc > 0 ? argv[0] : "modgen");
  if (argc < 2) return usage_error("ERROR - Too few arguments");
  const char* mode = argv[1];
  const int extra = argc - 2;
  if (std::strcmp(mode, "-ifs") == 0) {
    if (extra > 0) return usage_error("ERROR - Too many arguments");
    return run_ifs();
  }
  if (std::strcmp(mode, "-mod") == 0) {
    if (extra > 1) return usage_error("ERROR - Too many arguments");
    return translate_mod(extra == 1 ? argv[2] : "cfunc.mod");
  }
  if (std::strcmp(mode, "-lst") == 0) {
    if (extra > 0) return usage_error("ERROR - Too many arguments");
    return build_lists();
  }
  if (std::strcmp(mode, "-p") == 0) {
    if (extra > 1) return usage_error("ERROR - Too many arguments");
    if (extra < 1) return usage_error("ERROR - Too few arguments");
    const int count = mg_print_paths(argv[2]);
    if (count < 0) {
      print_error("Unable to print paths to stdout");
      return -1;
    }
    // The status is the number of directories; keep it from wrapping into 0 or into the
    // failure status 255.
    return count > 254 ? 254 : count;
  }
  return usage_error("ERROR - Unrecognized argument");
}
