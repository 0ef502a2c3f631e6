/*
 * Declares the resistor's model and instance records, its parameter ids and its operations. Each
 * record begins with the generic GENmodel or GENinstance, which lets the other files cast between
 * the generic list pointers and these types. Each "Given" flag marks a value set from a card.
 * RESsetup fills defaults for values not given, and RESupdate derives the resistance and both
 * conductances from what is given. The positive node is read from gen.GENnode[0] through RESpos;
 * the negative node is kept in negNode.
 */
#pragma once
// Resistor records and operations (shared by the files of this folder).
#include "devcommon.h"
#include "devnoise.h"

struct RESmodel {
  GENmodel gen;
  double tnom, tc1, tc2, tce, sheetRes, defWidth, defLength, narrow, shorten, kf, af, res, bvMax, lf, wf, ef;
  bool tnomGiven, tc1Given, tc2Given, tceGiven, sheetResGiven, defWidthGiven, defLengthGiven, narrowGiven,
      shortGiven, kfGiven, afGiven, resGiven, bvMaxGiven, lfGiven, wfGiven, efGiven;
};

struct RESinstance {
  GENinstance gen;  // terminal R+ in gen.GENnode[0]
  int negNode;      // terminal R-
  int noisy;
  // conduct is the DC conductance m/(r*factor*scale) and acConduct its AC counterpart, both set by
  // RESupdate; current is the DC current RESload computes from the previous solution.
  double temp, dtemp, conduct, resist, current, acResist, acConduct, width, length, scale, m, tc1, tc2, tce, bvMax;
  // Divisor of the flicker-noise density, set in RESsetup: 1.0 unless width or length was given.
  double noiseArea;
  // Matrix element addresses, filled in during setup from the entries listed by RESelements and
  // written by the loads.
  double *posPos, *negNeg, *posNeg, *negPos;
  // Sensitivity parameter number; 0 means the instance takes no part in sensitivity.
  int senParmNo;
  bool resGiven, widthGiven, lengthGiven, scaleGiven, tempGiven, dtempGiven, mGiven, tc1Given, tc2Given, tceGiven,
      acGiven, noisyGiven, bvMaxGiven, sensGiven;
  DEVnoiseHistoryOf<3> noise;  // thermal, flicker, total
};

inline int RESpos(const RESinstance* h) { return h->gen.GENnode[0]; }

// Instance ids lie in 1..19 and model ids in 101..116. RESask also answers ids 201..206, which are
// not listed here.
enum : int {
  RES_RESIST = 1, RES_WIDTH = 2, RES_LENGTH = 3, RES_RESIST_SENS = 5, RES_CURRENT = 6, RES_POWER = 7, RES_TEMP = 8,
  RES_ACRESIST = 10, RES_M = 12, RES_SCALE = 13, RES_DTEMP = 14, RES_NOISY = 15, RES_TC1 = 16, RES_TC2 = 17,
  RES_BV_MAX = 18, RES_TCE = 19,
  RES_MOD_TC1 = 101, RES_MOD_TC2 = 102, RES_MOD_RSH = 103, RES_MOD_DEFWIDTH = 104, RES_MOD_DEFLENGTH = 105,
  RES_MOD_NARROW = 106, RES_MOD_R = 107, RES_MOD_TNOM = 108, RES_MOD_SHORT = 109, RES_MOD_KF = 110,
  RES_MOD_AF = 111, RES_MOD_BV_MAX = 112, RES_MOD_LF = 113, RES_MOD_WF = 114, RES_MOD_EF = 115, RES_MOD_TCE = 116,
};

int RESparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int RESmParam(int id, IFvalue* value, GENmodel* model);
int RESask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int RESmodAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int RESsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int REStemp(GENmodel* models, CKTcircuit* ckt);
void RESupdate(RESmodel* model, RESinstance* inst, bool withMessages);
int RESload(GENmodel* models, CKTcircuit* ckt);
int RESacload(GENmodel* models, CKTcircuit* ckt);
int RESpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int RESsoaCheck(CKTcircuit* ckt, GENmodel* models);
struct Ndata;
int RESnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise);
void RESsPrint(GENmodel* models, CKTcircuit* ckt);
struct SENstruct;
int RESsenSetup(SENstruct* info, GENmodel* models);
int RESsenLoad(GENmodel* models, CKTcircuit* ckt);
int RESsenAcLoad(GENmodel* models, CKTcircuit* ckt);
int RESelements(RESinstance* h, DEVelem* out);
