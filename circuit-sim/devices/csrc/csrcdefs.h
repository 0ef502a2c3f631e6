#pragma once
// Records of the four linear controlled sources.
#include "devcommon.h"

struct CSRCmodel {
  GENmodel gen;
};

struct VCCSinstance {
  GENinstance gen;  // V+ in gen.GENnode[0]
  int negNode, contPosNode, contNegNode;
  double coeff, m;
  double *posContPos, *posContNeg, *negContPos, *negContNeg;
  bool coeffGiven, mGiven;
  int senParmNo;
};

struct VCVSinstance {
  GENinstance gen;
  int negNode, contPosNode, contNegNode;
  int branch;
  double coeff;
  double *posBr, *negBr, *brPos, *brNeg, *brContPos, *brContNeg;
  bool coeffGiven;
  int senParmNo;
};

struct CCCSinstance {
  GENinstance gen;  // F+ in gen.GENnode[0]
  int negNode;
  int contBranch;
  IFuid contName;
  double coeff, m;
  double *posContBr, *negContBr;
  bool coeffGiven, mGiven;
  int senParmNo;
};

struct CCVSinstance {
  GENinstance gen;  // H+ in gen.GENnode[0]
  int negNode;
  IFuid contName;
  int branch, contBranch;
  double coeff;
  double *posBr, *negBr, *brPos, *brNeg, *brContBr;
  bool coeffGiven;
  int senParmNo;
};

// Fills the common parts of a controlled-source record.
SPICEdev CSRCrecord(const char* name, const char* description, int* terms, const char* const* termNames,
                    int* parmCount, IFparm* parms, int* instSize);
// The sensitivity outputs (read from the circuit's sensitivity record); E_BADPARM for other ids.
int CSRCsenOutput(CKTcircuit* ckt, int id, int p, IFvalue* value, IFvalue* select);
extern int CSRCmodelSize;

// Listings (the sensitivity-print slot).
void VCCSsPrint(GENmodel* models, CKTcircuit* ckt);
void VCVSsPrint(GENmodel* models, CKTcircuit* ckt);
void CCCSsPrint(GENmodel* models, CKTcircuit* ckt);
void CCVSsPrint(GENmodel* models, CKTcircuit* ckt);
