/*
 * Declares the records of the inductor and mutual inductor kinds. Each record starts with the
 * generic GENmodel or GENinstance, so device code reinterprets generic pointers as these records.
 * An inductor instance holds its branch row, pointers to five matrix entries and two consecutive
 * state slots. A mutual instance refers to two inductors and holds the two cross entries between
 * their branches. INDsystem chains inductors and couplings into groups, and the enum gives the ids
 * that the parameter and ask switches dispatch on.
 */
#pragma once
// Inductor and mutual inductor records and operations.
#include "devcommon.h"

struct INDsystem;

// gen must stay the first member for the reinterpret_cast from GENmodel to be valid; the same
// holds for every record here.
struct INDmodel {
  GENmodel gen;
  double ind, tnom, tc1, tc2, csect, dia, length, nt, mu, specInd;  // specInd: inductance per squared turn
  bool indGiven, tnomGiven, tc1Given, tc2Given, csectGiven, diaGiven, lengthGiven, ntGiven, muGiven;
};

// State slots from GENstate: flux, voltage.
struct INDinstance {
  GENinstance gen;  // L+ in gen.GENnode[0]
  int negNode;      // L-
  int branch;
  double inductance, indGivenValue, m, tc1, tc2, temp, dtemp, scale, nt, initCond;
  // Pointers into the matrix for the entries between the two nodes and the branch row. The load
  // functions add into them directly.
  double *posBr, *negBr, *brNeg, *brPos, *brBr;
  bool indGiven, icGiven, mGiven, tc1Given, tc2Given, tempGiven, dtempGiven, scaleGiven, ntGiven, sensGiven;
  int senParmNo;
  INDsystem* system;
  INDinstance* systemNext;
  int systemIndex;
};

struct MUTmodel {
  GENmodel gen;
};

struct MUTinstance {
  GENinstance gen;
  double coupling, factor;  // k and the mutual inductance M
  IFuid indName1, indName2;
  INDinstance *ind1, *ind2;
  double *br1br2, *br2br1;
  bool couplingGiven, sensGiven;
  int senParmNo;
  MUTinstance* systemNext;
};

// A set of inductors joined by couplings, built and checked by the temperature pass.
struct INDsystem {
  int size;
  INDinstance* first;
  MUTinstance* couplings;
  INDsystem* next;
};

// The voltage slot is the one right after INDflux.
inline int INDpos(const INDinstance* h) { return h->gen.GENnode[0]; }
inline int INDflux(const INDinstance* h) { return h->gen.GENstate; }

// Instance ids are below 100, model ids run from 100 to 109 and mutual ids from 401 to 404. The
// ask functions also accept 201 to 206 and 601 to 606 for sensitivity.
enum : int {
  IND_IND = 1, IND_IC = 2, IND_FLUX = 3, IND_VOLT = 4, IND_IND_SENS = 5, IND_CURRENT = 6, IND_POWER = 7,
  IND_M = 8, IND_TEMP = 9, IND_DTEMP = 10, IND_SCALE = 11, IND_NT = 12, IND_TC1 = 13, IND_TC2 = 14,
  IND_MOD_IND = 100, IND_MOD_TC1 = 101, IND_MOD_TC2 = 102, IND_MOD_TNOM = 103, IND_MOD_CSECT = 104,
  IND_MOD_DIA = 105, IND_MOD_LENGTH = 106, IND_MOD_NT = 107, IND_MOD_MU = 108, IND_MOD_L = 109,
  MUT_COEFF = 401, MUT_IND1 = 402, MUT_IND2 = 403, MUT_COEFF_SENS = 404,
};

int INDsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int INDunsetup(GENmodel* models, CKTcircuit* ckt);
int INDtemp(GENmodel* models, CKTcircuit* ckt);
int INDload(GENmodel* models, CKTcircuit* ckt);
int INDacLoad(GENmodel* models, CKTcircuit* ckt);
int INDpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int INDtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
void INDsPrint(GENmodel* models, CKTcircuit* ckt);
int INDelements(INDinstance* h, DEVelem* out);

int MUTsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int MUTtemp(GENmodel* models, CKTcircuit* ckt);
int MUTacLoad(GENmodel* models, CKTcircuit* ckt);
int MUTpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
void MUTsPrint(GENmodel* models, CKTcircuit* ckt);
int MUTelements(MUTinstance* h, DEVelem* out);

struct SENstruct;
int INDsenSetup(SENstruct* info, GENmodel* models);
int INDsenLoad(GENmodel* models, CKTcircuit* ckt);
int INDsenAcLoad(GENmodel* models, CKTcircuit* ckt);
int INDsenUpdate(GENmodel* models, CKTcircuit* ckt);
int MUTsenSetup(SENstruct* info, GENmodel* models);
