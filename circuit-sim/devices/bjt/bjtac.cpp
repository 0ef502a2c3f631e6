// BJT small-signal loads: AC at one angular frequency and pole-zero at one complex
// frequency, from the values the small-signal pass left in the state vector.
#include <cmath>

#include "bjtdefs.h"

namespace {

// Adds a complex value to an element (real part, imaginary part after it).
inline void add(double* e, double re, double im) {
  e[0] += re;
  e[1] += im;
}

// The small-signal values of one instance.
struct Small {
  double gpi, gmu, gm, go, gx, cbe, cbc, csb, cbxs, geqcb, capbcx, a, b, c, gsub;
};

Small small(const CKTcircuit* ckt, const BJTinstance* h) {
  const double* s0 = ckt->CKTstates[0] + h->gen.GENstate;
  return {s0[BJTgpi],  s0[BJTgmu],  s0[BJTgm],     s0[BJTgo],          s0[BJTgx],
          s0[BJTcqbe], s0[BJTcqbc], s0[BJTcqsub],  s0[BJTcqbx],        s0[BJTcexbc],
          s0[BJTcqbcx], s0[BJTirci_vrci], s0[BJTirci_vbci], s0[BJTirci_vbcx], s0[BJTgdsub]};
}

// Stamps G + s C of one instance, with the complex frequency (sr, si), the transconductance
// split into its real part gmr and imaginary part gmi.
void stamp(BJTmodel* m, BJTinstance* h, const Small& v, double sr, double si, double gmr, double gmi) {
  const double mm = h->m, gc = h->t_gc * mm, ge = h->t_ge * mm;
  auto sc = [&](double* e, double g, double c) { add(e, (g + sr * c) * mm, si * c * mm); };
  add(h->m_c_c, gc, 0);
  sc(h->m_b_b, v.gx, v.cbxs);
  add(h->m_e_e, ge, 0);
  sc(h->m_cp_cp, v.gmu + v.go, v.cbc + v.cbxs);
  add(h->m_cx_cx, gc, 0);
  // The substrate branch carries its diode's conductance as well as its capacitance, so the
  // small-signal matrix at low frequency is the DC one.
  sc(h->m_sc_sc, v.gsub, v.csb);
  sc(h->m_bp_bp, v.gx + v.gpi + v.gmu, v.cbe + v.cbc + v.geqcb);
  add(h->m_ep_ep, (h->t_ge + v.gpi + gmr + v.go + sr * v.cbe) * mm, (gmi + si * v.cbe) * mm);
  add(h->m_c_cx, -gc, 0);
  add(h->m_b_bp, -v.gx * mm, 0);
  add(h->m_e_ep, -ge, 0);
  add(h->m_cx_c, -gc, 0);
  add(h->m_cp_bp, (gmr - v.gmu - sr * v.cbc) * mm, (gmi - si * v.cbc) * mm);
  add(h->m_cp_ep, (-gmr - v.go) * mm, -gmi * mm);
  add(h->m_bp_b, -v.gx * mm, 0);
  sc(h->m_bp_cp, -v.gmu, -(v.cbc + v.geqcb));
  sc(h->m_bp_ep, -v.gpi, -v.cbe);
  add(h->m_ep_e, -ge, 0);
  sc(h->m_ep_cp, -v.go, v.geqcb);
  add(h->m_ep_bp, (-v.gpi - gmr - sr * (v.cbe + v.geqcb)) * mm, (-gmi - si * (v.cbe + v.geqcb)) * mm);
  sc(h->m_s_s, v.gsub, v.csb);
  sc(h->m_sc_s, -v.gsub, -v.csb);
  sc(h->m_s_sc, -v.gsub, -v.csb);
  sc(h->m_b_cp, 0, -v.cbxs);
  sc(h->m_cp_b, 0, -v.cbxs);
  if (m->rcoGiven) {
    const double a = v.a * mm, b = v.b * mm, c = v.c * mm;
    add(h->m_cx_cx, a - c, 0);
    add(h->m_cx_cp, -(a + b), 0);
    add(h->m_cx_bp, b + c, 0);
    add(h->m_cp_cx, c - a, 0);
    add(h->m_cp_cp, a + b, 0);
    add(h->m_cp_bp, -(b + c), 0);
    sc(h->m_bp_bp, 0, v.capbcx);
    sc(h->m_cx_cx, 0, v.capbcx);
    sc(h->m_bp_cx, 0, -v.capbcx);
    sc(h->m_cx_bp, 0, -v.capbcx);
  }
}

}  // namespace

int BJTacLoad(GENmodel* models, CKTcircuit* ckt) {
  const double w = ckt->CKTangularFreq;
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) {
    const Small v = small(ckt, h);
    double gmr = v.gm, gmi = 0;
    const double td = m->excessphasefactor;
    if (td != 0) {
      const double ph = td * w;
      gmr = (v.gm + v.go) * std::cos(ph) - v.go;
      gmi = -(v.gm + v.go) * std::sin(ph);
    }
    stamp(m, h, v, 0, w, gmr, gmi);
  });
  return OK;
}

int BJTpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s) {
  DEVforEach<BJTmodel, BJTinstance>(models, [&](BJTmodel* m, BJTinstance* h) {
    const Small v = small(ckt, h);
    stamp(m, h, v, s->real, s->imag, v.gm, 0);  // no excess phase in pole-zero
  });
  return OK;
}
