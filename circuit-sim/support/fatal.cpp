/*
 * Keeps one installed program-end routine; support_terminate runs it when set, then exits anyway,
 * so a routine that returns still ends the process.
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
support_terminate_fn g_terminate = nullptr;
}

support_terminate_fn support_set_terminate(support_terminate_fn fn) {
  support_terminate_fn old = g_terminate;
  g_terminate = fn;
  return old;
}

void support_terminate(int status) {
  if (g_terminate) g_terminate(status);
  support_exit_direct(status);
}

void support_exit_direct(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}
