// VDMOS distortion: Taylor coefficients of the channel current and the gate charges at the
// operating point, and the distortion currents of one product formed from them.
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "devdisto.h"
#include "vdmosdefs.h"

namespace {

// Reads the operating point from CKTrhsOld and stores on the instance the Taylor coefficients that
// VDMOSdisto uses: current terms in x = vgs and y = vds, and second- and third-order gate charge
// terms. In reverse mode (vds < 0) the device is evaluated with vgd and -vds, and the result is
// mapped back.
void setup(VDMOSmodel* m, VDMOSinstance* h, CKTcircuit* ckt) {
  const double t = m->type, beta = h->tKP, cm = m->oxideCapFactor * h->m;
  const double* v = ckt->CKTrhsOld;
  const double vds = t * (v[h->dNodePrime] - v[h->sNodePrime]);
  const double vgs = t * (v[h->gNode] - v[h->sNodePrime]);
  double vgsE;
  if (vds >= 0) {
    h->mode = 1, vgsE = vgs;
  } else {
    h->mode = -1, vgsE = vgs - vds;
  }
  const double vdsE = h->mode * vds;
  const double vgst = vgsE - t * h->tVto;
  // A smooth overdrive: close to vgst - subshift well above threshold, and falling exponentially
  // toward zero below it.
  const double ve = m->ksubthres * std::log1p(std::exp((vgst - m->subshift) / m->ksubthres));
  const double vgstC = std::max(vgst, 0.0);
  const double betap = beta * (1 + m->lambda * vdsE) / (1 + m->theta * vgstC), bl = beta * m->lambda;
  double d2x, d2y, dxy, d3y, dx2y, dxy2;
  // Saturation applies once mtriode*vdsE reaches ve. There d2y and d3y are zero, and y enters only
  // through the lambda cross terms.
  if (m->mtriode * vdsE >= ve) {
    d2x = betap, d2y = 0, dxy = bl * ve, d3y = 0, dx2y = bl, dxy2 = 0;
  } else {
    d2x = 0, d2y = 2 * bl * (ve - vdsE) - betap, dxy = bl * vdsE + betap, d3y = -3 * bl, dx2y = 0, dxy2 = 2 * bl;
  }
  // The gate charge terms are nonzero only when ve > 0 and vgstC > vdsE; when ve is not positive,
  // a single gate-source term remains.
  double a = 0, b = 0, c2r = 0, c2f = 0;
  if (ve <= 0) {
    c2f = cm / (3 * h->tPhi);
  } else if (vgstC > vdsE) {
    const double k = 2 * vgstC - vdsE, k3 = k * k * k, k4 = k3 * k;
    a = (k - 6 * vgstC) * (-vdsE * cm) / (9 * k4);
    b = (k - 6 * (vgstC - vdsE)) * (-vdsE * cm) / (9 * k4);
    c2r = -vgstC * vdsE * cm / (3 * k3);
    c2f = -(vgstC - vdsE) * vdsE * cm / (3 * k3);
  }
  if (h->mode > 0) {
    h->cdXX = t * d2x / 2, h->cdYY = t * d2y / 2, h->cdXY = t * dxy;
    h->cdYYY = d3y / 6, h->cdXXY = dx2y / 2, h->cdXYY = dxy2 / 2;
    h->capgs2 = t * c2f, h->capgs3 = b, h->capgd2 = t * c2r, h->capgd3 = a;
  } else {
    // Chain rule for x' = x - y, y' = -y. For example, the y-y term collects d2y, d2x and twice
    // dxy, and the two pairs of charge coefficients swap ends.
    h->cdXX = -t * d2x / 2, h->cdYY = -t * (d2y + d2x + 2 * dxy) / 2, h->cdXY = t * (dxy + d2x);
    h->cdYYY = (d3y + 3 * (dx2y + dxy2)) / 6, h->cdXXY = dx2y / 2, h->cdXYY = -(dxy2 + 2 * dx2y) / 2;
    h->capgs2 = t * c2r, h->capgs3 = a, h->capgd2 = t * c2f, h->capgd3 = b;
  }
  h->cdXXX = 0;
}

}  // namespace

// D_SETUP must run first, because the other modes only read the coefficients that setup stored.
// Each of those modes then stamps the channel current between DP and SP and the two gate charges.
// The gate-drain charge is driven by x - y.
int VDMOSdisto(int mode, GENmodel* models, CKTcircuit* ckt) {
  if (mode == D_SETUP) {
    DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel* m, VDMOSinstance* h) { setup(m, h, ckt); });
    return OK;
  }
  DEVdistoRun run;
  if (int err = DEVdistoBegin(mode, ckt, &run)) return err;
  DEVforEach<VDMOSmodel, VDMOSinstance>(models, [&](VDMOSmodel*, VDMOSinstance* h) {
    const int G = h->gNode, DP = h->dNodePrime, SP = h->sNodePrime;
    const DEVdistoV x = DEVdistoAcross(run, G, SP), y = DEVdistoAcross(run, DP, SP), z{};
    const DEVdistoV xy = DEVdistoMinus(x, y);
    const double k[16] = {h->cdXX, h->cdYY, 0, h->cdXY, 0, 0, h->cdXXX, h->cdYYY, 0, h->cdXXY, 0, h->cdXYY, 0, 0, 0, 0};
    DEVdistoStamp(ckt, DP, SP, DEVdisto3(run, k, x, y, z));
    DEVdistoStamp(ckt, G, SP, DEVdistoCharge(run, DEVdisto1(run, h->capgs2, h->capgs3, x)));
    DEVdistoStamp(ckt, G, DP, DEVdistoCharge(run, DEVdisto1(run, h->capgd2, h->capgd3, xy)));
  });
  return OK;
}
