// Shared distortion terms of the transistor families.
#include "devdisto.h"

#include "analysis.h"
#include "disto.h"

// Rejects modes outside D_TWOF1 through D_2F1MF2. It also rejects a run with no active job or no
// f1 real vector. Otherwise it copies the frequency and the job's vector pointers into RUN for the
// other routines here.
int DEVdistoBegin(int mode, CKTcircuit* ckt, DEVdistoRun* run) {
  if (mode < D_TWOF1 || mode > D_2F1MF2) return E_BADPARM;
  const DISTOjob* job = reinterpret_cast<const DISTOjob*>(ckt->CKTactiveJob);
  if (!job || !job->r1H1stF1) return E_BADPARM;
  run->mode = mode;
  run->omega = ckt->CKTangularFreq;
  run->f1Re = job->r1H1stF1, run->f1Im = job->i1H1stF1;
  run->f2Re = job->r1H1stF2, run->f2Im = job->i1H1stF2;
  run->s2f1Re = job->r2H11stF1, run->s2f1Im = job->i2H11stF1;
  run->f1mf2Re = job->r1H1F1mF2, run->f1mf2Im = job->i1H1F1mF2;
  return OK;
}

namespace {

// The difference between nodes a and b of one complex vector; a missing vector gives zero. For
// example, re = 1 and 0.5 with im = 0.2 and 0 give (0.5, 0.2), or (0.5, -0.2) when conjugated.
DEVdistoCx across(const double* re, const double* im, int a, int b, bool conjugate) {
  if (!re || !im) return {0, 0};
  const double i = im[a] - im[b];
  return {re[a] - re[b], conjugate ? -i : i};
}

DEVdistoCx minus(DEVdistoCx a, DEVdistoCx b) { return {a.re - b.re, a.im - b.im}; }

}  // namespace

// f1 is always filled. f2 is plain for D_F1PF2 but conjugated for D_F1MF2 and D_2F1MF2. s2f1 is
// filled for D_THRF1 and D_2F1MF2, and f1mf2 only for D_2F1MF2. Any other component stays zero
// from the value initialisation.
DEVdistoV DEVdistoAcross(const DEVdistoRun& run, int a, int b) {
  DEVdistoV v{};
  v.f1 = across(run.f1Re, run.f1Im, a, b, false);
  if (run.mode == D_F1PF2) v.f2 = across(run.f2Re, run.f2Im, a, b, false);
  if (run.mode == D_F1MF2 || run.mode == D_2F1MF2) v.f2 = across(run.f2Re, run.f2Im, a, b, true);
  if (run.mode == D_THRF1 || run.mode == D_2F1MF2) v.s2f1 = across(run.s2f1Re, run.s2f1Im, a, b, false);
  if (run.mode == D_2F1MF2) v.f1mf2 = across(run.f1mf2Re, run.f1mf2Im, a, b, false);
  return v;
}

// Component-wise difference of all four parts, including the ones left zero.
DEVdistoV DEVdistoMinus(const DEVdistoV& x, const DEVdistoV& y) {
  return {minus(x.f1, y.f1), minus(x.f2, y.f2), minus(x.s2f1, y.s2f1), minus(x.f1mf2, y.f1mf2)};
}

// D_F1MF2 shares the f1pf2 formulas; the difference comes from the conjugated f2 that
// DEVdistoAcross stored. The default branch serves D_2F1MF2 and any other mode that passed
// DEVdistoBegin.
DEVdistoCx DEVdisto1(const DEVdistoRun& run, double c2, double c3, const DEVdistoV& v) {
  const DEVdistoCx a = v.f1, p = v.f2, s = v.s2f1, w = v.f1mf2;
  switch (run.mode) {
    case D_TWOF1: return {disto1_2f1_re(c2, a.re, a.im), disto1_2f1_im(c2, a.re, a.im)};
    case D_THRF1:
      return {disto1_3f1_re(c2, c3, a.re, a.im, s.re, s.im), disto1_3f1_im(c2, c3, a.re, a.im, s.re, s.im)};
    case D_F1PF2:
    case D_F1MF2:
      return {disto1_f1pf2_re(c2, a.re, a.im, p.re, p.im), disto1_f1pf2_im(c2, a.re, a.im, p.re, p.im)};
    default:
      return {disto1_2f1mf2_re(c2, c3, a.re, a.im, p.re, p.im, s.re, s.im, w.re, w.im),
              disto1_2f1mf2_im(c2, c3, a.re, a.im, p.re, p.im, s.re, s.im, w.re, w.im)};
  }
}

