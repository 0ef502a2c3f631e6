#pragma once
// VDMOS records and the operations the files of this folder share.
#include "devcommon.h"
#include "devnoise.h"

struct VDMOSmodel {
  GENmodel gen;
  int type;  // +1 n-channel, -1 p-channel
#define VDMOS_IP(...)
#define VDMOS_MP(kw, id, flags, desc, field) double field;
#define VDMOS_MR(...)
#define VDMOS_MX(...)
#include "vdmos.def"
#undef VDMOS_MP
#define VDMOS_MP(kw, id, flags, desc, field) bool field##Given;
#include "vdmos.def"
#undef VDMOS_IP
#undef VDMOS_MP
#undef VDMOS_MR
#undef VDMOS_MX
  bool typeGiven;
  bool qsMod;    // quasi-saturation on (both rq and vq given)
  double oxideCapFactor;  // oxide capacitance per area
};

// State slots from GENstate.
enum : int {
  VDMOSvgs, VDMOSvds, VDMOSdelTemp, VDMOScapgs, VDMOSqgs, VDMOScqgs, VDMOScapgd, VDMOSqgd, VDMOScqgd, VDMOSvdio,
  VDMOSidio, VDMOSgdio, VDMOSqdio, VDMOScqdio, VDMOScapth, VDMOSqth, VDMOScqth, VDMOSdIdio_dT, VDMOSnumStates
};

struct VDMOSinstance {
  GENinstance gen;  // drain in gen.GENnode[0]
  int gNode, sNode, tempNode, tcaseNode;
  int dNodePrime, sNodePrime, gNodePrime, bNode, tNodeAmb, vcktTbranch;
  bool tjMade, tcMade;  // set-up made the Temp or Tcase node itself
  double m;
  bool off;
  double icVDS, icVGS, temp, dtemp;
  int thermal;
  bool mGiven, tempGiven, dtempGiven, icVDSGiven, icVGSGiven;
  // Values of set-up.
  double drainConductance, sourceConductance, gateConductance, gshunt, gbody;
  // Values of the temperature update.
  double tKP, tVto, tKsub, tPhi, tRd, tRq, tGateConductance, tSourceConductance;
  double tIs, dtIs, tVj, tCj, tM, tDepCap, tF1, tF2, tF3, tVcrit, tBv, tTT, tGb, dtGb;
  // Values of the load.
  int mode;
  double von, vdsat, cd, gm, gds, capd, dIdT, Tj;
  double Pgm, Pgds, PT, Ith;
  double gdT;  // temperature derivative of the drain conductance
  DEVnoiseHistory noise;  // rd, rs, channel, flicker, total
  // Taylor coefficients of the distortion analysis.
  double cdXX, cdYY, cdXY, cdXXX, cdYYY, cdXXY, cdXYY, capgs2, capgs3, capgd2, capgd3;
  // Matrix elements.
  double *DdPtr, *GgPtr, *SsPtr, *DPdpPtr, *SPspPtr, *GPgpPtr, *DdpPtr, *GPdpPtr, *GPspPtr, *SspPtr, *DPspPtr,
      *DPdPtr, *DPgpPtr, *SPgpPtr, *SPsPtr, *SPdpPtr, *GgpPtr, *GPgPtr, *DsPtr, *SdPtr, *BdPtr, *DbPtr, *SbPtr,
      *BsPtr, *BbPtr;
  double *TemptempPtr, *TempdpPtr, *TempspPtr, *TempgpPtr, *GPtempPtr, *DPtempPtr, *SPtempPtr, *TempbPtr, *TempdPtr,
      *BtempPtr, *DtempPtr, *TempsPtr, *StempPtr, *TcasetcasePtr, *TcasetempPtr, *TemptcasePtr, *TptpPtr, *TptcasePtr,
      *TcasetpPtr, *CktTcktTPtr, *CktTtpPtr, *TpcktTPtr;
};

inline int VDMOSdNode(const VDMOSinstance* h) { return h->gen.GENnode[0]; }
inline VDMOSmodel* VDMOSmodelOf(VDMOSinstance* h) { return reinterpret_cast<VDMOSmodel*>(h->gen.GENmodPtr); }
// A thermal instance: its flag set and the model's junction-to-case resistance given.
inline bool VDMOSisThermal(const VDMOSmodel* m, const VDMOSinstance* h) { return h->thermal && m->rthjcGiven; }

int VDMOSelements(VDMOSinstance* h, DEVelem* out);
void VDMOSinstanceTemp(VDMOSmodel* m, VDMOSinstance* h, double temp, CKTcircuit* ckt);

int VDMOSparam(int id, IFvalue* value, GENinstance* inst, IFvalue* select);
int VDMOSmParam(int id, IFvalue* value, GENmodel* model);
int VDMOSask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* select);
int VDMOSmAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value);
int VDMOSsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int VDMOSunsetup(GENmodel* models, CKTcircuit* ckt);
int VDMOStemperature(GENmodel* models, CKTcircuit* ckt);
int VDMOSload(GENmodel* models, CKTcircuit* ckt);
int VDMOSacLoad(GENmodel* models, CKTcircuit* ckt);
int VDMOSpzLoad(GENmodel* models, CKTcircuit* ckt, SPcomplex* s);
int VDMOSconvTest(GENmodel* models, CKTcircuit* ckt);
int VDMOStrunc(GENmodel* models, CKTcircuit* ckt, double* timeStep);
int VDMOSsetic(GENmodel* models, CKTcircuit* ckt);
int VDMOSsoaCheck(CKTcircuit* ckt, GENmodel* models);
int VDMOSnoise(int mode, int operation, GENmodel* models, CKTcircuit* ckt, Ndata* data, double* outNoise);
int VDMOSdisto(int mode, GENmodel* models, CKTcircuit* ckt);
int VDMOSbindCSC(GENmodel* models, CKTcircuit* ckt);
int VDMOSbindCSCComplex(GENmodel* models, CKTcircuit* ckt);
int VDMOSbindCSCComplexToReal(GENmodel* models, CKTcircuit* ckt);
