// Resistor-grid matrices for the solver benchmark and the allocation test.

#include "grid.h"

// Each element handle is requested in stamp order and paired with its value at the same index. A
// diagonal is requested several times (once per adjoining resistor, plus the leakage), so gridLoad
// accumulates those entries.
void gridBuild(GridMatrix& g, int n, bool klu) {
  g.m.CKTkluMODE = klu ? 1 : 0;
  g.m.CKTkluMemGrowFactor = 1.2;
  SMPcreate(&g.m, 0);
  g.n = n;
  int nodes = n * n;
  // id maps cell (r, c) to equation r*n + c + 1, with ground as 0, so the nodes use 1..n*n and the
  // branch comes next; for n = 3 the nodes are 1..9 and the branch is 10.
  int branch = nodes + 1;
  g.equations = branch;
  auto id = [n](int r, int c) { return r * n + c + 1; };
  auto stampR = [&](int a, int b, double gval) {
    g.handles.push_back(SMPgetElement(&g.m, a, a));
    g.values.push_back(gval);
    g.handles.push_back(SMPgetElement(&g.m, b, b));
    g.values.push_back(gval);
    g.handles.push_back(SMPgetElement(&g.m, a, b));
    g.values.push_back(-gval);
    g.handles.push_back(SMPgetElement(&g.m, b, a));
    g.values.push_back(-gval);
  };
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) {
      // The modulus spreads resistances over 100..112 ohms (and 100..110 for the vertical ones),
      // so the conductances are not all equal.
      if (c + 1 < n) stampR(id(r, c), id(r, c + 1), 1.0 / (100.0 + (r * 7 + c) % 13));
      if (r + 1 < n) stampR(id(r, c), id(r + 1, c), 1.0 / (100.0 + (r + c * 5) % 11));
      g.handles.push_back(SMPgetElement(&g.m, id(r, c), id(r, c)));  // leakage to ground
      g.values.push_back(1e-6);
    }
  // Voltage source at node 1: the branch equation with its +-1 twins.
  g.handles.push_back(SMPgetElement(&g.m, 1, branch));
  g.values.push_back(1.0);
  g.handles.push_back(SMPgetElement(&g.m, branch, 1));
  g.values.push_back(1.0);
  if (klu) {
    SMPcompressKLU(&g.m);
    // After compression each handle is replaced by what SMPbindLookup returns, so gridLoad writes
    // through the bound addresses.
    for (double*& h : g.handles) h = SMPbindLookup(&g.m, h, false);
  }
  // Sized branch + 2 so that index `equations` (the branch row) is in range; index 0 stands for
  // ground.
  g.rhs.assign(branch + 2, 0.0);
  gridLoad(g, 1.0);
  SMPstructurePreorder(&g.m);
}

// The matrix is zeroed first because every value is added with +=. Scale multiplies every stamp,
// the +-1 twins of the source included.
void gridLoad(GridMatrix& g, double scale) {
  SMPzeroReal(&g.m);
  size_t count = g.handles.size();
  for (size_t i = 0; i < count; i++) *g.handles[i] += g.values[i] * scale;
  for (double& v : g.rhs) v = 0.0;
  g.rhs[g.equations] = 1.0;              // 1 V source
  // The far corner id(n-1, n-1) is n*n; for n = 3 that is node 9.
  g.rhs[g.n * g.n] = -1e-3 * scale;      // current out of the far corner
}

void gridFree(GridMatrix& g) { SMPfree(&g.m); }
