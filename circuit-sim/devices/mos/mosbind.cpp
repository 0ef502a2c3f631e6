// Binding of the 22 matrix elements of every MOSFET instance to the compressed-column
// arrays of the KLU solver, and the switches between its real and complex values.
#include "mosdefs.h"

int MOSbindCSC(GENmodel* models, CKTcircuit* ckt) { return DEVbindCSC<MOSmodel, MOSinstance, MOSelements>(models, ckt); }
int MOSbindCSCComplex(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplex<MOSmodel, MOSinstance, MOSelements>(models, ckt);
}
int MOSbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt) {
  return DEVbindCSCComplexToReal<MOSmodel, MOSinstance, MOSelements>(models, ckt);
}
