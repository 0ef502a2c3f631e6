// Default services of the neighbouring subsystems and the output helpers of the engine.

#include <cstdarg>
#include <cstdlib>

#include "enghooks.h"
#include "frontend_hooks.h"

ENGhooks ENGhook = {};

int ENGprintf(FILE* stream, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = ENGhook.vprint ? ENGhook.vprint(stream, format, ap) : vfprintf(stream, format, ap);
  va_end(ap);
  return n;
}

// Shell variables come from the engine's own hook when a front end installed one, else
// from the variable access the numerics library already offers.
bool ENGvarSet(const char* name) {
  if (ENGhook.getvar) {
    bool b = false;
    return ENGhook.getvar(name, CP_BOOL, &b, sizeof b);
  }
  char buffer[8];
  int value = 0;
  return support_get_int(name, &value) || support_get_string(name, buffer, sizeof buffer);
}

bool ENGvarInt(const char* name, int* out) {
  if (ENGhook.getvar) return ENGhook.getvar(name, CP_NUM, out, sizeof *out);
  return support_get_int(name, out);
}

void ENGsetVarInt(const char* name, int value) { support_set_int(name, value); }

bool ENGcvdebug() { return ENGvarSet("cvdebug"); }
bool ENGstrictErrors() { return ENGvarSet("strict_errorhandling"); }

void ENGterminate(int status) {
  fflush(stdout);
  fflush(stderr);
  if (ENGhook.terminate) ENGhook.terminate(status);
  exit(status);
}

void ENGprogress(const char* label, double value) {
  if (ENGhook.show_progress) ENGhook.show_progress(label, value);
}
