#pragma once
// The circuit's sensitivity record: what the devices read and fill when the sensitivity of
// the solution with respect to device parameters is computed by the device slots. The record
// hangs on the circuit as CKTsensData (none when no sensitivity work is under way).
//
// Matrices are arrays of row pointers, one row per equation (node or branch, ground row 0
// included), each row one entry per parameter column. Parameters are numbered from 1 by
// the devices' sensitivity set-up, so a row has SENparms + 1 entries and column 0 is unused.

#include "cktdefs.h"

enum : int {
  SEN_DC = 1,    // DC sensitivity
  SEN_TRAN = 2,  // transient sensitivity; any other mode is AC sensitivity
};

enum : unsigned {
  SEN_PERTURB = 0x4,  // a device is evaluating its perturbed instances
  SEN_ACEVAL = 0x8,   // AC: evaluate the perturbed instances and keep the results; off: reuse them
};

struct SENstruct {
  int SENmode;         // SEN_DC, SEN_TRAN, otherwise AC
  int SENparms;        // parameter counter (the last number handed out)
  double** SEN_Sap;    // DC sensitivity solution S[row][column]
  double** SEN_RHS;    // real right-hand sides, same shape
  double** SEN_iRHS;   // imaginary right-hand sides, same shape
  double SENpertfac;   // relative perturbation of a perturbed parameter
  unsigned SENstatus;  // SEN_PERTURB, SEN_ACEVAL
};
using SENSinfo = SENstruct;

inline SENSinfo* CKTsenInfo(const CKTcircuit* ckt) { return static_cast<SENSinfo*>(ckt->CKTsensData); }
