// Distortion analysis of the MOSFET: the level 1 coefficient setup (closed-form
// derivatives of the square law, the junctions and the Meyer charges) and the distortion
// currents of one product frequency formed from the stored coefficients.
#include <algorithm>
#include <cmath>

#include "disto.h"
#include "mosjet.h"

namespace {

// x^(-e) as the load computes the junction powers.
double invPow(double a, double e) { return e == 0.5 ? 1 / std::sqrt(a) : std::exp(-e * std::log(a)); }

// Second- and third-order coefficients of one junction's depletion charge.
void junctionCharge(const MOSmodel* m, const MOSinstance* h, double v, double c0, double csw0, double slope,
                    double* q2, double* q3) {
  // Below tDepCap the power-law depletion charge is expanded with a = 1 - v/pb. The second
  // coefficient is (mj c0 a^-mj + mjsw csw0 a^-mjsw)/(2 pb a); for example, v = 0.4 and pb = 0.8
  // give a = 0.5. At or above tDepCap the second coefficient is half the given slope and the third
  // is zero.
  if (v < h->tDepCap) {
    const double a = 1 - v / h->tPb;
    const double pj = invPow(a, m->mj), pw = invPow(a, m->mjsw);
    *q2 = m->type * (m->mj * c0 * pj + m->mjsw * csw0 * pw) / (2 * h->tPb * a);
    *q3 = (m->mj * (m->mj + 1) * c0 * pj + m->mjsw * (m->mjsw + 1) * csw0 * pw) / (6 * h->tPb * h->tPb * a * a);
  } else {
    *q2 = slope / 2;
    *q3 = 0;
  }
}

struct Cx {
  double re, im;
};

}  // namespace

// Reads the last solution and writes both junction current coefficients and h->mode into the
// instance. It returns device-polarity voltages plus the oriented gate, bulk and drain voltages
// vg, vb and vd that the level equations use.
MOSdistoPoint MOSdistoBegin(const MOSmodel* m, MOSinstance* h, const CKTcircuit* ckt) {
  const double* v = ckt->CKTrhsOld;
  const double type = m->type;
  const double vt = h->temp * mosc::kq;
  double isd, iss;
  // Area-scaled saturation currents are used only when tJs, ad and as are all nonzero; otherwise
  // both junctions take tIs times the multiplicity.
  if (h->tJs != 0 && h->ad != 0 && h->as != 0) {
    isd = h->tJs * h->m * h->ad;
    iss = h->tJs * h->m * h->as;
  } else {
    isd = iss = h->m * h->tIs;
  }
  MOSdistoPoint p;
  p.vbs = type * (v[h->bnode] - v[h->snodeprime]);
  p.vgs = type * (v[h->gnode] - v[h->snodeprime]);
  p.vds = type * (v[h->dnodeprime] - v[h->snodeprime]);
  p.vbd = p.vbs - p.vds;
  p.vgd = p.vgs - p.vds;
  const double gmin = ckt->CKTgminValue;
  auto junction = [&](double vj, double is, double* i2, double* i3) {
    // Only forward-biased junctions get coefficients. For is exp(v/vt) with conductance g, the
    // Taylor terms are g/(2 vt) and g/(6 vt^2), hence i3 = i2/(3 vt). The exponent is capped at
    // 709 so exp stays finite in double precision.
    if (vj > 0) {
      const double g = (is * std::exp(std::min(vj / vt, 709.0)) / vt + gmin) - gmin;
      *i2 = type * g / (2 * vt);
      *i3 = type * *i2 / (3 * vt);
    } else {
      *i2 = *i3 = 0;
    }
  };
  junction(p.vbs, iss, &h->ibs2, &h->ibs3);
  junction(p.vbd, isd, &h->ibd2, &h->ibd3);
  // vds >= 0 is normal mode; reversed mode swaps the drain and source roles. For example, vds =
  // -0.5 gives mode -1, vg = vgd, vb = vbd and vd = 0.5.
  p.mode = h->mode = p.vds >= 0 ? 1 : -1;
  p.vg = p.mode > 0 ? p.vgs : p.vgd;
  p.vb = p.mode > 0 ? p.vbs : p.vbd;
  p.vd = p.mode * p.vds;
  return p;
}

