#pragma once
// Bipolar junction transistor records and the operations the files of this folder share.
#include "devcommon.h"
#include "devnoise.h"

struct BJTmodel {
  GENmodel gen;
  int type;  // +1 NPN, -1 PNP
  // Every parameter of the card, one field per row of the table that has one.
#define BJT_IP(...)
#define BJT_MP(kw, id, flags, desc, field) double field;
#define BJT_MI(kw, id, flags, desc, field) int field;
#define BJT_MR(...)
#define BJT_MX(...)
#include "bjt.def"
#undef BJT_MP
#undef BJT_MI
  // Values the device computes for queries.
  double invearlyvoltf, invearlyvoltr, invrollofff, invrolloffr, collectorconduct, emitterconduct;
  double transtimevbcfact, excessphasefactor;
  double xfc;  // ln(1 - fc)
#define BJT_MP(kw, id, flags, desc, field) bool field##Given;
#define BJT_MI(kw, id, flags, desc, field) bool field##Given;
#include "bjt.def"
#undef BJT_IP
#undef BJT_MP
#undef BJT_MI
#undef BJT_MR
#undef BJT_MX
};

// State slots from GENstate.
enum : int {
  BJTvbe, BJTvbc, BJTvbcx, BJTvrci, BJTcc, BJTcb, BJTgpi, BJTgmu, BJTgm, BJTgo, BJTqbe, BJTcqbe, BJTqbc, BJTcqbc,
  BJTqsub, BJTcqsub, BJTqbx, BJTcqbx, BJTgx, BJTcexbc, BJTgeqcb, BJTgcsub, BJTgeqbx, BJTvsub, BJTcdsub, BJTgdsub,
  BJTirci, BJTirci_vrci, BJTirci_vbci, BJTirci_vbcx, BJTqbcx, BJTcqbcx, BJTgbcx, BJTnumStates
};

// Taylor coefficients of one three-variable branch, in the order p, q, r, pp, qq, rr, pq, qr,
// pr, ppp, qqq, rrr, ppr, ppq, qqr, pqq, prr, qrr, pqr.
struct BJTseries {
  double c[19];
};

struct BJTinstance {
  GENinstance gen;  // collector node in gen.GENnode[0]
  int basenode, emitnode, substnode;
  int collcxnode, colprimenode, baseprimenode, emitprimenode, substconnode;
  double area, areab, areac, m, icvbe, icvce, temp, dtemp;
  // Values at the instance temperature, area factors applied.
  double t_is, t_ibe, t_ibc, t_bf, t_br, t_ise, t_isc, t_cje, t_vje, t_cjc, t_vjc, t_cjs, t_vjs, t_fcvje, t_f1be,
      t_fcvjc, t_f1bc, t_f2be, t_f3be, t_f2bc, t_f3bc, t_vcrit, t_vcritsub, t_iss, t_gc, t_ge, t_rb, t_irb, t_rbm,
      t_invvaf, t_invvar, t_invikf, t_invikr, t_nf, t_nr, t_ne, t_nc, t_itf, t_tf, t_tr, t_mje, t_mjc, t_mjs, t_ns,
      t_rco, t_vo, t_gamma;
  // Matrix elements, in the order set-up obtains them (m_sc_sc is a copy of a diagonal).
  double *m_c_cx, *m_b_bp, *m_e_ep, *m_cx_c, *m_cp_bp, *m_cp_ep, *m_bp_b, *m_bp_cp, *m_bp_ep, *m_ep_e, *m_ep_cp,
      *m_ep_bp, *m_c_c, *m_b_b, *m_e_e, *m_cp_cp, *m_bp_bp, *m_ep_ep, *m_s_s, *m_sc_sc, *m_sc_s, *m_s_sc, *m_b_cp,
      *m_cp_b, *m_cx_cx, *m_cx_bp, *m_bp_cx, *m_cp_cx, *m_cx_cp;
  bool off, tempGiven, dtempGiven, areaGiven, areabGiven, areacGiven, mGiven, icvbeGiven, icvceGiven, senpert;
  int sens_area;
  // Sensitivity block: small-signal columns (kept for the AC pass), then the area
  // derivatives of the B-E, B-C, substrate and external B-C charges.
  double sens[55];
  double senVbx;  // external base-collector voltage of the last evaluation
  // Capacitances of the last charge evaluation.
  double cpi, cmu, csub, cbx, capbcx;
  DEVnoiseHistory noise;  // rc, rb, re, ic, ib, flicker, total
  // Distortion coefficients: collector, base and base-resistance currents, base-emitter
  // charge; first, second and third coefficients of the three depletion charges.
  BJTseries dIc, dIb, dIbb, dQbe;
  double dQbc[3], dQbx[3], dQsc[3];
};

inline int BJTcolnode(const BJTinstance* h) { return h->gen.GENnode[0]; }
inline BJTmodel* BJTmodelOf(BJTinstance* h) { return reinterpret_cast<BJTmodel*>(h->gen.GENmodPtr); }

// Elements of one instance (row and column of each), for set-up and binding.
int BJTelements(BJTinstance* h, DEVelem* out);
// Points m_sc_sc and substconnode at the diagonal of the node the substrate junction joins.
void BJTsubstrateLink(BJTmodel* m, BJTinstance* h);

int BJTparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int BJTmParam(int id, IFvalue* value, GENmodel* model);
int BJTask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int BJTmAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int BJTsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int BJTunsetup(GENmodel* models, CKTcircuit* ckt);
int BJTsetic(GENmodel* models, CKTcircuit* ckt);
int BJTtemperature(GENmodel* models, CKTcircuit* ckt);
int BJTload(GENmodel* models, CKTcircuit* ckt);
int BJTconvTest(GENmodel* models, CKTcircuit* ckt);
int BJTtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int BJTacLoad(GENmodel* models, CKTcircuit* ckt);
int BJTpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int BJTsoaCheck(CKTcircuit* ckt, GENmodel* models);
int BJTdisto(int mode, GENmodel* models, CKTcircuit* ckt);
int BJTnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise);
int BJTsenSetup(SENstruct* info, GENmodel* models);
int BJTsenLoad(GENmodel* models, CKTcircuit* ckt);
int BJTsenUpdate(GENmodel* models, CKTcircuit* ckt);
int BJTsenAcLoad(GENmodel* models, CKTcircuit* ckt);
void BJTsenPrint(GENmodel* models, CKTcircuit* ckt);
int BJTbindCSC(GENmodel* models, CKTcircuit* ckt);
int BJTbindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int BJTbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
