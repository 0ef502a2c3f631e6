#pragma once
// The modified nodal matrix of an N x N resistor grid with a voltage source at one corner
// and a current sink at the other, built on the solver matrix interface in either mode.

#include <vector>

#include "smpdefs.h"

struct GridMatrix {
  SMPmatrix m{};
  int n = 0;                    // grid side
  int equations = 0;            // n*n nodes + 1 branch
  std::vector<double*> handles;  // in stamp order
  std::vector<double> values;    // value per handle
  std::vector<double> rhs;
};

// Builds the grid (element requests, compression and binding in KLU mode, preorder).
void gridBuild(GridMatrix& g, int n, bool klu);
// Clears and loads the values (SCALE varies them between refactorisations).
void gridLoad(GridMatrix& g, double scale);
void gridFree(GridMatrix& g);
