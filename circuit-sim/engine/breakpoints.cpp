// Breakpoints, the truncation-error estimate of one charge state, and the text that says
// where and why an analysis failed to converge.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <string>

#include "alloc.h"
#include "cktdefs.h"
#include "frontend.h"
#include "rng.h"
#include "tskdefs.h"

// Keeps CKTbreaks sorted in ascending order. A time within 3 ulps of the current time is ignored,
// and a time within CKTbreakMinGap of a neighbour is not added. With breaks {1, 2} and a gap of
// 0.1: 1.95 replaces 2, 1.05 is dropped, and 1.0 is also dropped because equal entries are passed
// by the scan.
int CKTaddBreak(CKTcircuit* ckt, double time) {
  if (almost_equal_ulps(time, ckt->CKTcurTime, 3)) return OK;
  if (time < ckt->CKTcurTime) {
    ENGfrontEnd()->IFreportf(ERR_PANIC, "breakpoint in the past - HELP!");
    return E_PANIC;
  }
  double gap = ckt->CKTbreakMinGap;
  int n = ckt->CKTbreakCount;
  double* b = ckt->CKTbreaks;
  int i = 0;
  while (i < n && b[i] <= time) i++;
  if (i < n) {
    // A later breakpoint that is too close is pulled back to the new time rather than kept beside
    // it.
    if (b[i] - time <= gap) {
      b[i] = time;
      return OK;
    }
    if (i > 0 && time - b[i - 1] <= gap) return OK;
  } else if (n > 0 && time - b[n - 1] <= gap) {
    return OK;
  }
  // The table grows by exactly one entry per insertion and is copied around the insertion point.
  double* grown = TMALLOC(double, n + 1);
  for (int j = 0; j < i; j++) grown[j] = b[j];
  grown[i] = time;
  for (int j = i; j < n; j++) grown[j + 1] = b[j];
  tfree(b);
  ckt->CKTbreaks = grown;
  ckt->CKTbreakCount = n + 1;
  return OK;
}

// Estimates the allowed step from divided differences of the charge at qcap over the past steps,
// and only ever lowers *timeStep. The order must be at most 6, because diff reads s[0..order+1]
// and there are 8 state vectors.
void CKTchargeTruncError(int qcap, CKTcircuit* ckt, double* timeStep) {
  static const double gearCoeff[] = {0.5, 0.2222222222, 0.1363636364, 0.096, 0.07299270073, 0.0583090379};
  static const double trapCoeff[] = {0.5, 0.08333333333, 0, 0, 0, 0};
  double** s = ckt->CKTstates;
  int order = ckt->CKTintegOrder;
  // Slot qcap + 1 is read next to the charge, from the two newest state vectors.
  double volttol = ckt->CKTcurrentTol + ckt->CKTrelativeTol * std::max(std::fabs(s[0][qcap + 1]), std::fabs(s[1][qcap + 1]));
  double chargetol = ckt->CKTrelativeTol *
                     std::max({std::fabs(s[0][qcap]), std::fabs(s[1][qcap]), ckt->CKTchargeTol}) / ckt->CKTcurStep;
  double tol = std::max(volttol, chargetol);
  double diff[8], deltmp[8];
  for (int i = 0; i <= order + 1; i++) diff[i] = s[i][qcap];
  for (int i = 0; i <= order; i++) deltmp[i] = ckt->CKTpastSteps[i];
  int j = order;
  for (;;) {
    // For order 1 the first pass gives (q0-q1)/h0 and (q1-q2)/h1, and the second divides their
    // difference by h0+h1, leaving the second divided difference in diff[0].
    for (int i = 0; i <= j; i++) diff[i] = (diff[i] - diff[i + 1]) / deltmp[i];
    if (--j < 0) break;
    for (int i = 0; i <= j; i++) deltmp[i] = deltmp[i + 1] + ckt->CKTpastSteps[i];
  }
  double factor = 0.0;
  // For any other order or method the factor stays 0, so the divisor falls back to CKTcurrentTol.
  if (order >= 1 && order <= 6) {
    if (ckt->CKTintegMethod == GEAR)
      factor = gearCoeff[order - 1];
    else if (ckt->CKTintegMethod == TRAPEZOIDAL)
      factor = trapCoeff[order - 1];
  }
  double del = ckt->CKTtruncFactor * tol / std::max(ckt->CKTcurrentTol, factor * std::fabs(diff[0]));
  // The order-th root: order 1 is left as it is, order 2 takes the square root, and higher orders
  // use exp(log/order).
  if (order == 2)
    del = std::sqrt(del);
  else if (order > 2)
    del = std::exp(std::log(del) / order);
  *timeStep = std::min(*timeStep, del);
}

