// Operating point, bindings and statistics shared by the frequency-domain analyses, and
// the value access of swept and excited sources.

#include <cmath>
#include <cstring>

#include "acshared.h"
#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"

// Keeps only the uic bit, sets DC-operating-point plus small-signal-init mode, and runs one real
// load, so the devices evaluate at the current solution.
int ACsmallSignalLoad(CKTcircuit* ckt) {
  ckt->CKTmodeWord = (ckt->CKTmodeWord & MODEUIC) | MODEDCOP | MODEINITSMSIG;
  return CKTloadReal(ckt);
}

// With the noopac flag set on the circuit, the Newton solve is skipped. Otherwise the operating
// point runs with junction initialisation first and float mode afterwards. On failure it prints
// FAILTEXT and the last-node table, and the error is returned without the small-signal load.
int ACoperatingPoint(CKTcircuit* ckt, const char* failText) {
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  if (ckt->CKTlinearFlags & CKTL_NOOPAC) {
    ENGprintf(stdout, "\n Linear circuit, option noopac given: no OP analysis\n");
  } else {
    int err = CKToperatingPoint(ckt, uic | MODEDCOP | MODEINITJCT, uic | MODEDCOP | MODEINITFLOAT,
                                ckt->CKTopIterLimit);
    if (err) {
      ENGprintf(stdout, "%s", failText);
      CKTreportNonConvergence(ckt);
      return err;
    }
  }
  return ACsmallSignalLoad(ckt);
}

// Without the keepopinfo flag it returns OK at once. Otherwise it writes the present real solution
// as one point at scale 0.0 into a plot with no scale name, and closes that plot immediately.
int ACkeepOpInfo(CKTcircuit* ckt, const char* plotName) {
  if (!(ckt->CKTmodelFlags & CKTM_KEEPOPINFO)) return OK;
  IFfrontEnd* fe = ENGfrontEnd();
  int count = 0;
  IFuid* names = nullptr;
  int err = CKTnames(ckt, &count, &names);
  if (err) return err;
  void* plot = nullptr;
  err = fe->OUTpOpen(ckt, ckt->CKTactiveJob, const_cast<char*>(plotName), nullptr, IF_REAL, count, names, IF_REAL,
                     &plot);
  tfree(names);
  if (err) return err;
  CKTdumpReal(ckt, 0.0, plot);
  fe->OUTpClose(plot);
  return OK;
}

void ACbindComplex(CKTcircuit* ckt) {
  SMPmatrix* m = ckt->CKTsolver;
  // The call is a no-op without a solver, for a non-KLU solver, or when bit 0 of the complex flag
  // is already set. Repeated calls therefore rebind only once.
  if (!m || !SMPisKLU(m) || (m->SMPkluMatrix->KLUmatrixIsComplex & 1)) return;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    // Only kinds that have models in this circuit and provide a complex binding hook are rebound.
    if (d && d->DEVbindCSCComplex && ckt->CKTmodelHeads[kind]) d->DEVbindCSCComplex(ckt->CKTmodelHeads[kind], ckt);
  }
  SMPsetKLUcomplex(m, true);
}

void ACbindReal(CKTcircuit* ckt) {
  SMPmatrix* m = ckt->CKTsolver;
  // This is the mirror of ACbindComplex: it acts only when the matrix is currently marked complex.
  if (!m || !SMPisKLU(m) || !(m->SMPkluMatrix->KLUmatrixIsComplex & 1)) return;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (d && d->DEVbindCSCComplexToReal && ckt->CKTmodelHeads[kind])
      d->DEVbindCSCComplexToReal(ckt->CKTmodelHeads[kind], ckt);
  }
  SMPsetKLUcomplex(m, false);
}

// Takes a snapshot of the clock and of the cumulative decomposition, solve, load and sync times.
// ACaddStats adds the differences to the AC totals; for example, decomp 2.0 s here and 2.5 s later
// adds 0.5 s.
ACstats ACsampleStats(CKTcircuit* ckt) {
  CKTstatistics* s = ckt->CKTstat;
  return {ENGseconds(), s->STATdecompTime, s->STATsolveTime, s->STATloadTime, s->STATsyncTime};
}

void ACaddStats(CKTcircuit* ckt, const ACstats& t0) {
  CKTstatistics* s = ckt->CKTstat;
  s->STATacTime += ENGseconds() - t0.start;
  s->STATacDecompTime += s->STATdecompTime - t0.decomp;
  s->STATacSolveTime += s->STATsolveTime - t0.solve;
  s->STATacLoadTime += s->STATloadTime - t0.load;
  s->STATacSyncTime += s->STATsyncTime - t0.sync;
}

