/*
 * Declares the KLU branch that the interface file calls after it has tested the mode. Each
 * function takes the whole SMPmatrix and works on its KLU side, which create must have allocated.
 */
#pragma once
// The KLU branch of the solver matrix interface (called by smp.cpp after the mode test).

#include "smpdefs.h"

namespace smpklu {
int create(SMPmatrix* m, int size);
void destroy(SMPmatrix* m);
double* request(SMPmatrix* m, int row, int col);
// Must run after all element requests and before preorder. It consumes the pending requests and
// rebuilds the column arrays.
KLUmatrix* compress(SMPmatrix* m);
double* find(SMPmatrix* m, int row, int col);
void zeroReal(SMPmatrix* m);
void zeroComplex(SMPmatrix* m);
int preorder(SMPmatrix* m);
int factorReal(SMPmatrix* m, double pivRel, double gmin);
int refactorReal(SMPmatrix* m, double gmin);
int factorComplex(SMPmatrix* m, double pivRel);
int refactorComplex(SMPmatrix* m);
// rhs is indexed by original equation numbers and must hold at least size()+1 entries.
int solveReal(SMPmatrix* m, double* rhs);
int solveComplex(SMPmatrix* m, double* rhs, double* irhs, bool transposed);
int size(SMPmatrix* m);
void singularAt(SMPmatrix* m, int* col, int* row);
int determinant(SMPmatrix* m, SPcomplex* mantissa, int* exponent10);
int zeroColumn(SMPmatrix* m, int col);
void scale(SMPmatrix* m, double constant);
void matVec(SMPmatrix* m, double* result, double* source, double* iresult, double* isource);
void print(SMPmatrix* m);
int originalCount(SMPmatrix* m);
int fillinCount(SMPmatrix* m);
int totalCount(SMPmatrix* m);
}  // namespace smpklu
