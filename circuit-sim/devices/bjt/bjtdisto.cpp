// BJT distortion: Taylor coefficients of the transport, base and base-resistance currents
// and of the charges at the operating point, and the distortion currents they inject from
// the lower-order responses.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis.h"
#include "bjtdefs.h"
#include "disto.h"
#include "disto_derivs.h"

namespace {

// kq multiplied by an instance temperature gives the vt that scales every junction exponent below.
constexpr double kq = 8.617330337217213e-05;

// A series holding only a value with every derivative zero, so it acts as a constant once combined
// by the deriv_ operations.
DistoDerivs constant(double v) {
  DistoDerivs d{};
  d.value = v;
  return d;
}

// Stores one three-variable record: second order with the polarity factor, third order as
// Taylor coefficients.
void store(const DistoDerivs& d, double type, BJTseries* s) {
  // First derivatives go in unchanged and without the polarity factor; second-order squares are
  // halved and mixed terms kept, and third-order terms are divided by 3! or 2!, so each entry is a
  // Taylor coefficient, e.g. d3_x3 = 12 is stored as 2.
  s->c[0] = d.d1_x, s->c[1] = d.d1_y, s->c[2] = d.d1_z;
  s->c[3] = type * 0.5 * d.d2_x2, s->c[4] = type * 0.5 * d.d2_y2, s->c[5] = type * 0.5 * d.d2_z2;
  s->c[6] = type * d.d2_xy, s->c[7] = type * d.d2_yz, s->c[8] = type * d.d2_xz;
  s->c[9] = d.d3_x3 / 6, s->c[10] = d.d3_y3 / 6, s->c[11] = d.d3_z3 / 6;
  s->c[12] = d.d3_x2z / 2, s->c[13] = d.d3_x2y / 2, s->c[14] = d.d3_y2z / 2, s->c[15] = d.d3_xy2 / 2;
  s->c[16] = d.d3_xz2 / 2, s->c[17] = d.d3_yz2 / 2, s->c[18] = d.d3_xyz;
}

// Junction current with its first three derivatives (the disto form: linear below -5 n vt).
struct Junction {
  double c, g, g2, g3;
};
// Above -5 n vt this is the exponential law plus gmin; below, the current lies on the line through
// the origin with conductance -is/v + gmin, so it equals -is + gmin v and the higher derivatives
// vanish.
Junction junction(double v, double is, double n, double vt, double gmin) {
  const double vtn = n * vt;
  if (v > -5 * vtn) {
    const double e = std::exp(v / vtn);
    return {is * (e - 1) + gmin * v, is * e / vtn + gmin, is * e / (vtn * vtn), is * e / (vtn * vtn * vtn)};
  }
  const double g = -is / v + gmin;
  return {g * v, g, 0, 0};
}
// A zero saturation current gives an all-zero record; the switch to the linear form is set by the
// main junction's coefficient nMain, while the exponent uses n.
Junction leakage(double v, double is, double n, double vt, double nMain) {
  if (is == 0) return {0, 0, 0, 0};
  if (v > -5 * nMain * vt) {
    const double vte = n * vt, e = std::exp(v / vte), g = is * e / vte;
    return {is * (e - 1), g, g / vte, g / (vte * vte)};
  }
  const double g = -is / v;
  return {g * v, g, 0, 0};
}

// First, second and third Taylor coefficients of a depletion charge.
void depletion(double v, double c, double vj, double mj, double fcv, double f2, double f3, double* out) {
  // Below fcv the coefficients follow c (1 - v/vj)^-mj; e.g. at v = 0 the first is c and the
  // second c mj / (2 vj). At or above fcv the capacitance is linear in v, so the third coefficient
  // is zero.
  if (v < fcv) {
    const double a = 1 - v / vj, s = std::exp(-mj * std::log(a));
    out[0] = c * s;
    out[1] = c * 0.5 * mj * s / (vj * a);
    out[2] = c * mj * (1 + mj) * s / (6 * vj * vj * a * a);
  } else {
    out[0] = c / f2 * (f3 + mj * v / vj);
    out[1] = c * 0.5 * mj / (f2 * vj);
    out[2] = 0;
  }
}

// Evaluates every series of one instance at the operating point in CKTrhsOld. Variable x is vbe
// and y is vbc; z is the delayed vbe for the transport current and vbb for the base-resistance
// current. b1, b2 and b3 receive the reversed base-resistance series when that branch is taken.
void setup(BJTmodel* m, BJTinstance* h, CKTcircuit* ckt, double* b1, double* b2, double* b3) {
  const double* v = ckt->CKTrhsOld;
  const double type = m->type, mm = h->m, vt = h->temp * kq, gmin = ckt->CKTgminValue;
  // The multiplier mm scales saturation currents up, and scales resistances and knee-current
  // inverses down.
  const double isbe = h->t_ibe * mm, isbc = h->t_ibc * mm, c2 = h->t_ise * mm, c4 = h->t_isc * mm;
  const double oik = h->t_invikf / mm, oikr = h->t_invikr / mm;
  const double rbpr = h->t_rbm / mm, rbpi = h->t_rb / mm - rbpr;
  const double vbe = type * (v[h->baseprimenode] - v[h->emitprimenode]);
  const double vbc = type * (v[h->baseprimenode] - v[h->colprimenode]);
  const double vbb = type * (v[h->basenode] - v[h->baseprimenode]);
  const double vbx = type * (v[h->basenode] - v[h->colprimenode]);
  const double vsc = type * (v[h->substnode] - v[h->colprimenode]);
  const Junction be = junction(vbe, isbe, h->t_nf, vt, gmin), ben = leakage(vbe, c2, h->t_ne, vt, h->t_nf);
  const Junction bc = junction(vbc, isbc, h->t_nr, vt, gmin), bcn = leakage(vbc, c4, h->t_nc, vt, h->t_nr);

  DistoDerivs P{}, R{};
  // P is the variable x and R the variable z, each with value zero; they seed series that depend
  // on one variable.
  P.d1_x = 1, R.d1_z = 1;
  // Base charge.
  DistoDerivs q1 = constant(1 - vbc * h->t_invvaf - vbe * h->t_invvar);
  q1.d1_x = -h->t_invvar, q1.d1_y = -h->t_invvaf;
  // Inverting the series gives q1 = 1 / (1 - vbc invvaf - vbe invvar) together with its
  // derivatives.
  deriv_inverse(&q1, &q1);
  DistoDerivs qb = q1;
  if (oik != 0 || oikr != 0) {
    DistoDerivs q2 = constant(be.c * oik + bc.c * oikr);
    q2.d1_x = be.g * oik, q2.d1_y = bc.g * oikr, q2.d2_x2 = be.g2 * oik, q2.d2_y2 = bc.g2 * oikr;
    q2.d3_x3 = be.g3 * oik, q2.d3_y3 = bc.g3 * oikr;
    DistoDerivs root = constant(1);
    // When 1 + 4 q2 is not positive, root stays 1 and becomes 2 below, so qb reduces to q1.
    // Otherwise qb = q1 (1 + sqrt(1 + 4 q2)) / 2; e.g. q2 = 0.75 gives qb = 1.5 q1.
    if (1 + 4 * q2.value > 0) {
      deriv_scale(&root, &q2, 4);
      root.value += 1;
      deriv_sqrt(&root, &root);
    }
    root.value += 1;
    deriv_times(&qb, &q1, &root);
    deriv_scale(&qb, &qb, 0.5);
  }
  // Collector current.
  DistoDerivs num = constant(be.c - bc.c);
  // The forward junction enters through z, the delayed vbe, so excess phase acts on the transport
  // current only; the reverse junction enters through y.
  num.d1_z = be.g, num.d2_z2 = be.g2, num.d3_z3 = be.g3;
  num.d1_y = -bc.g, num.d2_y2 = -bc.g2, num.d3_y3 = -bc.g3;
  DistoDerivs ic;
  deriv_divide(&ic, &num, &qb);
  // The reverse base current and the B-C leakage leave the collector and depend on vbc alone.
  ic.value -= bc.c / h->t_br + bcn.c;
  ic.d1_y -= bc.g / h->t_br + bcn.g;
  ic.d2_y2 -= bc.g2 / h->t_br + bcn.g2;
  ic.d3_y3 -= bc.g3 / h->t_br + bcn.g3;
  store(ic, type, &h->dIc);
  // Base current.
  DistoDerivs ib = constant(be.c / h->t_bf + ben.c + bc.c / h->t_br + bcn.c);
  ib.d1_x = be.g / h->t_bf + ben.g, ib.d1_y = bc.g / h->t_br + bcn.g;
  ib.d2_x2 = be.g2 / h->t_bf + ben.g2, ib.d2_y2 = bc.g2 / h->t_br + bcn.g2;
  ib.d3_x3 = be.g3 / h->t_bf + ben.g3, ib.d3_y3 = bc.g3 / h->t_br + bcn.g3;
  store(ib, type, &h->dIb);
  // Base-resistance current.
  DistoDerivs ibb{};
  if (rbpr != 0 || rbpi != 0) {
    const double ib0 = ib.value, irb = h->t_irb * mm;
    // With no base current the branch is linear in vbb, with slope 1/rbpr, or 1 when rbpr is zero.
    if (ib0 == 0) {
      ibb = R;
      ibb.d1_z = rbpr != 0 ? 1 / rbpr : 1;
    } else if (irb == 0 || rbpi == 0) {
      DistoDerivs rbb = constant(rbpr);
      if (rbpi != 0) {
        DistoDerivs inv;
        deriv_inverse(&inv, &qb);
        deriv_scale(&inv, &inv, rbpi);
        inv.value += rbpr;
        rbb = inv;
      }
      DistoDerivs vb = R;
      vb.value = vbb;
      deriv_divide(&ibb, &vb, &rbb);
    } else {
      // Otherwise the resistance is a series in the base current, here the variable x, with the
      // ratio to irb floored at 1e-9. vbb = a1 ib + a2 ib^2 + a3 ib^3 is reversed into ib = b1 vbb
      // + b2 vbb^2 + b3 vbb^3; e.g. a1 = 2 with a2 = a3 = 0 gives b1 = 0.5 and b2 = b3 = 0.
      DistoDerivs x = constant(std::max(ib0 / irb, 1e-9));
      x.d1_x = 1 / irb;
      DistoDerivs a, bb, z, tz, t2, num2, den;
      deriv_sqrt(&a, &x);
      deriv_scale(&a, &a, 2.4317);
      deriv_scale(&bb, &x, 14.59025);
      bb.value += 1;
      deriv_sqrt(&bb, &bb);
      bb.value -= 1;
      deriv_divide(&z, &bb, &a);
      deriv_tan(&tz, &z);
      deriv_times(&t2, &tz, &tz);
      DistoDerivs negz;
      deriv_scale(&negz, &z, -1);
      deriv_plus(&num2, &tz, &negz);
      deriv_times(&den, &z, &t2);
      DistoDerivs rbb;
      deriv_divide(&rbb, &num2, &den);
      deriv_scale(&rbb, &rbb, 3 * rbpi);
      rbb.value += rbpr;
      DistoDerivs dvbb;
      deriv_times(&dvbb, &rbb, &P);
      const double a1 = dvbb.d1_x, a2 = dvbb.d2_x2 / 2, a3 = dvbb.d3_x3 / 6;
      if (a1 == 0) {
        ENGprintf(stdout, "\nd_vbb.d1_p = 0 in base spread resistance calculations\n");
      } else {
        *b1 = 1 / a1;
        *b2 = -a2 / (a1 * a1 * a1);
        *b3 = (2 * a2 * a2 - a1 * a3) / std::pow(a1, 5);
      }
      // The reversed series becomes the z (vbb) derivatives around the value ib0, multiplied back
      // by 2! and 3!.
      ibb = R;
      ibb.value = ib0;
      ibb.d1_z = *b1, ibb.d2_z2 = 2 * *b2, ibb.d3_z3 = 6 * *b3;
    }
  }
  store(ibb, type, &h->dIbb);
  // Base-emitter charge.
  DistoDerivs diff{};
  // Diffusion charge exists only for forward bias with a nonzero transit time. It is tf (1 + xtf
  // e^(vbc ovtf) (cbe/(cbe+itf))^2) / qb times cbe, with cbe in x.
  if (h->t_tf != 0 && vbe > 0) {
    DistoDerivs cbeD = P;
    cbeD.value = be.c, cbeD.d1_x = be.g, cbeD.d2_x2 = be.g2, cbeD.d3_x3 = be.g3;
    DistoDerivs tff = constant(h->t_tf);
    if (m->xtf != 0) {
      DistoDerivs e = constant(1), s = constant(1);
      if (m->transtimevbcfact != 0) {
        DistoDerivs arg = constant(vbc * m->transtimevbcfact);
        arg.d1_y = m->transtimevbcfact;
        deriv_exp(&e, &arg);
      }
      if (h->t_itf * mm != 0) {
        DistoDerivs d = cbeD;
        d.value += h->t_itf * mm;
        deriv_divide(&s, &cbeD, &d);
      }
      DistoDerivs s2, t;
      deriv_times(&s2, &s, &s);
      deriv_times(&t, &e, &s2);
      deriv_scale(&t, &t, m->xtf);
      t.value += 1;
      deriv_scale(&tff, &t, h->t_tf);
    }
    DistoDerivs f;
    deriv_divide(&f, &tff, &qb);
    deriv_times(&diff, &f, &cbeD);
  }
  double dep[3];
  depletion(vbe, h->t_cje * h->area * mm, h->t_vje, h->t_mje, h->t_fcvje, h->t_f2be, h->t_f3be, dep);
  store(diff, type, &h->dQbe);
  // The depletion coefficients are added onto the diffusion series in store's convention: the
  // first plain, the second with the polarity factor, the third plain.
  h->dQbe.c[0] += dep[0];
  h->dQbe.c[3] += type * dep[1];
  h->dQbe.c[9] += dep[2];
  const double czbc = h->t_cjc * mm;
  // The B-C depletion capacitance is split by xcjc between the internal junction (vbc) and the
  // external one (vbx).
  depletion(vbc, m->xcjc * czbc, h->t_vjc, h->t_mjc, h->t_fcvjc, h->t_f2bc, h->t_f3bc, h->dQbc);
  depletion(vbx, (1 - m->xcjc) * czbc, h->t_vjc, h->t_mjc, h->t_fcvjc, h->t_f2bc, h->t_f3bc, h->dQbx);
  const double czsc = h->t_cjs * mm;
  // The substrate junction follows the power law only under reverse bias, with a linear
  // capacitance at or above zero.
  if (vsc < 0) {
    const double a = 1 - vsc / m->vjs, s = std::exp(-m->mjs * std::log(a));
    h->dQsc[0] = czsc * s;
    h->dQsc[1] = czsc * 0.5 * m->mjs * s / (m->vjs * a);
    h->dQsc[2] = czsc * m->mjs * (1 + m->mjs) * s / (6 * m->vjs * m->vjs * a * a);
  } else {
    h->dQsc[0] = czsc * (1 + m->mjs * vsc / m->vjs);
    h->dQsc[1] = czsc * 0.5 * m->mjs / m->vjs;
    h->dQsc[2] = 0;
  }
}

struct Cx {
  double re, im;
};

// Gives the response across the pair a, b as a complex number. A missing real or imaginary array
// gives zero, and conjugate flips the imaginary part.
Cx across(const double* re, const double* im, int a, int b, bool conjugate = false) {
  if (!re || !im) return {0, 0};
  const double i = im[a] - im[b];
  return {re[a] - re[b], conjugate ? -i : i};
}

// Multiplies v by e^(i angle); e.g. (1, 0) rotated by -pi/2 becomes (0, -1).
Cx rotate(Cx v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {v.re * c - v.im * s, v.re * s + v.im * c};
}

// The responses of the three variables for one input.
struct Vars {
  Cx p, q, r;
};

// One three-variable series' product term.
Cx product3(int mode, const BJTseries& s, bool withR, const Vars& r1, const Vars& r2, const Vars& v, const Vars& w) {
  const double* c = s.c;
  // withR false zeroes every coefficient and response involving r, which leaves a two-variable
  // series in p and q.
  const double k = withR ? 1 : 0;
  const double xx = c[3], yy = c[4], zz = k * c[5], xy = c[6], yz = k * c[7], xz = k * c[8];
  const Cx z1 = withR ? r1.r : Cx{0, 0}, z2 = withR ? r2.r : Cx{0, 0};
  // Second-order modes need only the first-order responses r1 (and r2) and return here.
  // Third-order modes also use v, the second-order response, and 2F1-F2 uses w as well.
  switch (mode) {
    case D_TWOF1:
      return {disto3_2f1_re(xx, yy, zz, xy, yz, xz, r1.p.re, r1.p.im, r1.q.re, r1.q.im, z1.re, z1.im),
              disto3_2f1_im(xx, yy, zz, xy, yz, xz, r1.p.re, r1.p.im, r1.q.re, r1.q.im, z1.re, z1.im)};
    case D_F1PF2:
    case D_F1MF2:
      return {disto3_f1pf2_re(xx, yy, zz, xy, yz, xz, r1.p.re, r1.p.im, r1.q.re, r1.q.im, z1.re, z1.im, r2.p.re,
                              r2.p.im, r2.q.re, r2.q.im, z2.re, z2.im),
              disto3_f1pf2_im(xx, yy, zz, xy, yz, xz, r1.p.re, r1.p.im, r1.q.re, r1.q.im, z1.re, z1.im, r2.p.re,
                              r2.p.im, r2.q.re, r2.q.im, z2.re, z2.im)};
    default: break;
  }
  const double xxx = c[9], yyy = c[10], zzz = k * c[11], xxz = k * c[12], xxy = c[13], yyz = k * c[14],
               xyy = c[15], xzz = k * c[16], yzz = k * c[17], xyz = k * c[18];
  const Cx zv = withR ? v.r : Cx{0, 0};
  if (mode == D_THRF1)
    return {disto3_3f1_re(xx, yy, zz, xy, yz, xz, xxx, yyy, zzz, xxy, xxz, xyy, yyz, xzz, yzz, xyz, r1.p.re, r1.p.im,
                          r1.q.re, r1.q.im, z1.re, z1.im, v.p.re, v.p.im, v.q.re, v.q.im, zv.re, zv.im),
            disto3_3f1_im(xx, yy, zz, xy, yz, xz, xxx, yyy, zzz, xxy, xxz, xyy, yyz, xzz, yzz, xyz, r1.p.re, r1.p.im,
                          r1.q.re, r1.q.im, z1.re, z1.im, v.p.re, v.p.im, v.q.re, v.q.im, zv.re, zv.im)};
  const Cx zw = withR ? w.r : Cx{0, 0};
  DistoInput3 in{xx,      yy,      zz,      xy,      yz,      xz,      xxx,     yyy,     zzz,     xxy,
                 xxz,     xyy,     yyz,     xzz,     yzz,     xyz,     r1.p.re, r1.p.im, r1.q.re, r1.q.im,
                 z1.re,   z1.im,   r2.p.re, r2.p.im, r2.q.re, r2.q.im, z2.re,   z2.im,   v.p.re,  v.p.im,
                 v.q.re,  v.q.im,  zv.re,   zv.im,   w.p.re,  w.p.im,  w.q.re,  w.q.im,  zw.re,   zw.im};
  return {disto3_2f1mf2_re(&in), disto3_2f1mf2_im(&in)};
}

// One one-variable series' product term.
Cx product1(int mode, const double* c, Cx r1, Cx r2, Cx v, Cx w) {
  switch (mode) {
    // Only c[1] and c[2], the second and third coefficients, enter these products.
    case D_TWOF1: return {disto1_2f1_re(c[1], r1.re, r1.im), disto1_2f1_im(c[1], r1.re, r1.im)};
    case D_THRF1:
      return {disto1_3f1_re(c[1], c[2], r1.re, r1.im, v.re, v.im), disto1_3f1_im(c[1], c[2], r1.re, r1.im, v.re, v.im)};
    case D_F1PF2:
    case D_F1MF2:
      return {disto1_f1pf2_re(c[1], r1.re, r1.im, r2.re, r2.im), disto1_f1pf2_im(c[1], r1.re, r1.im, r2.re, r2.im)};
    default:
      return {disto1_2f1mf2_re(c[1], c[2], r1.re, r1.im, r2.re, r2.im, v.re, v.im, w.re, w.im),
              disto1_2f1mf2_im(c[1], c[2], r1.re, r1.im, r2.re, r2.im, v.re, v.im, w.re, w.im)};
  }
}

// Current i flows from node a to node b: it is subtracted from a's right-hand side and added to
// b's, in both the real and imaginary parts.
void inject(CKTcircuit* ckt, int a, int b, Cx i) {
  ckt->CKTrhs[a] -= i.re;
  ckt->CKTirhs[a] -= i.im;
  ckt->CKTrhs[b] += i.re;
  ckt->CKTirhs[b] += i.im;
}

// Turns a charge phasor into its current by multiplying by i omega, so (re, im) becomes (-omega
// im, omega re).
Cx charge(CKTcircuit* ckt, Cx x) { return {-ckt->CKTangularFreq * x.im, ckt->CKTangularFreq * x.re}; }

}  // namespace

