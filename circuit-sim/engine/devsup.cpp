// Limiting functions and capacitance helpers of the device models.

#include "devsup.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "cktdefs.h"
#include "enghooks.h"

// Null means soa_printf writes to standard output.
FILE* soa_log_stream = nullptr;

// Limits the Newton step of a drain-source voltage. From vold of 3.5 or more, a rise is capped at
// 3·vold+2 and a fall below 3.5 stops at 2; for example, vold 5 with vnew 20 gives 17, and vnew 1
// gives 2. From vold below 3.5, a rise stops at 4 and a fall at -0.5.
double limvds(double vnew, double vold) {
  if (vold >= 3.5) {
    if (vnew > vold)
      vnew = std::min(vnew, 3 * vold + 2);
    else if (vnew < 3.5)
      vnew = std::max(vnew, 2.0);
  } else {
    if (vnew > vold)
      vnew = std::min(vnew, 4.0);
    else
      vnew = std::max(vnew, -0.5);
  }
  return vnew;
}

double pnjlim(double vnew, double vold, double vt, double vcrit, int* check) {
  // Only a large forward step is compressed logarithmically: vnew must exceed vcrit and lie more
  // than 2·vt from vold. For example, vt 0.025, vold 0.6 and vnew 0.8 give arg 8 and vnew
  // 0.6+0.025·(2+ln 6) ≈ 0.695. Because |arg| exceeds 2 here, both log arguments are positive.
  if (vnew > vcrit && std::fabs(vnew - vold) > 2 * vt) {
    if (vold > 0) {
      double arg = (vnew - vold) / vt;
      if (arg > 0)
        vnew = vold + vt * (2 + std::log(arg - 2));
      else
        vnew = vold - vt * (2 + std::log(2 - arg));
    } else {
      vnew = vt * std::log(vnew / vt);
    }
    *check = 1;
  } else if (vnew < 0) {
    // A reverse step is floored at -1-vold when vold is positive (vold 0.5 gives -1.5) and at
    // 2·vold-1 otherwise (vold -2 gives -5). The check flag reports whether any limit applied.
    double limit = vold > 0 ? -1 - vold : 2 * vold - 1;
    if (vnew < limit) {
      vnew = limit;
      *check = 1;
    } else {
      *check = 0;
    }
  } else {
    *check = 0;
  }
  return vnew;
}

double fetlim(double vnew, double vold, double vto) {
  double vtsthi = std::fabs(2 * (vold - vto)) + 2;
  double vtstlo = std::fabs(vold - vto) + 1;
  double vtox = vto + 3.5;
  double delv = vnew - vold;
  if (vold >= vto) {
    if (vold >= vtox) {
      if (delv <= 0) {
        if (vnew >= vtox) {
          if (-delv > vtstlo) vnew = vold - vtstlo;
        } else {
          vnew = std::max(vnew, vto + 2);
        }
      } else if (delv >= vtsthi) {
        vnew = vold + vtsthi;
      }
    } else {
      if (delv <= 0)
        vnew = std::max(vnew, vto - 0.5);
      else
        vnew = std::min(vnew, vto + 4);
    }
  } else {
    if (delv <= 0) {
      if (-delv > vtsthi) vnew = vold - vtsthi;
    } else {
      double vtemp = vto + 0.5;
      if (vnew <= vtemp) {
        if (delv > vtstlo) vnew = vold + vtstlo;
      } else {
        vnew = vtemp;
      }
    }
  }
  return vnew;
}

double limitlog(double vnew, double vold, double tol, int* check) {
  // The NaN warning is printed once per process. In that case vnew is replaced by 0 and still
  // passes through the compression below.
  static bool nanWarned = false;
  *check = 0;
  if (!nanWarned && (std::isnan(vnew) || std::isnan(vold))) {
    ENGprintf(stderr, "\n\nThe temperature limiting function received NaN.\n");
    ENGprintf(stderr, "Please check your power dissipation and improve your heat sink Rth!\n");
    ENGprintf(stderr, "    This message will be shown only once.\n\n");
    nanWarned = true;
    *check = 1;
    vnew = 0.0;
  }
  // Any excess over tol is compressed to its decimal log. For example, vold 300, tol 10 and vnew
  // 400 give 310+log10(10) = 311.
  if (vnew > vold + tol) {
    vnew = vold + tol + std::log10((vnew - vold) / tol);
    *check = 1;
  } else if (vnew < vold - tol) {
    vnew = vold - tol - std::log10((vold - vnew) / tol);
    *check = 1;
  }
  return vnew;
}

