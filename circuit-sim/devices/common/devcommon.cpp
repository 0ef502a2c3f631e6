// Shared device helpers.
#include "devcommon.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alloc.h"

void DEVbindElement(CKTcircuit* ckt, double** ptr, int row, int col) {
  if (row <= 0 || col <= 0 || !*ptr) return;
  double* bound = SMPbindLookup(ckt->CKTsolver, *ptr, false);
  if (bound)
    *ptr = bound;
  else
    ENGprintf(stdout, "Ptr %p not found in BindStruct Table\n", static_cast<void*>(*ptr));
}

void DEVbindElementComplex(CKTcircuit* ckt, double** ptr, int row, int col) {
  if (row <= 0 || col <= 0 || !*ptr) return;
  *ptr = SMPbindRealToComplex(ckt->CKTsolver, *ptr);
}

void DEVbindElementReal(CKTcircuit* ckt, double** ptr, int row, int col) {
  if (row <= 0 || col <= 0 || !*ptr) return;
  *ptr = SMPbindComplexToReal(ckt->CKTsolver, *ptr);
}

int DEVmakeBranch(CKTcircuit* ckt, GENinstance* inst, int* branch) {
  if (*branch != 0) return OK;
  CKTnodeEntry* node = nullptr;
  int err = CKTmakeCurNode(ckt, &node, inst->GENname, "branch");
  if (err) return err;
  *branch = node->number;
  return OK;
}

void DEVdeleteEquation(CKTcircuit* ckt, int* number) {
  if (*number > 0) CKTdltNNum(ckt, *number);
  *number = 0;
}

void DEVinstanceTemperature(CKTcircuit* ckt, GENinstance* inst, double* temp, bool tempGiven, double* dtemp,
                            bool dtempGiven) {
  if (tempGiven) {
    if (dtempGiven && ckt->CKTactiveJob && ckt->CKTactiveJob->JOBtype != ANAL_SENS)
      ENGprintf(stdout, "%s: Instance temperature specified, dtemp ignored\n", inst->GENname);
    *dtemp = 0.0;
  } else {
    *temp = ckt->CKTcircTemp;
    if (!dtempGiven) *dtemp = 0.0;
  }
}

int DEVaskRefused(const char* text, const char* routine, int code) {
  (void)routine;  // the engine keeps no routine name beside its pending text
  setPendingErrorText(text);
  return code;
}

double DEVscaleOption() {
  double scale = 1.0;
  if (ENGhook.getvar && ENGhook.getvar("scale", CP_REAL, &scale, sizeof scale)) return scale;
  return 1.0;
}

int DEVreport(int severity, const char* format, ...) {
  char* text;
  va_list ap;
  va_start(ap, format);
  text = tvprintf(format, ap);
  va_end(ap);
  int r = ENGfrontEnd()->IFreportf(severity, "%s", text);
  tfree(text);
  return r;
}