// Turns the jet derivatives, taken in the oriented variables, into Taylor coefficients of the
// circuit drain current in the gate-source, bulk-source and drain-source voltages.
void MOSdistoStoreDrain(const MOSmodel* m, MOSinstance* h, const DistoDerivs& D) {
  const double type = m->type;
  double Gxx, Gyy, Gzz, Gxy, Gyz, Gxz, Gxxx, Gyyy, Gzzz, Gxxy, Gxyy, Gxxz, Gyyz, Gxyz, Gxzz, Gyzz;
  const double xx = D.d2_x2, yy = D.d2_y2, zz = D.d2_z2, xy = D.d2_xy, yz = D.d2_yz, xz = D.d2_xz;
  const double xxx = D.d3_x3, yyy = D.d3_y3, zzz = D.d3_z3, xxy = D.d3_x2y, xxz = D.d3_x2z, xyy = D.d3_xy2,
               yyz = D.d3_y2z, xzz = D.d3_xz2, yzz = D.d3_yz2, xyz = D.d3_xyz;
  if (h->mode > 0) {
    Gxx = xx, Gyy = yy, Gzz = zz, Gxy = xy, Gyz = yz, Gxz = xz;
    Gxxx = xxx, Gyyy = yyy, Gzzz = zzz, Gxxy = xxy, Gxyy = xyy, Gxxz = xxz, Gyyz = yyz, Gxyz = xyz, Gxzz = xzz,
    Gyzz = yzz;
  } else {
    // The circuit current is -D(x - z, y - z, -z).
    Gxx = -xx;
    Gyy = -yy;
    Gxy = -xy;
    // Chain-rule example: differentiating -D(x - z, y - z, -z) by x and then by z gives D_xx +
    // D_xy + D_xz.
    Gxz = xx + xy + xz;
    Gyz = xy + yy + yz;
    Gzz = -(xx + yy + zz + 2 * (xy + yz + xz));
    Gxxx = -xxx;
    Gyyy = -yyy;
    Gxxy = -xxy;
    Gxyy = -xyy;
    Gxxz = xxx + xxy + xxz;
    Gyyz = xyy + yyy + yyz;
    Gxyz = xxy + xyy + xyz;
    Gxzz = -(xxx + xyy + xzz + 2 * (xxy + xxz + xyz));
    Gyzz = -(xxy + yyy + yzz + 2 * (xyy + yyz + xyz));
    Gzzz = xxx + yyy + zzz + 3 * (xxy + xxz + xyy + yyz + xzz + yzz) + 6 * xyz;
  }
  // Taylor coefficients divide by the multiplicity factorials: 1/2 for squares, 1 for xy, 1/6 for
  // cubes, 1/2 for x^2 y and 1 for xyz. With i = type f(type v), second derivatives are type f''
  // and third derivatives are type^4 f''' = f''', so only second-order terms carry type.
  h->idX2 = type * Gxx / 2;
  h->idY2 = type * Gyy / 2;
  h->idZ2 = type * Gzz / 2;
  h->idXY = type * Gxy;
  h->idYZ = type * Gyz;
  h->idXZ = type * Gxz;
  h->idX3 = Gxxx / 6;
  h->idY3 = Gyyy / 6;
  h->idZ3 = Gzzz / 6;
  h->idX2Z = Gxxz / 2;
  h->idX2Y = Gxxy / 2;
  h->idY2Z = Gyyz / 2;
  h->idXY2 = Gxyy / 2;
  h->idXZ2 = Gxzz / 2;
  h->idYZ2 = Gyzz / 2;
  h->idXYZ = Gxyz;
}

