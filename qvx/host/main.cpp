// qvxhost: a small driver of the run time library for users and tests.
//   qvxhost [-l logfile] [-v] [-q] [-s] [-n] [-M dir]... file.qvx

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvx.h"

static void usage() {
  fprintf(stderr,
          "usage: qvxhost [-l logfile] [-v] [-q] [-s] [-n] [-M dir]... file.qvx\n"
          "  -l file  also write the output to file (\"-\" for the error stream)\n"
          "  -v       verbose loading and statistics\n"
          "  -q       quiet: standard output goes to the log file only\n"
          "  -s       a stop request finishes the simulation\n"
          "  -n       keep the default handling of interrupt signals\n"
          "  -M dir   search dir for VPI modules (replaces the default search path)\n");
}

int main(int argc, char** argv) {
  const char* logfile = nullptr;
  const char* design = nullptr;
  bool cleared = false;
  int i = 1;
  for (; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "-l") == 0 && i + 1 < argc) {
      logfile = argv[++i];
    } else if (strcmp(a, "-v") == 0) {
      qvx_set_verbose_flag(true);
    } else if (strcmp(a, "-q") == 0) {
      qvx_set_quiet_flag(true);
    } else if (strcmp(a, "-s") == 0) {
      qvx_set_stop_is_finish(true, 0);
    } else if (strcmp(a, "-n") == 0) {
      qvx_no_signals();
    } else if (strcmp(a, "-M") == 0 && i + 1 < argc) {
      if (!cleared) vpip_clear_module_paths();
      cleared = true;
      vpip_add_module_path(argv[++i]);
    } else if (a[0] == '-' && a[1] != 0) {
      usage();
      return 1;
    } else {
      design = a;
      i++;
      break;
    }
  }
  if (!design) {
    usage();
    return 1;
  }
  qvx_init(logfile, argc - i + 1, argv + i - 1);
  int rc = qvx_run(design);
  // Exit statuses are 8 bits wide: a failure must never wrap to success.
  if (rc < 0 || rc > 255) rc = 255;
  return rc;
}
