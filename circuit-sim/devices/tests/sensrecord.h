#pragma once
// A sensitivity record for tests that drive the devices' sensitivity operations directly:
// the record and its three matrices, attached to a test-kit circuit for its lifetime, with
// helpers to number the parameters, call one slot of every kind and solve a column.

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "devkit.h"
#include "niter.h"
#include "sensinfo.h"

namespace devkit {

// A sensitivity record with its three matrices, attached to a circuit for its lifetime.
class SensRecord {
 public:
  SensRecord(devkit::Circuit& c, int mode) : c_(c) {
    info_.SENmode = mode;
    info_.SENpertfac = 1e-6;
    c.ckt()->CKTsensData = &info_;
  }
  ~SensRecord() { c_.ckt()->CKTsensData = nullptr; }

  // Numbers the requested parameters of every device kind, in device-table order.
  int number() {
    CKTcircuit* ckt = c_.ckt();
    for (int k = 0; k < DEVkindCount && k < CKTkinds(ckt); k++)
      if (DEVices[k] && DEVices[k]->DEVsenSetup && ckt->CKTmodelHeads[k]) {
        int err = DEVices[k]->DEVsenSetup(&info_, ckt->CKTmodelHeads[k]);
        if (err) return err;
      }
    return OK;
  }

  // Sizes the matrices after set-up: one row per equation, one column per parameter.
  void allocate() {
    CKTcircuit* ckt = c_.ckt();
    int size = SMPsize(ckt->CKTsolver) + (SMPisKLU(ckt->CKTsolver) ? 1 : 0);
    rows_ = std::max(size, ckt->CKTnextEqNumber) + 1;
    cols_ = info_.SENparms + 1;
    for (auto* store : {&re_, &im_, &sap_}) store->assign(size_t(rows_) * cols_, 0.0);
    reRows_.resize(rows_);
    imRows_.resize(rows_);
    sapRows_.resize(rows_);
    for (int r = 0; r < rows_; r++) {
      reRows_[r] = &re_[size_t(r) * cols_];
      imRows_[r] = &im_[size_t(r) * cols_];
      sapRows_[r] = &sap_[size_t(r) * cols_];
    }
    info_.SEN_RHS = reRows_.data();
    info_.SEN_iRHS = imRows_.data();
    info_.SEN_Sap = sapRows_.data();
  }

  void clear() {
    std::fill(re_.begin(), re_.end(), 0.0);
    std::fill(im_.begin(), im_.end(), 0.0);
  }

  // Calls one slot of every device kind.
  int each(int (*SPICEdev::*slot)(GENmodel*, CKTcircuit*)) {
    CKTcircuit* ckt = c_.ckt();
    for (int k = 0; k < DEVkindCount && k < CKTkinds(ckt); k++)
      if (DEVices[k] && DEVices[k]->*slot && ckt->CKTmodelHeads[k]) {
        int err = (DEVices[k]->*slot)(ckt->CKTmodelHeads[k], ckt);
        if (err) return err;
      }
    return OK;
  }

  // Solves the real column against the factored real matrix: the derivative of the solution.
  std::vector<double> solveReal(int col) {
    std::vector<double> x(rows_), spare(rows_);
    for (int r = 0; r < rows_; r++) x[r] = info_.SEN_RHS[r][col];
    x[0] = 0;
    EXPECT_EQ(SMPsolveReal(c_.ckt()->CKTsolver, x.data(), spare.data()), 0);
    return x;
  }
  std::vector<std::complex<double>> solveComplex(int col) {
    std::vector<double> x(rows_), y(rows_), s1(rows_), s2(rows_);
    for (int r = 0; r < rows_; r++) x[r] = info_.SEN_RHS[r][col], y[r] = info_.SEN_iRHS[r][col];
    x[0] = y[0] = 0;
    EXPECT_EQ(SMPsolveComplex(c_.ckt()->CKTsolver, x.data(), y.data(), s1.data(), s2.data()), 0);
    std::vector<std::complex<double>> out(rows_);
    for (int r = 0; r < rows_; r++) out[r] = {x[r], y[r]};
    return out;
  }

  SENSinfo& info() { return info_; }
  double rhs(int row, int col) const { return info_.SEN_RHS[row][col]; }
  double irhs(int row, int col) const { return info_.SEN_iRHS[row][col]; }

 private:
  devkit::Circuit& c_;
  SENSinfo info_{};
  int rows_ = 0, cols_ = 0;
  std::vector<double> re_, im_, sap_;
  std::vector<double*> reRows_, imRows_, sapRows_;
};

}  // namespace devkit