int ACsweepStep(int type, double start, double stop, int* points, double* step) {
  // The point count is clamped to at least 1, and the clamped value is written back through
  // POINTS.
  if (*points < 1) *points = 1;
  switch (type) {
    case SWEEP_DEC:
      if (start <= 0) {
        ENGprintf(stderr, "ERROR: AC startfreq <= 0\n");
        return E_PARMVAL;
      }
      // The span covers at least one decade, so log10(stop/start) is at least 1 and n is at least
      // 1. For example, start 1 and stop 1000 with 10 points gives n = 30 and step = 1000^(1/30) ≈
      // 1.259.
      if (start <= stop / 10) {
        double n = std::floor(*points * std::fabs(std::log10(stop / start)));
        *step = std::exp(std::log(stop / start) / n);
      } else {
        *step = start == stop ? 1.0 : std::exp(std::log(10.0) / *points);
      }
      return OK;
    // The octave factor depends only on the point count; for example, 4 points gives 2^(1/4) ≈
    // 1.189. Stop is not used.
    case SWEEP_OCT:
      if (start <= 0) {
        ENGprintf(stderr, "ERROR: AC startfreq <= 0\n");
        return E_PARMVAL;
      }
      *step = std::exp(std::log(2.0) / *points);
      return OK;
    // For example, 1 kHz to 1 MHz with 1000 points gives (1e6 - 1e3)/999 = 1000 Hz. Fewer than 3
    // points gives 0, which makes ACan stop after the first point.
    case SWEEP_LIN: *step = *points >= 3 ? (stop - start) / (*points - 1) : 0.0; return OK;
    default: return E_BADPARM;
  }
}

double ACsweepTolerance(CKTcircuit* ckt, int type, double step, double stop) {
  // Linear sweeps scale the relative tolerance by the step alone, log sweeps by step times stop
  // frequency.
  return type == SWEEP_LIN ? step * ckt->CKTrelativeTol : step * stop * ckt->CKTrelativeTol;
}

// ---- value access of sources and resistors ---------------------------------------------------

int ANALvalueParm(int kind) {
  // An out-of-range kind, an unregistered kind, or a kind without a parameter table gives -1. This
  // check is what makes DEVices[kind] valid in the callers once they have an id of 0 or more.
  if (kind < 0 || kind >= DEVkindCount || !DEVices[kind]) return -1;
  IFdevice& pub = DEVices[kind]->DEVpublic;
  if (!pub.numInstanceParms || !pub.instanceParms) return -1;
  int n = *pub.numInstanceParms;
  // The first parameter flagged principal with real type wins. Only if there is none is a real
  // parameter keyword "dc" searched in a second pass.
  for (int i = 0; i < n; i++) {
    const IFparm& p = pub.instanceParms[i];
    if ((p.dataType & IF_PRINCIPAL) && (p.dataType & IF_VARTYPES) == IF_REAL) return p.id;
  }
  for (int i = 0; i < n; i++) {
    const IFparm& p = pub.instanceParms[i];
    if (strcmp(p.keyword, "dc") == 0 && (p.dataType & IF_VARTYPES) == IF_REAL) return p.id;
  }
  return -1;
}

// The instance's model kind selects the value parameter. *value is written only when DEVask
// succeeds. A missing parameter or ask hook gives E_BADPARM.
int ANALgetValue(CKTcircuit* ckt, GENinstance* inst, double* value) {
  int kind = ANALkindOf(inst);
  int id = ANALvalueParm(kind);
  if (id < 0 || !DEVices[kind]->DEVask) return E_BADPARM;
  IFvalue v;
  v.rValue = 0;
  int err = DEVices[kind]->DEVask(ckt, inst, id, &v, nullptr);
  if (!err) *value = v.rValue;
  return err;
}

// The circuit argument is not used; the value goes through the kind's DEVparam hook under the same
// parameter id that ANALgetValue reads.
int ANALsetValue(CKTcircuit*, GENinstance* inst, double value) {
  int kind = ANALkindOf(inst);
  int id = ANALvalueParm(kind);
  if (id < 0 || !DEVices[kind]->DEVparam) return E_BADPARM;
  IFvalue v;
  v.rValue = value;
  return DEVices[kind]->DEVparam(id, &v, inst, nullptr);
}

// ---- front-end services and safe-operating-area checks ------------------------------------------

ANALfrontHooks ANALhook = {};

void ANALsoaReset(CKTcircuit*) {
  // Every registered kind is called with a null circuit and model, including kinds with no models
  // in this circuit.
  for (int kind = 0; kind < DEVkindCount; kind++)
    if (DEVices[kind] && DEVices[kind]->DEVsoaCheck) DEVices[kind]->DEVsoaCheck(nullptr, nullptr);
}

int ANALsoaCheck(CKTcircuit* ckt) {
  // Outside transient and DC modes this returns OK without calling any kind; otherwise it stops at
  // the first kind that reports an error.
  if (!(ckt->CKTmodeWord & (MODETRAN | MODEDC))) return OK;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (d && d->DEVsoaCheck && ckt->CKTmodelHeads[kind]) {
      int err = d->DEVsoaCheck(ckt, ckt->CKTmodelHeads[kind]);
      if (err) return err;
    }
  }
  return OK;
}