void DEVmeyerCaps(double vgs, double vgd, double vgb, double von, double vdsat, double* capgs, double* capgd,
                  double* capgb, double phi, double cox) {
  (void)vgb;
  double vgst = vgs - von;
  double vds = vgs - vgd;
  // The four regions meet continuously. At vgst = -phi, capgb is cox/2 on both sides; at -phi/2 it
  // is cox/4 and the base capgs is 0; at 0 the base capgs reaches cox/3.
  if (vgst <= -phi) {
    *capgb = cox / 2;
    *capgs = *capgd = 0;
  } else if (vgst <= -phi / 2) {
    *capgb = -vgst * cox / (2 * phi);
    *capgs = *capgd = 0;
  } else if (vgst <= 0) {
    *capgb = -vgst * cox / (2 * phi);
    *capgs = vgst * cox / (1.5 * phi) + cox / 3;
    // The floor keeps d positive: with vds below vdsat, 2·vdsat-vds exceeds vdsat, which is at
    // least 0.025.
    if (vdsat <= 0.025) vdsat = 0.025;
    if (vds < vdsat) {
      double d = (2 * vdsat - vds) * (2 * vdsat - vds);
      *capgd = (1 - vdsat * vdsat / d) * *capgs;
      *capgs = (1 - (vdsat - vds) * (vdsat - vds) / d) * *capgs;
    } else {
      *capgd = 0;
    }
  } else {
    *capgb = 0;
    if (vdsat <= 0.025) vdsat = 0.025;
    // Below saturation the cox/3 is shared between the two capacitances. At vds 0, d is 4·vdsat²,
    // and capgs and capgd each come to cox/4.
    if (vds < vdsat) {
      double d = (2 * vdsat - vds) * (2 * vdsat - vds);
      *capgd = (1 - vdsat * vdsat / d) * cox / 3;
      *capgs = (1 - (vdsat - vds) * (vdsat - vds) / d) * cox / 3;
    } else {
      *capgs = cox / 3;
      *capgd = 0;
    }
  }
}

void DEVvdmosGateCaps(double vgd, double cgdmin, double cgdmax, double a, double cgs, double* capgs, double* capgd) {
  double s = (cgdmax - cgdmin) / 2.5707963267948966;
  // At vgd 0, f is 0, so capgd is half of cgdmax-s; capgs is always half of cgs.
  double f = vgd > 0 ? std::tanh(a * vgd) : std::atan(a * vgd);
  *capgd = 0.5 * (cgdmax - s + s * f);
  *capgs = 0.5 * cgs;
}

// Extrapolates state i linearly from the two previous states, using the ratio of the current step
// to the previous step, which must be non-zero. With equal steps (x = 1), states 3 and 2 predict
// 4.
double DEVpredictState(CKTcircuit* ckt, int i) {
  double x = ckt->CKTcurStep / ckt->CKTpastSteps[1];
  return (1 + x) * ckt->CKTstates[1][i] - x * ckt->CKTstates[2][i];
}

int soa_printf(CKTcircuit* ckt, GENinstance* inst, const char* format, ...) {
  FILE* out = soa_log_stream ? soa_log_stream : stdout;
  int n;
  // The simulation time is printed only in transient mode.
  if (ckt->CKTmodeWord & MODETRAN)
    n = fprintf(out, "Instance: %s Model: %s Time: %g ", inst->GENname, inst->GENmodPtr->GENmodName, ckt->CKTcurTime);
  else
    n = fprintf(out, "Instance: %s Model: %s ", inst->GENname, inst->GENmodPtr->GENmodName);
  va_list ap;
  va_start(ap, format);
  // The return value adds the character counts of both writes.
  n += vfprintf(out, format, ap);
  va_end(ap);
  return n;
}
