// Default services of the neighbouring subsystems and the output helpers of the engine.

#include <cstdarg>
#include <cstdlib>

#include "enghooks.h"
#include "frontend_services.h"

// Zero-initialised, so every entry stays null until its subsystem fills it, and the engine checks
// for null before each call.
ENGhooks ENGhook = {};

// Returns whatever count fe_vprintf gives back.
int ENGprintf(FILE* stream, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = fe_vprintf(stream, format, ap);
  va_end(ap);
  return n;
}

bool ENGvarSet(const char* name) { return fe_var_flag(name); }
bool ENGvarInt(const char* name, int* out) { return fe_var_int(name, out); }
void ENGsetVarInt(const char* name, int value) { fe_set_int(name, value); }

bool ENGcvdebug() { return ENGvarSet("cvdebug"); }
bool ENGstrictErrors() { return ENGvarSet("strict_errorhandling"); }

void ENGterminate(int status) {
  // Both streams are flushed first, so buffered output is written before the program ends.
  fflush(stdout);
  fflush(stderr);
  fe_terminate(status);
}

void ENGprogress(const char* label, double value) { fe_progress(label, value); }
