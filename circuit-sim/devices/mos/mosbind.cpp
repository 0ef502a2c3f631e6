// Binding of the 22 matrix elements of every MOSFET instance to the compressed-column
// arrays of the KLU solver, and the switches between its real and complex values.
#include "mosdefs.h"

namespace {

template <void (*BIND)(CKTcircuit*, double**, int, int)>
int bindAll(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel*, MOSinstance* h) {
    DEVelem e[22];
    int n = MOSelements(h, e);
    for (int k = 0; k < n; k++) BIND(ckt, e[k].ptr, e[k].row, e[k].col);
  });
  return OK;
}

}  // namespace

int MOSbindCSC(GENmodel* models, CKTcircuit* ckt) { return bindAll<DEVbindElement>(models, ckt); }
int MOSbindCSCComplex(GENmodel* models, CKTcircuit* ckt) { return bindAll<DEVbindElementComplex>(models, ckt); }
int MOSbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) { return bindAll<DEVbindElementReal>(models, ckt); }
