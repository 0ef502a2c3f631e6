// Shared device helpers.
#include "devcommon.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "frontend_services.h"

namespace {

// The trash element of a KLU matrix, or null.
double* trashOf(CKTcircuit* ckt) {
  // Null when there is no solver or it has no KLU matrix.
  SMPmatrix* m = ckt->CKTsolver;
  return m && m->SMPkluMatrix ? m->SMPkluMatrix->KLUtrash : nullptr;
}

// True when ADDR lies in the N doubles from BASE.
bool within(const double* addr, const double* base, long n) { return base && addr >= base && addr < base + n; }

int lost(CKTcircuit* ckt, double** ptr) {
  ENGprintf(stdout, "Ptr %p not found in BindStruct Table\n", static_cast<void*>(*ptr));
  *ptr = trashOf(ckt);
  return E_NOTFOUND;
}

}  // namespace

// Handles on a ground row or column, and null handles, are left as they are. Any other handle is
// replaced by its compressed-column position from the bind table.
int DEVbindElement(CKTcircuit* ckt, double** ptr, int row, int col) {
  if (row <= 0 || col <= 0 || !*ptr) return OK;
  double* bound = SMPbindLookup(ckt->CKTsolver, *ptr, false);
  if (!bound) return lost(ckt, ptr);
  *ptr = bound;
  return OK;
}

int DEVbindElementComplex(CKTcircuit* ckt, double** ptr, int row, int col) {
  if (row <= 0 || col <= 0 || !*ptr) return OK;
  KLUmatrix* k = ckt->CKTsolver ? ckt->CKTsolver->SMPkluMatrix : nullptr;
  // Handles that are already trash or already inside the complex array (2 * nz doubles, real and
  // imaginary in pairs) are unchanged, so binding twice is harmless.
  if (!k) return OK;  // the Sparse package keeps its pairs in place
  if (*ptr == k->KLUtrash || within(*ptr, k->KLUvaluesComplex, 2L * k->KLUnz)) return OK;
  // Only a handle inside the real array is converted; anything else is reported as lost.
  if (!within(*ptr, k->KLUvalues, k->KLUnz)) return lost(ckt, ptr);
  *ptr = SMPbindRealToComplex(ckt->CKTsolver, *ptr);
  return OK;
}

// The reverse of the complex binding: complex handles are converted back, and real or trash
// handles are unchanged.
int DEVbindElementReal(CKTcircuit* ckt, double** ptr, int row, int col) {
  if (row <= 0 || col <= 0 || !*ptr) return OK;
  KLUmatrix* k = ckt->CKTsolver ? ckt->CKTsolver->SMPkluMatrix : nullptr;
  if (!k) return OK;
  if (*ptr == k->KLUtrash || within(*ptr, k->KLUvalues, k->KLUnz)) return OK;
  if (!within(*ptr, k->KLUvaluesComplex, 2L * k->KLUnz)) return lost(ckt, ptr);
  *ptr = SMPbindComplexToReal(ckt->CKTsolver, *ptr);
  return OK;
}

int DEVmakeBranch(CKTcircuit* ckt, GENinstance* inst, int* branch) {
  // A non-zero number means the branch already exists, so calling again creates nothing.
  if (*branch != 0) return OK;
  CKTnodeEntry* node = nullptr;
  int err = CKTmakeCurNode(ckt, &node, inst->GENname, "branch");
  if (err) return err;
  *branch = node->number;
  return OK;
}

void DEVdeleteEquation(CKTcircuit* ckt, int* number) {
  // The number is zeroed even when no equation was deleted.
  if (*number > 0) CKTdltNNum(ckt, *number);
  *number = 0;
}

// A given temperature is kept and the offset forced to 0. The note is printed only when an offset
// was also given and an active job is not a sensitivity analysis. Without a given temperature the
// circuit temperature is used, and a given offset is kept.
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
  // Falls back to 1.0 whenever the variable cannot be read as a real.
  return fe_var_real("scale", &scale) ? scale : 1.0;
}

int DEVreport(int severity, const char* format, ...) {
  char* text;
  va_list ap;
  va_start(ap, format);
  text = tvprintf(format, ap);
  va_end(ap);
  // The text is passed through "%s" so that any '%' it contains is not read as a format again.
  int r = ENGfrontEnd()->IFreportf(severity, "%s", text);
  tfree(text);
  return r;
}
