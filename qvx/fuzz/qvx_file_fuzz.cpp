// Fuzz target: one qvx file loaded and run in-process. The library is returned to its state
// before initialisation for every input; designs that never end are stopped by a step budget,
// and the stop prompt is off (a stop request finishes the run). The test VPI module is on the
// module path so that seeds which call its tasks run past their first line.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "entry.h"
#include "include/qvx.h"
#include "platform.h"
#include "schedule.h"

namespace {
std::string design_dir;
std::string design_path;
std::string module_dir;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The target lives in build/bin/tests or build/bin/fuzz; modules are in build/lib/qbl.
  std::string exe = plat_self_exe_path();
  std::string bin = exe.substr(0, exe.rfind('/'));
  module_dir = bin.substr(0, bin.rfind('/'));
  module_dir = module_dir.substr(0, module_dir.rfind('/')) + "/lib/qbl";
  // The library closes its modules after every run; a reference held here keeps the test
  // module (and its coverage counters) mapped for the whole fuzzing session.
  std::string test_module = module_dir + "/qvxtest.vpi";
  if (!dlopen(test_module.c_str(), RTLD_NOW | RTLD_GLOBAL)) fprintf(stderr, "%s\n", dlerror());
  char dir[] = "/tmp/qvx-fuzz-XXXXXX";
  if (!mkdtemp(dir)) {
    perror("mkdtemp");
    return 1;
  }
  design_dir = dir;
  design_path = design_dir + "/design.qvx";
  // The scratch folder goes when the process ends normally.
  atexit([] {
    unlink(design_path.c_str());
    rmdir(design_dir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen(design_path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  qvx_reset_library();
  qvx_no_signals();
  qvx_set_quiet_flag(true);
  qvx_set_stop_is_finish(true, 0);
  vpip_clear_module_paths();
  vpip_add_module_path(module_dir.c_str());
  qvx_init(nullptr, 0, nullptr);
  schedule_run_budget = 100000;
  qvx_run(design_path.c_str());
  return 0;
}