namespace {

// Meyer gate-charge coefficients, stored by mode; vsat ends the linear region.
void gateCharges(const MOSmodel* m, MOSinstance* h, double vgst, double vdsm, double vsat, double oxideCap) {
  const double type = m->type;
  double mb2 = 0, ms2 = 0, md2 = 0, ms3 = 0, md3 = 0;
  const double phi = h->tPhi;
  // Regions of vgst: below -phi every coefficient is zero; up to -phi/2 only gate-bulk is nonzero;
  // up to 0 gate-source is added. Above 0, the linear region (vsat > vdsm) gives gate-source and
  // gate-drain terms in d = 2 vsat - vdsm, while saturation leaves all zero. Example: vsat = 1 and
  // vdsm = 0.5 give d = 1.5.
  if (vgst <= -phi) {
  } else if (vgst <= -phi / 2) {
    mb2 = -oxideCap / (4 * phi);
  } else if (vgst <= 0) {
    mb2 = -oxideCap / (4 * phi);
    ms2 = oxideCap / (3 * phi);
  } else if (vsat > vdsm) {
    const double d = 2 * vsat - vdsm;
    const double d3 = d * d * d, d4 = d3 * d;
    ms2 = -(vsat - vdsm) * vdsm * oxideCap / (3 * d3);
    md2 = -vsat * vdsm * oxideCap / (3 * d3);
    ms3 = -vdsm * oxideCap * (d - 6 * (vsat - vdsm)) / (9 * d4);
    md3 = -vdsm * oxideCap * (d - 6 * vsat) / (9 * d4);
  }
  h->qgb2 = type * mb2;
  h->qgb3 = 0;
  // Reversed mode swaps the source and drain coefficients, because the device's source is then the
  // circuit's drain.
  if (h->mode > 0) {
    h->qgs2 = type * ms2, h->qgs3 = ms3, h->qgd2 = type * md2, h->qgd3 = md3;
  } else {
    h->qgs2 = type * md2, h->qgs3 = md3, h->qgd2 = type * ms2, h->qgd3 = ms3;
  }
}

}  // namespace

// Each junction charge is expanded at its own bias with its own zero-bias capacitances and slope.
// The gate charges are then expanded at the oriented drain voltage.
void MOSdistoCharges(const MOSmodel* m, MOSinstance* h, const MOSdistoPoint& p, double vgst, double vdsat,
                     double oxideCap) {
  junctionCharge(m, h, p.vbs, h->cbs0, h->cbssw0, h->fbCapSlopeS, &h->qbs2, &h->qbs3);
  junctionCharge(m, h, p.vbd, h->cbd0, h->cbdsw0, h->fbCapSlopeD, &h->qbd2, &h->qbd3);
  gateCharges(m, h, vgst, p.vd, vdsat, oxideCap);
}