// K must hold at least 6 coefficients for D_TWOF1, D_F1PF2 and D_F1MF2, and at least 16 for
// D_THRF1 and the default branch. X, Y and Z are the three controlling voltages, each split by
// DEVdistoAcross for the same mode.
DEVdistoCx DEVdisto3(const DEVdistoRun& run, const double* k, const DEVdistoV& x, const DEVdistoV& y,
                     const DEVdistoV& z) {
  const DEVdistoCx x1 = x.f1, y1 = y.f1, z1 = z.f1;
  switch (run.mode) {
    case D_TWOF1:
      return {disto3_2f1_re(k[0], k[1], k[2], k[3], k[4], k[5], x1.re, x1.im, y1.re, y1.im, z1.re, z1.im),
              disto3_2f1_im(k[0], k[1], k[2], k[3], k[4], k[5], x1.re, x1.im, y1.re, y1.im, z1.re, z1.im)};
    case D_THRF1: {
      const DEVdistoCx x2 = x.s2f1, y2 = y.s2f1, z2 = z.s2f1;
      return {disto3_3f1_re(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9], k[10], k[11], k[12], k[13],
                            k[14], k[15], x1.re, x1.im, y1.re, y1.im, z1.re, z1.im, x2.re, x2.im, y2.re, y2.im,
                            z2.re, z2.im),
              disto3_3f1_im(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9], k[10], k[11], k[12], k[13],
                            k[14], k[15], x1.re, x1.im, y1.re, y1.im, z1.re, z1.im, x2.re, x2.im, y2.re, y2.im,
                            z2.re, z2.im)};
    }
    case D_F1PF2:
    case D_F1MF2: {
      const DEVdistoCx x2 = x.f2, y2 = y.f2, z2 = z.f2;
      return {disto3_f1pf2_re(k[0], k[1], k[2], k[3], k[4], k[5], x1.re, x1.im, y1.re, y1.im, z1.re, z1.im, x2.re,
                              x2.im, y2.re, y2.im, z2.re, z2.im),
              disto3_f1pf2_im(k[0], k[1], k[2], k[3], k[4], k[5], x1.re, x1.im, y1.re, y1.im, z1.re, z1.im, x2.re,
                              x2.im, y2.re, y2.im, z2.re, z2.im)};
    }
    default: {
      // Packs 40 values in order: the 16 coefficients, then f1, f2, s2f1 and f1mf2 for x, y and z
      // in turn.
      DistoInput3 in{k[0],      k[1],      k[2],      k[3],      k[4],       k[5],       k[6],       k[7],
                     k[8],      k[9],      k[10],     k[11],     k[12],      k[13],      k[14],      k[15],
                     x1.re,     x1.im,     y1.re,     y1.im,     z1.re,      z1.im,      x.f2.re,    x.f2.im,
                     y.f2.re,   y.f2.im,   z.f2.re,   z.f2.im,   x.s2f1.re,  x.s2f1.im,  y.s2f1.re,  y.s2f1.im,
                     z.s2f1.re, z.s2f1.im, x.f1mf2.re, x.f1mf2.im, y.f1mf2.re, y.f1mf2.im, z.f1mf2.re, z.f1mf2.im};
      return {disto3_2f1mf2_re(&in), disto3_2f1mf2_im(&in)};
    }
  }
}
