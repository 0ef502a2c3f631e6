// Numerical integration of charges: the coefficients of the current step (trapezoidal of
// order 1 and 2, Gear of orders 1 to 6) and the conversion of one charge into an
// equivalent conductance and current.

#include <cmath>

#include "cktdefs.h"
#include "niter.h"

int NIcomputeCoefficients(CKTcircuit* ckt) {
  double* ag = ckt->CKTintegCoeffs;
  double h = ckt->CKTcurStep;
  int order = ckt->CKTintegOrder;
  switch (ckt->CKTintegMethod) {
    case TRAPEZOIDAL:
      if (order == 1) {
        // Order 1 is backward Euler: the current is (q0 - q1)/h.
        ag[0] = 1.0 / h;
        ag[1] = -1.0 / h;
      } else if (order == 2) {
        // With CKTtrapMix = 0.5 this gives ag[0] = 2/h and ag[1] = 1, the plain trapezoidal rule.
        // Here ag[1] weights the previous current, not a charge.
        ag[0] = 1.0 / (h * (1.0 - ckt->CKTtrapMix));
        ag[1] = ckt->CKTtrapMix / (1.0 - ckt->CKTtrapMix);
      } else {
        return E_ORDER;
      }
      return OK;
    case GEAR: {
      if (order < 1 || order > 6) return E_ORDER;
      for (int i = 0; i < 7; i++) ag[i] = 0.0;
      // The right-hand side of M ag = rhs is (0, -1/h, 0, ...), and the solve below overwrites ag
      // in place.
      ag[1] = -1.0 / h;
      // Row 0 all ones; M[j][i] = (tau_i / h)^j with tau the distances back to the
      // earlier points. Solved by LU without pivoting.
      double mat[7][7] = {};
      for (int i = 0; i <= order; i++) mat[0][i] = 1.0;
      double tau = 0.0;
      for (int i = 1; i <= order; i++) {
        tau += ckt->CKTpastSteps[i - 1];
        double r = tau / h, p = r;
        for (int j = 1; j <= order; j++) {
          mat[j][i] = p;
          p *= r;
        }
      }
      // Column 0 is zero below row 0, so elimination starts at row 1 and row 0 joins only in the
      // back substitution. Order 1 with CKTpastSteps[0] = h gives mat[1][1] = 1, ag[1] = -1/h and
      // ag[0] = 1/h.
      for (int i = 1; i <= order; i++)
        for (int j = i + 1; j <= order; j++) {
          double f = mat[j][i] / mat[i][i];
          mat[j][i] = f;
          for (int k = i + 1; k <= order; k++) mat[j][k] -= f * mat[i][k];
        }
      // Forward substitution uses the unit-diagonal lower factor stored below the diagonal.
      for (int i = 2; i <= order; i++)
        for (int j = 1; j < i; j++) ag[i] -= mat[i][j] * ag[j];
      for (int i = order; i >= 0; i--) {
        for (int j = i + 1; j <= order; j++) ag[i] -= mat[i][j] * ag[j];
        ag[i] /= mat[i][i];
      }
      return OK;
    }
    default:
      return E_METHOD;
  }
}

int NIintegrateState(CKTcircuit* ckt, double* geq, double* ceq, double cap, int qcap) {
  const double* ag = ckt->CKTintegCoeffs;
  double** s = ckt->CKTstates;
  double current;
  switch (ckt->CKTintegMethod) {
    case TRAPEZOIDAL:
      if (ckt->CKTintegOrder == 1) {
        current = ag[0] * s[0][qcap] + ag[1] * s[1][qcap];
      } else if (ckt->CKTintegOrder == 2) {
        // With CKTtrapMix 0.5 this is i = (2/h)(q0 - q1) - i1, where the previous current i1 is
        // read from s[1][qcap+1].
        current = -s[1][qcap + 1] * ag[1] + ag[0] * (s[0][qcap] - s[1][qcap]);
      } else {
        setPendingErrorText("Illegal integration order");
        return E_ORDER;
      }
      break;
    case GEAR: {
      int order = ckt->CKTintegOrder;
      if (order < 1 || order > 6) return E_ORDER;
      current = 0.0;
      for (int i = order; i >= 0; i--) current += ag[i] * s[i][qcap];
      break;
    }
    default:
      setPendingErrorText("Unknown integration method");
      return E_METHOD;
  }
  // The current is stored beside its charge, where the next step's order-2 trapezoidal rule reads
  // it. Only ag[0] multiplies the newest charge, so ceq is the rest: order 1, h = 1e-9, q0 =
  // 2e-12, q1 = 1e-12 gives current 1e-3 and ceq = -1e-3.
  s[0][qcap + 1] = current;
  *ceq = current - ag[0] * s[0][qcap];
  *geq = ag[0] * cap;
  return OK;
}