// Level 1 needs no derivative arithmetic. Its square law is differentiated by hand in the device's
// own variables u (gate), b (bulk) and d (drain), then mapped to circuit coordinates as
// MOSdistoStoreDrain does.
int MOS1distoSetup(GENmodel* models, CKTcircuit* ckt) {
  const double* v = ckt->CKTrhsOld;
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel* m, MOSinstance* h) {
    const double type = m->type;
    const double vt = h->temp * mosc::kq;
    const double leff = h->l - 2 * m->ld;
    const double beta = h->m * h->tKp * h->w / leff;
    const double oxideCap = m->cox * leff * h->m * h->w;
    double isd, iss;
    if (h->tJs != 0 && h->ad != 0 && h->as != 0) {
      isd = h->tJs * h->m * h->ad;
      iss = h->tJs * h->m * h->as;
    } else {
      isd = iss = h->m * h->tIs;
    }
    const double vbs = type * (v[h->bnode] - v[h->snodeprime]);
    const double vgs = type * (v[h->gnode] - v[h->snodeprime]);
    const double vds = type * (v[h->dnodeprime] - v[h->snodeprime]);
    const double vbd = vbs - vds, vgd = vgs - vds;

    auto junction = [&](double vj, double is, double* i2, double* i3) {
      if (vj > 0) {
        const double g = is * std::exp(std::min(vj / vt, 709.0)) / vt;
        *i2 = type * g / (2 * vt);
        *i3 = type * *i2 / (3 * vt);
      } else {
        *i2 = *i3 = 0;
      }
    };
    junction(vbs, iss, &h->ibs2, &h->ibs3);
    junction(vbd, isd, &h->ibd2, &h->ibd3);

    h->mode = vds >= 0 ? 1 : -1;
    const double u = h->mode > 0 ? vgs : vgd;
    const double vb = h->mode > 0 ? vbs : vbd;
    const double vdsm = h->mode * vds;

    double sarg, s1 = 0, s2 = 0, s3 = 0;
    // Forward bulk bias linearises the root as sarg = sqrt(phi) - vb/(2 sqrt(phi)), clamped at 0,
    // with s2 and s3 zero. Example: phi = 0.64 and vb = 0.32 give 0.8 - 0.2 = 0.6.
    if (vb <= 0) {
      sarg = MOSsqrt(h->tPhi - vb);
      if (m->gamma != 0 && sarg > 0) {
        // Slopes of von = gamma sqrt(phi - vb): the second and third derivatives of the
        // square root are negative, so s2 and s3 carry the sign of s1.
        s1 = -m->gamma / (2 * sarg);
        s2 = s1 / (2 * sarg * sarg);
        s3 = 1.5 * s2 / (sarg * sarg);
      }
    } else {
      const double s0 = MOSsqrt(h->tPhi);
      sarg = s0 - vb / (2 * s0);
      s1 = m->gamma != 0 ? -m->gamma / (2 * s0) : 0;
      if (sarg < 0) sarg = 0;
      if (sarg == 0) s1 = 0;
    }
    const double von = type * h->tVbi + m->gamma * sarg;
    const double vgst = u - von;

    // Derivatives of the channel current in the device's own variables.
    double Duu = 0, Dbb = 0, Ddd = 0, Dub = 0, Dbd = 0, Dud = 0;
    double Dbbb = 0, Dddd = 0, Duud = 0, Dbbd = 0, Dubb = 0, Dudd = 0, Dbdd = 0, Dubd = 0;
    // U is beta (1 + lambda vd), the second gate derivative in saturation; BL is its slope in the
    // drain voltage.
    const double U = beta * (1 + m->lambda * vdsm), BL = beta * m->lambda;
    // vgst between 0 and vdsm is saturation, with current beta/2 vgst^2 (1 + lambda vd). vgst
    // above vdsm is the linear region, with beta vd (vgst - vd/2)(1 + lambda vd). vgst at or below
    // 0 leaves every derivative zero.
    if (vgst > 0 && vgst <= vdsm) {
      Duu = U;
      Dbb = U * s1 * s1 - vgst * U * s2;
      Dub = -U * s1;
      Dbd = -BL * vgst * s1;
      Dud = BL * vgst;
      Dbbb = 3 * U * s1 * s2 - vgst * U * s3;
      Duud = BL;
      Dbbd = BL * s1 * s1 - BL * vgst * s2;
      Dubb = -U * s2;
      Dubd = -BL * s1;
    } else if (vgst > vdsm) {
      const double V = BL * vdsm + U;
      Dbb = -vdsm * U * s2;
      Ddd = 2 * BL * (vgst - vdsm) - U;
      Dbd = -V * s1;
      Dud = V;
      Dbbb = -vdsm * U * s3;
      Dddd = -3 * BL;
      Dbbd = -s2 * V;
      Dudd = 2 * BL;
      Dbdd = -2 * BL * s1;
    }

    // Duu depends only on vd, so Duuu and Duub are zero. That is why idX3 and idX2Y are 0, and why
    // the reversed mapping drops those terms compared with MOSdistoStoreDrain.
    double Gxx, Gyy, Gzz, Gxy, Gyz, Gxz, Gyyy, Gzzz, Gxxz, Gyyz, Gxyy, Gxzz, Gyzz, Gxyz;
    if (h->mode > 0) {
      Gxx = Duu, Gyy = Dbb, Gzz = Ddd, Gxy = Dub, Gyz = Dbd, Gxz = Dud;
      Gyyy = Dbbb, Gzzz = Dddd, Gxxz = Duud, Gyyz = Dbbd, Gxyy = Dubb, Gxzz = Dudd, Gyzz = Dbdd, Gxyz = Dubd;
    } else {
      Gxx = -Duu;
      Gyy = -Dbb;
      Gxy = -Dub;
      Gxz = Duu + Dub + Dud;
      Gyz = Dub + Dbb + Dbd;
      Gzz = -(Duu + Dbb + Ddd + 2 * (Dud + Dub + Dbd));
      Gyyy = -Dbbb;
      Gxyy = -Dubb;
      Gxxz = Duud;
      Gyyz = Dubb + Dbbb + Dbbd;
      Gxyz = Dubb + Dubd;
      Gxzz = -(Dubb + Dudd + 2 * (Duud + Dubd));
      Gyzz = -(Dbbb + Dbdd + 2 * (Dbbd + Dubb + Dubd));
      Gzzz = Dbbb + Dddd + 3 * (Duud + Dubb + Dbbd + Dudd + Dbdd) + 6 * Dubd;
    }
    h->idX2 = type * Gxx / 2;
    h->idY2 = type * Gyy / 2;
    h->idZ2 = type * Gzz / 2;
    h->idXY = type * Gxy;
    h->idYZ = type * Gyz;
    h->idXZ = type * Gxz;
    h->idX3 = 0;
    h->idX2Y = 0;
    h->idY3 = Gyyy / 6;
    h->idZ3 = Gzzz / 6;
    h->idX2Z = Gxxz / 2;
    h->idY2Z = Gyyz / 2;
    h->idXY2 = Gxyy / 2;
    h->idXZ2 = Gxzz / 2;
    h->idYZ2 = Gyzz / 2;
    h->idXYZ = Gxyz;

    // The point is assembled here because this setup computes its own voltages instead of calling
    // MOSdistoBegin.
    MOSdistoPoint p{vbs, vgs, vds, vbd, vgd, h->mode, u, vb, vdsm};
    // Level 1 ends the linear region at vgst itself.
    MOSdistoCharges(m, h, p, vgst, vgst, oxideCap);
  });
  return OK;
}