namespace {

// The present value of a swept element: its principal parameter as the device reports it.
double sweptValue(CKTcircuit* ckt, GENinstance* inst) {
  // Returns the first instance parameter flagged both principal and real. The result is 0 for a
  // null instance, an unknown kind, no ask routine, or a failed ask.
  if (!inst) return 0.0;
  int kind = inst->GENmodPtr->GENmodType;
  if (kind < 0 || kind >= DEVkindCount || !DEVices[kind] || !DEVices[kind]->DEVask) return 0.0;
  const IFdevice& pub = DEVices[kind]->DEVpublic;
  int count = pub.numInstanceParms ? *pub.numInstanceParms : 0;
  for (int i = 0; i < count; i++) {
    const IFparm& p = pub.instanceParms[i];
    if ((p.dataType & IF_PRINCIPAL) && (p.dataType & IF_REAL)) {
      IFvalue v{};
      if (DEVices[kind]->DEVask(ckt, inst, p.id, &v, nullptr) == OK) return v.rValue;
      break;
    }
  }
  return 0.0;
}

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  char* text = tvprintf(format, ap);
  va_end(ap);
  out += text;
  tfree(text);
}

}  // namespace

// Returns null without a circuit or active job. The text is the analysis name and message, then
// the domain position, then the blamed node or instance, returned through copy_string.
char* CKTtroubleText(CKTcircuit* ckt, const char* message) {
  if (!ckt || !ckt->CKTactiveJob) return nullptr;
  JOB* job = ckt->CKTactiveJob;
  SPICEanalysis* an = analInfo[job->JOBtype];
  std::string text;
  if (message && *message)
    appendf(text, "%s:  %s; ", an->name, message);
  else
    appendf(text, "%s:  ", an->name);
  switch (an->domain) {
    case FREQUENCYDOMAIN:
      // Dividing the angular frequency by 2 pi gives hertz.
      appendf(text, "frequency = %g: ", ckt->CKTangularFreq / 6.283185307179586);
      break;
    case SWEEPDOMAIN: {
      TRCVjob* dc = reinterpret_cast<TRCVjob*>(job);
      // Reports at most two sweep levels; a temperature sweep shows the circuit temperature in
      // Celsius.
      for (int i = 0; i <= dc->TRCVnestLevel && i < 2; i++) {
        double value = dc->TRCVvType[i] == TEMP_CODE ? ckt->CKTcircTemp - CONSTCtoK : sweptValue(ckt, dc->TRCVvElt[i]);
        appendf(text, " %s = %g: ", dc->TRCVvName[i] ? dc->TRCVvName[i] : "", value);
      }
      break;
    }
    case TIMEDOMAIN:
      if (ckt->CKTcurTime == 0.0)
        text += "initial timepoint: ";
      else
        appendf(text, "time = %g, timestep = %g: ", ckt->CKTcurTime, ckt->CKTcurStep);
      break;
    default:
      break;
  }
  // A blamed node takes precedence over a blamed instance.
  if (ckt->CKTblameNode)
    appendf(text, "trouble with node \"%s\"\n", CKTnodName(ckt, ckt->CKTblameNode));
  else if (ckt->CKTblameInstance)
    appendf(text, "trouble with %s-instance %s\n", ckt->CKTblameInstance->GENmodPtr->GENmodName,
            ckt->CKTblameInstance->GENname);
  else
    text += "cause unrecorded.\n";
  return copy_string(text.c_str());
}