int BJTdisto(int mode, GENmodel* models, CKTcircuit* ckt) {
  // D_SETUP only fills the coefficient series; the other modes read them together with the job's
  // responses.
  if (mode == D_SETUP) {
    double b1 = 0, b2 = 0, b3 = 0;  // the last base-resistance inversion of this call
    DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) { setup(m, h, ckt, &b1, &b2, &b3); });
    return OK;
  }
  // Any mode outside D_TWOF1..D_2F1MF2, or a missing active job, is rejected with E_BADPARM.
  if (mode < D_TWOF1 || mode > D_2F1MF2) return E_BADPARM;
  const DISTOjob* job = reinterpret_cast<const DISTOjob*>(ckt->CKTactiveJob);
  if (!job) return E_BADPARM;
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) {
    const int B = h->basenode, BP = h->baseprimenode, EP = h->emitprimenode, CP = h->colprimenode, S = h->substnode;
    const double td = m->excessphasefactor;
    // The responses one product needs, each with its own angular frequency for the delay.
    auto vars = [&](const double* re, const double* im, double omega, bool conj) {
      Vars x;
      x.p = across(re, im, BP, EP);
      x.q = across(re, im, BP, CP);
      x.r = rotate(x.p, -omega * td);
      if (conj) x.p.im = -x.p.im, x.q.im = -x.q.im, x.r.im = -x.r.im;
      return x;
    };
    auto vbbOf = [&](const double* re, const double* im, bool conj) { return across(re, im, B, BP, conj); };
    // The mixing modes need the F2 responses. The difference modes F1-F2 and 2F1-F2 conjugate
    // them, because -F2 is the conjugate of F2.
    const bool needF2 = mode == D_F1PF2 || mode == D_F1MF2 || mode == D_2F1MF2;
    const bool conj2 = mode == D_F1MF2 || mode == D_2F1MF2;
    const bool needV = mode == D_THRF1 || mode == D_2F1MF2, needW = mode == D_2F1MF2;
    const Vars r1 = vars(job->r1H1stF1, job->i1H1stF1, job->Domega1, false);
    const Vars r2 = needF2 ? vars(job->r1H1stF2, job->i1H1stF2, job->Domega2, conj2) : Vars{};
    // v is the second-order response at 2 F1, rotated at twice Domega1; w is the first-order
    // response at F1 - F2.
    const Vars v = needV ? vars(job->r2H11stF1, job->i2H11stF1, 2 * job->Domega1, false) : Vars{};
    const Vars w = needW ? vars(job->r1H1F1mF2, job->i1H1F1mF2, job->Domega1 - job->Domega2, false) : Vars{};
    inject(ckt, CP, EP, product3(mode, h->dIc, true, r1, r2, v, w));
    inject(ckt, BP, EP, product3(mode, h->dIb, false, r1, r2, v, w));
    // The base-resistance series uses the base node, so each input's r entry is replaced by its
    // B-BP response.
    if (m->rb != 0 || m->rbm != 0) {
      // The base-resistance series takes vbb as its third variable.
      Vars b1 = r1, b2 = r2, bv = v, bw = w;
      b1.r = vbbOf(job->r1H1stF1, job->i1H1stF1, false);
      if (needF2) b2.r = vbbOf(job->r1H1stF2, job->i1H1stF2, conj2);
      if (needV) bv.r = vbbOf(job->r2H11stF1, job->i2H11stF1, false);
      if (needW) bw.r = vbbOf(job->r1H1F1mF2, job->i1H1F1mF2, false);
      inject(ckt, B, BP, product3(mode, h->dIbb, true, b1, b2, bv, bw));
    }
    // The B-E charge has no delayed variable. Its distortion charge is turned into a current by
    // charge() before it is injected.
    inject(ckt, BP, EP, charge(ckt, product3(mode, h->dQbe, false, r1, r2, v, w)));
    // Each one-variable charge takes the response across its own node pair for every input,
    // conjugated in the same way as the three-variable inputs.
    auto one = [&](const double* c, int a, int b) {
      const Cx x1 = across(job->r1H1stF1, job->i1H1stF1, a, b);
      const Cx x2 = needF2 ? across(job->r1H1stF2, job->i1H1stF2, a, b, conj2) : Cx{0, 0};
      const Cx xv = needV ? across(job->r2H11stF1, job->i2H11stF1, a, b) : Cx{0, 0};
      const Cx xw = needW ? across(job->r1H1F1mF2, job->i1H1F1mF2, a, b) : Cx{0, 0};
      inject(ckt, a, b, charge(ckt, product1(mode, c, x1, x2, xv, xw)));
    };
    one(h->dQbx, B, CP);
    one(h->dQbc, BP, CP);
    one(h->dQsc, S, CP);
  });
  return OK;
}