// For each instance, this evaluates the product-frequency current of the drain current from its
// three controlling voltages, and of the two junction currents and five charges from one voltage
// each. It then injects them as complex currents.
int MOSdistoCurrents(int request, GENmodel* models, CKTcircuit* ckt, const MOSdistoResponses* r) {
  if (request < 4 || request > 8) return E_BADPARM;
  const double omega = ckt->CKTangularFreq;
  double* rhs = ckt->CKTrhs;
  double* irhs = ckt->CKTirhs;
  DEVforEach<MOSmodel, MOSinstance>(models, [&](MOSmodel*, MOSinstance* h) {
    const int G = h->gnode, B = h->bnode, D = h->dnodeprime, S = h->snodeprime;
    // The six controlling differences of one response; `conj` negates the imaginary part.
    struct Volts {
      Cx x, y, z, bd, gd, gb;
    };
    auto volts = [&](const double* re, const double* im, bool conj) {
      auto at = [&](int n) { return Cx{re[n], conj ? -im[n] : im[n]}; };
      auto sub = [](Cx a, Cx b) { return Cx{a.re - b.re, a.im - b.im}; };
      Cx g = at(G), b = at(B), d = at(D), s = at(S);
      Volts out;
      out.x = sub(g, s);
      out.y = sub(b, s);
      out.z = sub(d, s);
      out.bd = sub(out.y, out.z);
      out.gd = sub(out.x, out.z);
      out.gb = sub(out.x, out.y);
      return out;
    };
    const Volts v1 = volts(r->f1Re, r->f1Im, false);
    Volts p{}, w{}, q{};
    // Only the responses a request needs are read; the rest stay zero. F1-F2 and 2F1-F2 use the
    // conjugate of the F2 response, that is, the response at -F2.
    if (request == 5 || request == 8) w = volts(r->s2f1Re, r->s2f1Im, false);
    if (request == 6) p = volts(r->f2Re, r->f2Im, false);
    if (request == 7 || request == 8) p = volts(r->f2Re, r->f2Im, true);
    if (request == 8) q = volts(r->sf1mf2Re, r->sf1mf2Im, false);

    // One-voltage branch: its complex distortion value.
    auto one = [&](double c2, double c3, Cx Volts::*sel) {
      const Cx a = v1.*sel, pp = p.*sel, ww = w.*sel, qq = q.*sel;
      switch (request) {
        case 4: return Cx{disto1_2f1_re(c2, a.re, a.im), disto1_2f1_im(c2, a.re, a.im)};
        case 5:
          return Cx{disto1_3f1_re(c2, c3, a.re, a.im, ww.re, ww.im), disto1_3f1_im(c2, c3, a.re, a.im, ww.re, ww.im)};
        case 6:
        case 7:
          return Cx{disto1_f1pf2_re(c2, a.re, a.im, pp.re, pp.im), disto1_f1pf2_im(c2, a.re, a.im, pp.re, pp.im)};
        default:
          return Cx{disto1_2f1mf2_re(c2, c3, a.re, a.im, pp.re, pp.im, ww.re, ww.im, qq.re, qq.im),
                    disto1_2f1mf2_im(c2, c3, a.re, a.im, pp.re, pp.im, ww.re, ww.im, qq.re, qq.im)};
      }
    };
    Cx id;
    switch (request) {
      case 4:
        id = {disto3_2f1_re(h->idX2, h->idY2, h->idZ2, h->idXY, h->idYZ, h->idXZ, v1.x.re, v1.x.im, v1.y.re, v1.y.im,
                            v1.z.re, v1.z.im),
              disto3_2f1_im(h->idX2, h->idY2, h->idZ2, h->idXY, h->idYZ, h->idXZ, v1.x.re, v1.x.im, v1.y.re, v1.y.im,
                            v1.z.re, v1.z.im)};
        break;
      case 5:
        id = {disto3_3f1_re(h->idX2, h->idY2, h->idZ2, h->idXY, h->idYZ, h->idXZ, h->idX3, h->idY3, h->idZ3,
                            h->idX2Y, h->idX2Z, h->idXY2, h->idY2Z, h->idXZ2, h->idYZ2, h->idXYZ, v1.x.re, v1.x.im,
                            v1.y.re, v1.y.im, v1.z.re, v1.z.im, w.x.re, w.x.im, w.y.re, w.y.im, w.z.re, w.z.im),
              disto3_3f1_im(h->idX2, h->idY2, h->idZ2, h->idXY, h->idYZ, h->idXZ, h->idX3, h->idY3, h->idZ3,
                            h->idX2Y, h->idX2Z, h->idXY2, h->idY2Z, h->idXZ2, h->idYZ2, h->idXYZ, v1.x.re, v1.x.im,
                            v1.y.re, v1.y.im, v1.z.re, v1.z.im, w.x.re, w.x.im, w.y.re, w.y.im, w.z.re, w.z.im)};
        break;
      case 6:
      case 7:
        id = {disto3_f1pf2_re(h->idX2, h->idY2, h->idZ2, h->idXY, h->idYZ, h->idXZ, v1.x.re, v1.x.im, v1.y.re,
                              v1.y.im, v1.z.re, v1.z.im, p.x.re, p.x.im, p.y.re, p.y.im, p.z.re, p.z.im),
              disto3_f1pf2_im(h->idX2, h->idY2, h->idZ2, h->idXY, h->idYZ, h->idXZ, v1.x.re, v1.x.im, v1.y.re,
                              v1.y.im, v1.z.re, v1.z.im, p.x.re, p.x.im, p.y.re, p.y.im, p.z.re, p.z.im)};
        break;
      default: {
        DistoInput3 in{h->idX2, h->idY2, h->idZ2, h->idXY, h->idYZ, h->idXZ, h->idX3, h->idY3, h->idZ3, h->idX2Y,
                       h->idX2Z, h->idXY2, h->idY2Z, h->idXZ2, h->idYZ2, h->idXYZ, v1.x.re, v1.x.im, v1.y.re,
                       v1.y.im, v1.z.re, v1.z.im, p.x.re, p.x.im, p.y.re, p.y.im, p.z.re, p.z.im, w.x.re,
                       w.x.im, w.y.re, w.y.im, w.z.re, w.z.im, q.x.re, q.x.im, q.y.re, q.y.im, q.z.re, q.z.im};
        id = {disto3_2f1mf2_re(&in), disto3_2f1mf2_im(&in)};
        break;
      }
    }
    // A branch current flowing from node `from` to node `to` is subtracted at the first node and
    // added at the second, in both the real and imaginary right-hand sides.
    auto stamp = [&](int from, int to, Cx i) {
      rhs[from] -= i.re;
      irhs[from] -= i.im;
      rhs[to] += i.re;
      irhs[to] += i.im;
    };
    // Charges become currents by multiplying with j omega: (re + j im) j omega = -omega im + j
    // omega re.
    auto charge = [&](Cx t) { return Cx{-omega * t.im, omega * t.re}; };
    // There are eight branches: the drain current from D to S, the two junction currents, then the
    // three gate charges and two junction charges taken as currents.
    stamp(D, S, id);
    stamp(B, S, one(h->ibs2, h->ibs3, &Volts::y));
    stamp(B, D, one(h->ibd2, h->ibd3, &Volts::bd));
    stamp(G, S, charge(one(h->qgs2, h->qgs3, &Volts::x)));
    stamp(G, D, charge(one(h->qgd2, h->qgd3, &Volts::gd)));
    stamp(G, B, charge(one(h->qgb2, h->qgb3, &Volts::gb)));
    stamp(B, S, charge(one(h->qbs2, h->qbs3, &Volts::y)));
    stamp(B, D, charge(one(h->qbd2, h->qbd3, &Volts::bd)));
  });
  return OK;
}
