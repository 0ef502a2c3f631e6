// JFET distortion: Taylor coefficients of the drain current (square law), the two gate
// junction currents and the two depletion charges at the operating point, and the
// distortion currents of one product formed from them.
#include <cmath>
#include <utility>

#include "analysis.h"
#include "devdisto.h"
#include "jfetdefs.h"

namespace {

// Multiplied by an instance temperature, it gives the thermal voltage vt used for the junction
// derivatives.
constexpr double kOverQ = CONSTKoverQ;

// First to third derivatives of one gate junction's current.
void junction(double v, double csat, double vt, double gmin, double* g1, double* g2, double* g3) {
  // The results are Taylor coefficients, derivatives over factorials: g2 = csat e^(v/vt)/(2 vt^2)
  // and g3 = g2/(3 vt); at or below -5 vt the exponential is replaced by -csat/v and the higher
  // terms are zero.
  if (v <= -5 * vt) {
    *g1 = -csat / v + gmin;
    *g2 = *g3 = 0;
  } else {
    const double ev = std::exp(v / vt);
    *g1 = csat * ev / vt + gmin;
    *g2 = (*g1 - gmin) / (2 * vt);
    *g3 = *g2 / (3 * vt);
  }
}

// First to third derivatives of one depletion charge.
void charge(const JFETmodel* m, const JFETinstance* h, double v, double cz, double* c1, double* c2, double* c3) {
  const double twop = 2 * h->tGatePotential;
  // Below the corner fc*pb the square-root law gives the charge's Taylor coefficients (c2 is half
  // the capacitance's slope, c3 a sixth of its curvature); above it the capacitance is linear, so
  // c3 is 0.
  if (v < h->tDepCapCorner) {
    const double sarg = std::sqrt(1 - v / h->tGatePotential);
    *c1 = cz / sarg;
    *c2 = *c1 / (4 * h->tGatePotential * sarg * sarg);
    *c3 = *c2 / (twop * sarg * sarg);
  } else {
    const double czf2 = cz / m->capF2;
    *c1 = czf2 * (m->capF3 + v / twop);
    *c2 = 0.5 * czf2 / twop;
    *c3 = 0;
  }
}

void setup(JFETmodel* m, JFETinstance* h, CKTcircuit* ckt) {
  // Here A folds in the multiplier m, so the coefficients cover all parallel devices at once.
  const double t = m->type, A = h->area * h->m;
  const double beta = h->tBeta * A, csat = h->tSatCurrent * A, lambda = m->lambda;
  // Voltages come from the operating-point solution and are multiplied by type into n-channel
  // orientation.
  const double* v = ckt->CKTrhsOld;
  double vgs = t * (v[h->gateNode] - v[h->sourcePrime]);
  double vgd = t * (v[h->gateNode] - v[h->drainPrime]);
  double vds = vgs - vgd;
  // In reverse mode drain and source swap roles, so the formulas below only ever see vds >= 0.
  if (vds < 0) {
    vds = -vds;
    std::swap(vgs, vgd);
    h->opMode = -1;
  } else {
    h->opMode = 1;
  }
  const double vt = kOverQ * h->temp, gmin = ckt->CKTgminValue;
  double g1, g2, g3, h1, h2, h3;
  junction(vgs, csat, vt, gmin, &g1, &g2, &g3);
  junction(vgd, csat, vt, gmin, &h1, &h2, &h3);

  // Plain derivatives of beta vgst^2 (1 + lambda vds) when vgst <= vds and of beta vds (2 vgst -
  // vds)(1 + lambda vds) otherwise; each stays 0 in cut-off (vgst <= 0).
  double gm1 = 0, gds1 = 0, gm2 = 0, gds2 = 0, gmds = 0, gds3 = 0, gm2ds = 0, gmds2 = 0;
  const double vgst = vgs - h->tThreshold;
  if (vgst > 0) {
    const double twob = 2 * beta * (1 + lambda * vds);
    if (vgst <= vds) {
      gm1 = twob * vgst;
      gds1 = lambda * beta * vgst * vgst;
      gm2 = twob;
      gmds = 2 * lambda * beta * vgst;
      gm2ds = 2 * lambda * beta;
    } else {
      gm1 = twob * vds;
      gds1 = beta * (4 * lambda * vds * vgst + 2 * (vgst - vds) - 3 * lambda * vds * vds);
      gds2 = 2 * beta * (2 * lambda * vgst - 1 - 3 * lambda * vds);
      gmds = 2 * beta * (1 + 2 * lambda * vds);
      gds3 = -6 * lambda * beta;
      gmds2 = 4 * lambda * beta;
    }
  }
  double c1, c2, c3, d1, d2, d3;
  charge(m, h, vgs, h->tCgs * A, &c1, &c2, &c3);
  charge(m, h, vgd, h->tCgd * A, &d1, &d2, &d3);

  if (h->opMode == 1) {
    h->idX = gm1, h->idY = gds1, h->idXX = gm2, h->idYY = gds2, h->idXY = gmds;
    h->idYYY = gds3, h->idXXY = gm2ds, h->idXYY = gmds2;
    h->ggs1 = g1, h->ggs2 = g2, h->ggs3 = g3, h->ggd1 = h1, h->ggd2 = h2, h->ggd3 = h3;
    h->capgs1 = c1, h->capgs2 = c2, h->capgs3 = c3, h->capgd1 = d1, h->capgd2 = d2, h->capgd3 = d3;
  } else {
    // Drain and source exchanged: the current seen from the circuit's own voltages.
    h->idX = -gm1;
    h->idY = gm1 + gds1;
    h->idXX = -gm2;
    h->idYY = -(gm2 + gds2 + 2 * gmds);
    h->idXY = gm2 + gmds;
    h->idYYY = gds3 + 3 * (gm2ds + gmds2);
    h->idXXY = gm2ds;
    h->idXYY = -(2 * gm2ds + gmds2);
    h->ggs1 = h1, h->ggs2 = h2, h->ggs3 = h3, h->ggd1 = g1, h->ggd2 = g2, h->ggd3 = g3;
    h->capgs1 = d1, h->capgs2 = d2, h->capgs3 = d3, h->capgd1 = c1, h->capgd2 = c2, h->capgd3 = c3;
  }
  // Dividing by factorials turns derivatives into Taylor coefficients (the mixed xxy and xyy terms
  // by 2!1! = 2). The device current is type times f(type v), so a coefficient of total order k
  // picks up type^(k+1): second-order terms are multiplied by t, while first- and third-order
  // terms stay unchanged. There is no x^3 term.
  h->idXXX = 0;
  h->idXX *= t / 2;
  h->idYY *= t / 2;
  h->idXY *= t;
  h->idYYY /= 6;
  h->idXXY /= 2;
  h->idXYY /= 2;
  h->ggs2 *= t;
  h->ggd2 *= t;
  h->capgs2 *= t;
  h->capgd2 *= t;
}

}  // namespace

