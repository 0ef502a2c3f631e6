/*
 * Declares the voltage source's model and instance records, its parameter ids and its device
 * operations. Each operation receives a GENinstance and casts it to VSRCinstance, which relies on
 * gen being the first member. The matrix entry pointers are obtained in set-up, moved to solver
 * storage by the bind operations, and written through by the loads. The port fields are derived in
 * VSRCtemp from the port number, z0, power and frequency.
 */
#pragma once
// Independent voltage source records and operations.
#include "srcwave.h"

struct VSRCmodel {
  GENmodel gen;
};

struct VSRCinstance {
  GENinstance gen;  // V+ in gen.GENnode[0]
  int negNode;      // V-
  // Created in set-up only for a port, and reset to 0 by unsetup so the next set-up creates it
  // again.
  int resNode;      // internal node of a port (0 when none)
  double *posPos, *resRes, *posRes, *resPos;  // port resistance
  int branch;
  SRCwave wave;
  double dcValue, acPhase, acMag, acReal, acImag;
  double distoF1mag, distoF2mag, distoF1phase, distoF2phase;
  // brBr is only obtained by the pole-zero set-up and stays null otherwise.
  double *posBr, *negBr, *brNeg, *brPos, *brBr;  // (p,br), (V-,br), (br,V-), (br,p), (br,br)
  bool dcGiven, acGiven, acMagGiven, acPhaseGiven, distoGiven, distoF1Given, distoF2Given, portNumGiven, z0Given,
      pwrGiven, freqGiven, phaseGiven, isPort;
  // portVA = sqrt(4*pwr*z0) is the port sinusoid amplitude; portOmega = 2*pi*freq.
  double portVA, portOmega;
  int portNum;
  // portG = 1/z0 and portScale = 0.5/sqrt(z0), both set in VSRCtemp.
  double z0, portG, pwr, freq, phase, portScale;
};

inline int VSRCpos(const VSRCinstance* h) { return h->gen.GENnode[0]; }
// A port drives from its internal node, so its series conductance portG sits between V+ and
// resNode.
inline int VSRCdrive(const VSRCinstance* h) { return h->isPort ? h->resNode : h->gen.GENnode[0]; }

// Ids shared by VSRCparam and VSRCask.
enum : int {
  VSRC_DC = 1, VSRC_AC = 2, VSRC_AC_MAG = 3, VSRC_AC_PHASE = 4, VSRC_PULSE = 5, VSRC_SINE = 6, VSRC_EXP = 7,
  VSRC_PWL = 8, VSRC_SFFM = 9, VSRC_FCN_TYPE = 11, VSRC_FCN_ORDER = 12, VSRC_FCN_COEFFS = 13, VSRC_AC_REAL = 14,
  VSRC_AC_IMAG = 15, VSRC_POS_NODE = 16, VSRC_NEG_NODE = 17, VSRC_CURRENT = 18, VSRC_POWER = 19, VSRC_D_F1 = 20,
  VSRC_D_F2 = 21, VSRC_AM = 22, VSRC_R = 23, VSRC_TD = 24, VSRC_PORTNUM = 25, VSRC_PORTZ0 = 26,
  VSRC_PORTFREQ = 27, VSRC_PORTPWR = 28, VSRC_PORTPHASE = 29, VSRC_TRNOISE = 30, VSRC_TRRANDOM = 31,
};

int VSRCparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int VSRCask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int VSRCsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int VSRCpzSetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int VSRCunsetup(GENmodel* models, CKTcircuit* ckt);
int VSRCtemp(GENmodel* models, CKTcircuit* ckt);
int VSRCfindBranch(CKTcircuit* ckt, GENmodel* models, IFuid name);
int VSRCload(GENmodel* models, CKTcircuit* ckt);
int VSRCacLoad(GENmodel* models, CKTcircuit* ckt);
int VSRCpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int VSRCaccept(CKTcircuit* ckt, GENmodel* models);
int VSRCdelete(GENinstance* inst);
int VSRCbindCSC(GENmodel* models, CKTcircuit* ckt);
int VSRCbindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int VSRCbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
// Value the source drives at the present time point (no source factor).
double VSRCvalue(VSRCinstance* h, CKTcircuit* ckt);
