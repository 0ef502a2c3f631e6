/*
 * Holds the capacitor's model and instance records, its parameter ids and the operations the
 * device table calls. CAPsetup fills defaults, element handles and state slots. CAPtemp then
 * derives the working capacitance `capac`, which the load, truncation, sensitivity and check
 * routines read. Each model field pairs with a Given flag, and set-up or temperature substitutes a
 * default wherever that flag is false. Instance parameter ids run from 1 and model ids from 101,
 * so the two sets never share a value.
 */
#pragma once
// Capacitor records and operations.
#include "devcommon.h"

struct CAPmodel {
  GENmodel gen;
  // Set-up replaces any of these whose Given flag is false, so after CAPsetup every one holds a
  // usable value.
  double tnom, tc1, tc2, cap, cj, cjsw, defWidth, defLength, narrow, shorten, del, di, thick, bvMax;
  bool tnomGiven, tc1Given, tc2Given, capGiven, cjGiven, cjswGiven, defWidthGiven, defLengthGiven, narrowGiven,
      shortGiven, delGiven, diGiven, thickGiven, bvMaxGiven;
};

// State slots from GENstate: charge, current.
struct CAPinstance {
  // The reinterpret_cast from GENinstance* used throughout the device code relies on this member
  // being first.
  GENinstance gen;  // C+ in gen.GENnode[0]
  int negNode;      // C-
  // `capac` is written only by CAPtemp and is the value every load stamps; `capGivenValue` is the
  // instance's own value, used only when `capGiven` is true.
  double temp, dtemp, capac, capGivenValue, initCond, width, length, scale, m, tc1, tc2, bvMax;
  // Element handles for (C+,C+), (C-,C-), (C+,C-) and (C-,C+), obtained in CAPsetup in the order
  // CAPelements lists them.
  double *posPos, *negNeg, *posNeg, *negPos;
  bool capGiven, icGiven, widthGiven, lengthGiven, tempGiven, dtempGiven, scaleGiven, mGiven, tc1Given, tc2Given,
      bvMaxGiven, sensGiven;
  // Zero means the capacitance is not a sensitivity parameter; CAPsenAcLoad then skips the
  // instance.
  int senParmNo;
};

inline int CAPpos(const CAPinstance* h) { return h->gen.GENnode[0]; }
// First state index of the instance: the charge is stored here and its current at the next slot.
inline int CAPqcap(const CAPinstance* h) { return h->gen.GENstate; }

enum : int {
  CAP_CAP = 1, CAP_IC = 2, CAP_WIDTH = 3, CAP_LENGTH = 4, CAP_CAP_SENS = 5, CAP_CURRENT = 6, CAP_POWER = 7,
  CAP_TEMP = 8, CAP_DTEMP = 9, CAP_SCALE = 10, CAP_M = 11, CAP_TC1 = 12, CAP_TC2 = 13, CAP_BV_MAX = 14,
  CAP_MOD_CJ = 101, CAP_MOD_CJSW = 102, CAP_MOD_DEFWIDTH = 103, CAP_MOD_C = 104, CAP_MOD_NARROW = 105,
  CAP_MOD_SHORT = 106, CAP_MOD_DEL = 107, CAP_MOD_TC1 = 108, CAP_MOD_TC2 = 109, CAP_MOD_TNOM = 110,
  CAP_MOD_DI = 111, CAP_MOD_THICK = 112, CAP_MOD_CAP = 113, CAP_MOD_DEFLENGTH = 114, CAP_MOD_BV_MAX = 115,
};

int CAPparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int CAPmParam(int id, IFvalue* value, GENmodel* model);
int CAPask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int CAPmAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int CAPsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int CAPtemp(GENmodel* models, CKTcircuit* ckt);
int CAPload(GENmodel* models, CKTcircuit* ckt);
int CAPacLoad(GENmodel* models, CKTcircuit* ckt);
int CAPpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int CAPtrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int CAPgetic(GENmodel* models, CKTcircuit* ckt);
int CAPsoaCheck(CKTcircuit* ckt, GENmodel* models);
void CAPsPrint(GENmodel* models, CKTcircuit* ckt);
int CAPelements(CAPinstance* h, DEVelem* out);
struct SENstruct;
int CAPsenSetup(SENstruct* info, GENmodel* models);
int CAPsenLoad(GENmodel* models, CKTcircuit* ckt);
int CAPsenAcLoad(GENmodel* models, CKTcircuit* ckt);
int CAPsenUpdate(GENmodel* models, CKTcircuit* ckt);