// D_SETUP stores the coefficients at the operating point and must run before the other modes,
// which turn them into distortion currents.
int JFETdisto(int mode, GENmodel* models, CKTcircuit* ckt) {
  if (mode == D_SETUP) {
    DEVforEach<JFETmodel, JFETinstance>(models, [&](JFETmodel* m, JFETinstance* h) { setup(m, h, ckt); });
    return OK;
  }
  DEVdistoRun run;
  if (int err = DEVdistoBegin(mode, ckt, &run)) return err;
  DEVforEach<JFETmodel, JFETinstance>(models, [&](JFETmodel*, JFETinstance* h) {
    const int G = h->gateNode, DP = h->drainPrime, SP = h->sourcePrime;
    // x is vgs and y is vds at the internal nodes; xy = x - y is vgd.
    const DEVdistoV x = DEVdistoAcross(run, G, SP), y = DEVdistoAcross(run, DP, SP), z{};
    const DEVdistoV xy = DEVdistoMinus(x, y);
    // The zero slots of k are terms the drain current does not have.
    const double k[16] = {h->idXX, h->idYY, 0, h->idXY, 0, 0, h->idXXX, h->idYYY, 0, h->idXXY, 0, h->idXYY, 0, 0, 0, 0};
    DEVdistoStamp(ckt, DP, SP, DEVdisto3(run, k, x, y, z));
    DEVdistoStamp(ckt, G, SP, DEVdisto1(run, h->ggs2, h->ggs3, x));
    DEVdistoStamp(ckt, G, DP, DEVdisto1(run, h->ggd2, h->ggd3, xy));
    DEVdistoStamp(ckt, G, SP, DEVdistoCharge(run, DEVdisto1(run, h->capgs2, h->capgs3, x)));
    DEVdistoStamp(ckt, G, DP, DEVdistoCharge(run, DEVdisto1(run, h->capgd2, h->capgd3, xy)));
  });
  return OK;
}
