#pragma once
// What the S-parameter analysis shares with the noise source evaluation while it computes
// port noise: the adjoint solutions of the ports, the port admittances and reference
// impedances of the present frequency, and the correlation matrix being accumulated.

#include <complex>
#include <vector>

struct SPnoiseContext {
  int ports = 0;
  int size = 0;                                  // entries of one adjoint row
  std::vector<std::complex<double>> adjoint;     // ports x size
  std::vector<std::complex<double>> Y;           // ports x ports
  std::vector<double> z0;                        // ports
  std::vector<std::complex<double>> Cy;          // ports x ports
};

// Non-null while the S-parameter analysis evaluates device noise (its current-analysis word
// then has the S-parameter bit 0x10).
extern SPnoiseContext* SPnoiseActive;

// Adds one noise source (amplitude B, on the node pairs with their weights) to Cy.
void SPnoiseAccumulate(SPnoiseContext* ctx, int node1, int node2, std::complex<double> weight1, int node3, int node4,
                       std::complex<double> weight2);
