// Signal handlers and program termination. An interrupt only sets flags: the command loop
// and the control blocks poll them and unwind normally, so no C++ frame is skipped.
#include "interrupts.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control.h"
#include "ftstate.h"
#include "ifsim.h"
#include "streams.h"

namespace {

// Set by the first interrupt that arrives while no simulation runs; cp_take_interrupt consumes it.
volatile sig_atomic_t interrupt_pending = 0;

// Writes with write(2) on descriptor 2 rather than stdio, because this is called from signal
// handlers; the result is deliberately ignored.
void write_raw(const char* s) {
  ssize_t r = write(2, s, strlen(s));
  (void)r;
}

void on_interrupt(int) {
  // A repeat interrupt arriving before ft_interrupted is cleared only raises the count. The third
  // interrupt in total ends the process with _exit, which runs no exit handlers and flushes no
  // stdio buffers.
  if (ft_interrupted) {
    write_raw("\nInterrupted again (ouch)\n");
    ft_interrupt_count = ft_interrupt_count + 1;
    if (ft_interrupt_count > 2) {
      char buf[96];
      snprintf(buf, sizeof buf, "\nKilling, since %d interrupts have been requested\n\n",
               static_cast<int>(ft_interrupt_count));
      write_raw(buf);
      write_raw("\nERROR: fatal error in corvane, exit(1)\n");
      _exit(1);
    }
    return;
  }
  write_raw("\nInterrupted once . . .\n");
  ft_interrupt_count = 1;
  ft_interrupted = 1;
  // While a simulation runs, only ft_interrupted is set and the simulator is left to notice it;
  // otherwise the command loop is also told through interrupt_pending.
  if (!ft_sim_running) interrupt_pending = 1;
}

void on_illegal(int) {
  write_raw("\ninternal error -- illegal instruction\n");
  _exit(1);
}

}  // namespace

void terminate_program(int status) {
  fflush(stdout);
  if (status != 0) fprintf(stderr, "\nERROR: fatal error in corvane, exit(%d)\n", status);
  fflush(stderr);
  exit(status);
}

void cp_recover() {
  cp_prompting = true;
  cp_clear_blocks(true);
}

void report_sim_error(int code, const char* what) { err_printf("%s: %s\n", what, errorCodeText(code)); }

void report_internal(const char* text) { fprintf(stderr, "ERROR: (internal)  %s\n", text); }
void report_external(const char* text) { fprintf(stderr, "ERROR: (external)  %s\n", text); }
void report_fpe(const char* what) { err_printf("%s: floating point exception.\n", what); }

bool cp_take_interrupt() {
  // Test-and-clear, so several polls after one interrupt report it only once.
  if (!interrupt_pending) return false;
  interrupt_pending = 0;
  return true;
}

void install_signal_handlers(bool batch) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  // In batch mode, whatever SIGINT action is already in effect is kept.
  if (!batch) {
    sa.sa_handler = on_interrupt;
    sa.sa_flags = 0;  // no restart: a read at the prompt returns so the loop can recover
    sigaction(SIGINT, &sa, nullptr);
  }
  // Reuses the same struct, still with an empty mask and no flags.
  sa.sa_handler = on_illegal;
  sigaction(SIGILL, &sa, nullptr);
}

bool cp_interrupt_pending() { return interrupt_pending != 0; }
