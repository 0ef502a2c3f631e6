#pragma once
// Helpers every device family shares: decoding of the parameter rows as the tables print
// them, walks over the model and instance lists of one kind, binding of matrix elements to
// the compressed-column solver, the instance temperature convention, the refusal of
// currents and powers in AC, and a few small numeric helpers.

#include <cstdio>

#include "cktdefs.h"
#include "devdefs.h"
#include "enghooks.h"
#include "frontend.h"
#include "ifsim.h"
#include "devsup.h"
#include "smpdefs.h"
#include "tskdefs.h"

// ---- parameter rows ----------------------------------------------------------------------

namespace devparm {

constexpr bool same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
constexpr bool startsWith(const char* s, const char* p) {
  while (*p && *s == *p) ++s, ++p;
  return *p == 0;
}

constexpr int direction(const char* d) {
  return same(d, "inout") ? (IF_SET | IF_ASK) : same(d, "in") ? IF_SET : IF_ASK;
}

constexpr int typeWord(const char* t) {
  return same(t, "flag")        ? IF_FLAG
         : same(t, "integer")   ? IF_INTEGER
         : same(t, "real")      ? IF_REAL
         : same(t, "complex")   ? IF_COMPLEX
         : same(t, "node")      ? IF_NODE
         : same(t, "string")    ? IF_STRING
         : same(t, "instance")  ? IF_INSTANCE
         : same(t, "parsetree") ? IF_PARSETREE
         : same(t, "vector")    ? IF_VECTOR
         : same(t, "flagvec")   ? (IF_VECTOR | IF_FLAG)
         : same(t, "intvec")    ? (IF_VECTOR | IF_INTEGER)
         : same(t, "realvec")   ? (IF_VECTOR | IF_REAL)
         : same(t, "cplxvec")   ? (IF_VECTOR | IF_COMPLEX)
         : same(t, "nodevec")   ? (IF_VECTOR | IF_NODE)
         : same(t, "stringvec") ? (IF_VECTOR | IF_STRING)
         : same(t, "instvec")   ? (IF_VECTOR | IF_INSTANCE)
                                : 0;
}

// Flag letters as the device listing prints them; two-letter codes are tried first.
constexpr int flagWord(const char* f) {
  int bits = 0;
  if (same(f, "-")) return 0;
  while (*f) {
    if (startsWith(f, "QO")) bits |= IF_CHKQUERY, f += 2;
    else if (startsWith(f, "AA")) bits |= IF_AC_ONLY, f += 2;
    else if (*f == 'X') bits |= IF_SETQUERY, ++f;
    else if (*f == 'Q') bits |= IF_ORQUERY, ++f;
    else if (*f == 'Z') bits |= IF_UNINTERESTING, ++f;
    else if (*f == 'A') bits |= IF_AC, ++f;
    else if (*f == 'P') bits |= IF_PRINCIPAL, ++f;
    else if (*f == 'N') bits |= IF_NONSENSE, ++f;
    else if (*f == 'U') bits |= IF_UNIMPORTANT, ++f;
    else if (*f == 'R') bits |= IF_REDUNDANT, ++f;
    else return -1;
  }
  return bits;
}

constexpr int dataType(const char* dir, const char* type, const char* flags) {
  return direction(dir) | typeWord(type) | flagWord(flags);
}

}  // namespace devparm

// One parameter row from a table file: keyword, id, direction, type, flag letters, text.
#define DEV_PARM_ROW(kw, id, dir, type, flags, desc) {kw, id, devparm::dataType(dir, type, flags), desc},

// ---- walks ---------------------------------------------------------------------------------

// Calls F(model, instance) for every instance of every model of one kind.
template <class M, class I, class F>
inline void DEVforEach(GENmodel* models, F&& f) {
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance)
      f(reinterpret_cast<M*>(m), reinterpret_cast<I*>(g));
}

// The same walk, stopping at the first non-zero code, which it returns.
template <class M, class I, class F>
inline int DEVforEachErr(GENmodel* models, F&& f) {
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) {
      int err = f(reinterpret_cast<M*>(m), reinterpret_cast<I*>(g));
      if (err) return err;
    }
  return OK;
}

// ---- matrix elements -------------------------------------------------------------------------

// Obtains one element handle; false when the solver could not provide it.
inline bool DEVgetElement(SMPmatrix* matrix, double** ptr, int row, int col) {
  *ptr = SMPgetElement(matrix, row, col);
  return *ptr != nullptr;
}

// Most element handles any one instance of these devices holds (the largest families stamp
// 70 positions per instance).
constexpr int DEV_MAX_ELEMENTS = 72;

