// Start-up of the front end for the fuzz targets, and the interrupt polls that end a
// script's loops once the input's time budget is spent.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "control.h"
#include "frontend_main.h"
#include "ftstate.h"
#include "lexer.h"
#include "numparam.h"
#include "sandbox.h"
#include "simctl.h"
#include "source.h"
#include "streams.h"

extern "C" bool __real__Z20cp_interrupt_pendingv();
extern "C" bool __real__Z17cp_take_interruptv();
extern "C" bool __wrap__Z20cp_interrupt_pendingv() { return fuzz_over_budget() || __real__Z20cp_interrupt_pendingv(); }
extern "C" bool __wrap__Z17cp_take_interruptv() { return fuzz_take_budget() || __real__Z17cp_take_interruptv(); }

namespace {

// A fatal path may leave the command loop mid-block or with its streams redirected.
void after_input() {
  // An input that ended inside the subcircuit expansion leaves the parameter dictionary
  // between its start and its stop: stop it, so that the next deck starts a new one.
  if (nupa_current) {
    nupa_current->errcount = 0;
    nupa_phase(NUPA_STOP);
  }
  cp_clear_blocks(false);
  cp_cur_in = cp_def_in = stdin;
  cp_lexer_in = nullptr;
  cp_cur_out = cp_def_out;
  cp_cur_err = cp_def_err;
  ft_interrupted = 0;
  ft_interrupt_count = 0;
}

}  // namespace

void fuzz_frontend_init() {
  if (!getenv("KORVEX_FUZZ_VERBOSE")) {
    int null = fuzz_open_real("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);  // only the standard output: libFuzzer reports on the error stream
      close(null);
    }
  }
  cp_cur_in = cp_def_in = stdin;
  cp_cur_out = cp_def_out = stdout;
  cp_cur_err = cp_def_err = stdout;
  source_install_hooks();
  sim_init();
  cp_progname = "corvane";
  ft_batch = true;
  ft_frontend_init();
  fuzz_set_after_input(after_input);
}
