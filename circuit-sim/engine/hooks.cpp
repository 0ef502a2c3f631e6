// Default services of the neighbouring subsystems and the output helpers of the engine.

#include <cstdarg>
#include <cstdlib>

#include "enghooks.h"

ENGhooks ENGhook = {};

int ENGprintf(FILE* stream, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = ENGhook.vprint ? ENGhook.vprint(stream, format, ap) : vfprintf(stream, format, ap);
  va_end(ap);
  return n;
}

bool ENGvarSet(const char* name) {
  if (!ENGhook.getvar) return false;
  bool b = false;
  return ENGhook.getvar(name, CP_BOOL, &b, sizeof b);
}

bool ENGvarInt(const char* name, int* out) {
  if (!ENGhook.getvar) return false;
  return ENGhook.getvar(name, CP_NUM, out, sizeof *out);
}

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