// One element a device stamps: its handle and its position.
struct DEVelem {
  double** ptr;
  int row;
  int col;
};

// Binding of one handle to the compressed-column arrays; positions with a ground row or
// column keep the solver's trash element. A handle the solver does not know is reported
// and redirected to the trash element (so stamps through it are discarded instead of
// landing in freed or foreign memory); the call then returns E_NOTFOUND.
int DEVbindElement(CKTcircuit* ckt, double** ptr, int row, int col);
int DEVbindElementComplex(CKTcircuit* ckt, double** ptr, int row, int col);
int DEVbindElementReal(CKTcircuit* ckt, double** ptr, int row, int col);

// Binds every element of one instance list with BIND; the first failure code, after all
// elements were visited.
template <class M, class I, int (*LIST)(I*, DEVelem*), int (*BIND)(CKTcircuit*, double**, int, int)>
int DEVbindAll(GENmodel* models, CKTcircuit* ckt) {
  int first = OK;
  DEVforEach<M, I>(models, [&](M*, I* h) {
    DEVelem e[DEV_MAX_ELEMENTS];
    int n = LIST(h, e);
    for (int k = 0; k < n; k++) {
      int err = BIND(ckt, e[k].ptr, e[k].row, e[k].col);
      if (err && first == OK) first = err;
    }
  });
  return first;
}

// The three binding slots of a device whose instance lists its elements through
// LIST(instance, out) (returning the count, at most DEV_MAX_ELEMENTS).
template <class M, class I, int (*LIST)(I*, DEVelem*)>
int DEVbindCSC(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindAll<M, I, LIST, DEVbindElement>(models, ckt);
}
template <class M, class I, int (*LIST)(I*, DEVelem*)>
int DEVbindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindAll<M, I, LIST, DEVbindElementComplex>(models, ckt);
}
template <class M, class I, int (*LIST)(I*, DEVelem*)>
int DEVbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindAll<M, I, LIST, DEVbindElementReal>(models, ckt);
}

// Obtains every element handle of one instance from the solver; E_NOMEM when one cannot
// be had.
inline int DEVgetElements(SMPmatrix* matrix, const DEVelem* e, int n) {
  for (int k = 0; k < n; k++)
    if (!DEVgetElement(matrix, e[k].ptr, e[k].row, e[k].col)) return E_NOMEM;
  return OK;
}

// Adds to the real part of an element (the imaginary part follows it).
inline void DEVaddReal(double* e, double v) { *e += v; }
inline void DEVaddImag(double* e, double v) { *(e + 1) += v; }

// ---- conventions -------------------------------------------------------------------------------

// Branch equation of an instance: created with the suffix "branch" while its number is 0.
int DEVmakeBranch(CKTcircuit* ckt, GENinstance* inst, int* branch);

// The branch equation of the instance named NAME among one kind's models, made when set-up
// has not made it yet; 0 when no instance has the name (or the branch cannot be made).
template <class I>
int DEVfindBranchOf(CKTcircuit* ckt, GENmodel* models, IFuid name) {
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      if (g->GENname != name) continue;
      I* h = reinterpret_cast<I*>(g);
      if (DEVmakeBranch(ckt, g, &h->branch)) return 0;
      return h->branch;
    }
  return 0;
}

// Deletes a device-local equation (number > 0) and zeroes the number.
void DEVdeleteEquation(CKTcircuit* ckt, int* number);

// Instance temperature: an absolute temperature forces the offset to 0 (with the note when
// both were given, outside a sensitivity analysis); otherwise the circuit temperature.
void DEVinstanceTemperature(CKTcircuit* ckt, GENinstance* inst, double* temp, bool tempGiven, double* dtemp,
                            bool dtempGiven);

// True while the current analysis is an AC analysis (currents and powers are refused).
inline bool DEVinAc(const CKTcircuit* ckt) { return (ckt->CKTactiveAnalysis & 0x4) != 0; }
// Sets the engine's pending error text and returns CODE (111 current, 112 power).
int DEVaskRefused(const char* text, const char* routine, int code);

// The option variable "scale" (1 when unset).
double DEVscaleOption();

// Reports through the front end's formatted report operation.
int DEVreport(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Voltage across two nodes in the last solution.
inline double DEVvolt(const CKTcircuit* ckt, int a, int b) { return ckt->CKTrhsOld[a] - ckt->CKTrhsOld[b]; }

constexpr int E_NOCURRENT = 111;
constexpr int E_NOPOWER = 112;
