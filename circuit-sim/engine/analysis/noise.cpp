// The noise analysis: at each frequency the gain from the input source to the output, the
// adjoint solve for the transfer from every node to the output, and every device kind's
// noise sources; afterwards the noise integrated over the whole range.

#include <cmath>
#include <cstring>
#include <strings.h>

#include "acshared.h"
#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"
#include "rng.h"

namespace {

// Keeps the noise data from a paused run to its resume. It is freed when the analysis ends or a
// new run starts.
Ndata* noiseData = nullptr;  // kept across a pause

// The input has an AC value if any real, askable instance parameter with keyword "acmag" or "ac"
// reads back from DEVask as OK and nonzero.
bool hasAcValue(CKTcircuit* ckt, GENinstance* inst) {
  int kind = ANALkindOf(inst);
  SPICEdev* d = DEVices[kind];
  if (!d->DEVask || !d->DEVpublic.numInstanceParms) return false;
  for (int i = 0; i < *d->DEVpublic.numInstanceParms; i++) {
    const IFparm& p = d->DEVpublic.instanceParms[i];
    if ((strcmp(p.keyword, "acmag") == 0 || strcmp(p.keyword, "ac") == 0) && (p.dataType & IF_VARTYPES) == IF_REAL &&
        (p.dataType & IF_ASK)) {
      IFvalue v;
      v.rValue = 0;
      if (d->DEVask(ckt, inst, p.id, &v, nullptr) == OK && v.rValue != 0) return true;
    }
  }
  return false;
}

// Frees the three buffers and then the struct; a null pointer does nothing.
void freeData(Ndata* data) {
  if (!data) return;
  tfree(data->namelist);
  tfree(data->outpVector);
  tfree(data->squaredFlags);
  tfree(data);
}

// Marks names that begin with "inoise" or "onoise", in any case, so that N_CALC replaces those
// entries by their square root. With squared output requested, nothing is marked.
void flagRoots(Ndata* data) {
  if (data->squared) return;
  tfree(data->squaredFlags);
  data->squaredFlags = TMALLOC(unsigned char, data->numPlots + 1);
  for (int i = 0; i < data->numPlots; i++)
    data->squaredFlags[i] =
        (strncasecmp(data->namelist[i], "inoise", 6) == 0 || strncasecmp(data->namelist[i], "onoise", 6) == 0) ? 1 : 0;
}

}  // namespace

// Vector type codes that NOISEan sets for the plot it is writing, chosen by squared output and by
// whether the input is a voltage source.
int NOISEinputVectorType = 0;
int NOISEoutputVectorType = 0;

// Grows the name list by one and appends a new uid; numPlots counts the names.
void NOISEaddName(CKTcircuit* ckt, Ndata* data, const char* name) {
  data->namelist = TREALLOC(IFuid, data->namelist, data->numPlots + 1);
  IFuid uid = nullptr;
  ENGfrontEnd()->IFmakeUid(ckt, &uid, nullptr, const_cast<char*>(name), UID_OTHER, nullptr);
  data->namelist[data->numPlots++] = uid;
}

// Every device kind handles the operation first: at N_OPEN it may add names, and at N_CALC it may
// add values and accumulate output density into outNdens. The circuit totals then follow the
// device entries. A device error returns at once.
int CKTnoiseEval(CKTcircuit* ckt, int mode, int operation, Ndata* data) {
  NOISEjob* job = reinterpret_cast<NOISEjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  double outNdens = 0.0;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (d && d->DEVnoise && ckt->CKTmodelHeads[kind]) {
      int err = d->DEVnoise(mode, operation, ckt->CKTmodelHeads[kind], ckt, data, &outNdens);
      if (err) return err;
    }
  }
  switch (operation) {
    case N_OPEN:
      if (mode == N_DENS) {
        NOISEaddName(ckt, data, "onoise_spectrum");
        NOISEaddName(ckt, data, "inoise_spectrum");
      } else if (mode == N_CALC_INT) {
        NOISEaddName(ckt, data, "onoise_total");
        NOISEaddName(ckt, data, "inoise_total");
      } else {
        return E_PANIC;
      }
      tfree(data->outpVector);
      // Sized only after every device has added its names.
      data->outpVector = TMALLOC(double, data->numPlots);
      if (!data->squared) flagRoots(data);
      return OK;
    case N_CALC: {
      if (mode == N_DENS) {
        // With summary steps set, densities are written only on summary points. Example: NStpsSm 5
        // writes indices 0, 5, 10 and so on.
        if (job->NStpsSm != 0 && !data->prtSummary) return OK;
        data->outpVector[data->outNumber++] = outNdens;
        // Input-referred density is the output density times the inverse squared gain.
        data->outpVector[data->outNumber++] = outNdens * data->GainSqInv;
      } else {
        data->outpVector[data->outNumber++] = data->outNoiz;
        data->outpVector[data->outNumber++] = data->inNoise;
      }
      if (data->squaredFlags)
        for (int i = 0; i < data->outNumber; i++)
          if (data->squaredFlags[i]) data->outpVector[i] = std::sqrt(data->outpVector[i]);
      IFvalue ref, values;
      ref.rValue = data->freq;
      values.v.numValue = data->outNumber;
      values.v.vec.rVec = data->outpVector;
      // Density points carry the frequency as their scale value; the integrated point has none.
      fe->OUTpData(data->NplotPtr, mode == N_DENS ? &ref : nullptr, &values);
      return OK;
    }
    // Closes the plot and frees the buffers. numPlots is not reset here; NOISEan resets it before
    // the next N_OPEN rebuilds the names.
    case N_CLOSE:
      fe->OUTpClose(data->NplotPtr);
      data->NplotPtr = nullptr;
      tfree(data->namelist);
      tfree(data->outpVector);
      tfree(data->squaredFlags);
      data->namelist = nullptr;
      data->outpVector = nullptr;
      data->squaredFlags = nullptr;
      return OK;
    default: return E_PANIC;
  }
}

// Checks the input source and the sweep, opens the density plot, then steps frequency. At each
// step it solves the gain, the adjoint and the device noise, then writes the integrated totals
// over the range.
int NOISEan(CKTcircuit* ckt, int restart) {
  NOISEjob* job = reinterpret_cast<NOISEjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  if (CKTuseKLU(ckt)) {
    ENGprintf(stderr, "Error: Noise simulation is not (yet) supported with 'option KLU'.\n");
    ENGprintf(stderr, "    Use 'option sparse' instead.\n");
    return E_UNSUPP;
  }
  GENinstance* in = job->input ? CKTfndDev(ckt, job->input) : nullptr;
  if (job->NnumSteps < 1) {
    fe->IFreportf(ERR_WARNING, "Number of steps for noise measurement has to be larger than 0,\n    but currently is %d\n",
                  job->NnumSteps);
    return E_PARMVAL;
  }
  // A single-step linear sweep with different ends is narrowed to the start. Ends within 3 ulps of
  // each other become a single point as well.
  if (job->NstpType == SWEEP_LIN && job->NnumSteps == 1 && job->NstartFreq != job->NstopFreq) {
    job->NstopFreq = job->NstartFreq;
    fe->IFreportf(ERR_WARNING, "Noise measurement at a single frequency %g only!\n", job->NstartFreq);
  } else if (almost_equal_ulps(job->NstartFreq, job->NstopFreq, 3)) {
    job->NnumSteps = 1;
    job->NstopFreq = job->NstartFreq;
    fe->IFreportf(ERR_WARNING, "Noise measurement at a single frequency %g only!\n", job->NstartFreq);
  }
  if (!in) {
    fe->IFreportf(ERR_WARNING, "Noise input source %s not in circuit", job->input ? job->input : "");
    return E_NOTFOUND;
  }
  int kind = ANALkindOf(in);
  bool voltageIn = kind == CKTkindIndex("Vsource");
  if (!voltageIn && kind != CKTkindIndex("Isource")) {
    fe->IFreportf(ERR_WARNING, "Noise input source %s is not of proper type", job->input);
    return E_NOTFOUND;
  }
  if (!hasAcValue(ckt, in)) {
    fe->IFreportf(ERR_WARNING, "Noise input source %s has no AC value", job->input);
    return E_NOACINPUT;
  }

  // A logarithmic sweep from 0 would never advance (a start that was never given is 0).
  if (job->NstpType != SWEEP_LIN && job->NstartFreq <= 0) {
    ENGprintf(stderr, "ERROR: AC startfreq <= 0\n");
    return E_PARMVAL;
  }
  Ndata* data;
  double freq;
  int index = 0;
  // NsavFreq 0, or an explicit restart, starts a fresh run; otherwise the sweep resumes from the
  // saved index.
  if (job->NsavFreq == 0 || restart) {
    switch (job->NstpType) {
      case SWEEP_OCT: job->NfreqDelta = std::exp(std::log(2.0) / job->NnumSteps); break;
      // Example: 10 to 100 with 10 steps gives a delta of 90 / 9 = 10, so the sweep visits 10, 20,
      // ..., 100.
      case SWEEP_LIN: job->NfreqDelta = job->NnumSteps == 1 ? 0 : (job->NstopFreq - job->NstartFreq) / (job->NnumSteps - 1); break;
      case SWEEP_DEC: job->NfreqDelta = std::exp(std::log(10.0) / job->NnumSteps); break;
      default: return E_BADPARM;
    }
    int err = ACoperatingPoint(ckt, "\nNOISE operating point failed -\n");
    if (err) return err;
    err = ACkeepOpInfo(ckt, "NOISE Operating Point");
    if (err) return err;
    freeData(noiseData);
    data = noiseData = TMALLOC(Ndata, 1);
    memset(data, 0, sizeof(Ndata));
    data->freq = job->NstartFreq;
    data->squared = ENGvarSet("sqrnoise");
    // Devices add their names at N_OPEN before the plot is opened with that name list.
    err = CKTnoiseEval(ckt, N_DENS, N_OPEN, data);
    if (err) return err;
    NOISEinputVectorType = data->squared ? (voltageIn ? 7 : 8) : (voltageIn ? 5 : 6);
    NOISEoutputVectorType = data->squared ? 7 : 5;
    IFuid freqUid = nullptr;
    fe->IFmakeUid(ckt, &freqUid, nullptr, const_cast<char*>("frequency"), UID_OTHER, nullptr);
    err = fe->OUTpOpen(ckt, &job->head,
                       const_cast<char*>(data->squared ? "Noise Spectral Density Curves - (V^2 or A^2)/Hz"
                                                       : "Noise Spectral Density Curves"),
                       freqUid, IF_REAL, data->numPlots, data->namelist, IF_REAL, &data->NplotPtr);
    if (err) return err;
    if (job->NstpType != SWEEP_LIN) {
      IFvalue v;
      v.iValue = 1;
      fe->OUTpAttribute(data->NplotPtr, nullptr, OUT_SCALE_LOG, &v);
    }
    freq = job->NstartFreq;
  } else {
    data = noiseData;
    if (!data) return E_PANIC;
    index = static_cast<int>(job->NsavFreq);
    // The frequency is rebuilt from the index. Example: a logarithmic sweep with start 1, ratio
    // 10^(1/10) and index 10 gives 1 * 10 = 10.
    freq = job->NstpType == SWEEP_LIN ? job->NstartFreq + index * job->NfreqDelta
                                      : job->NstartFreq * std::exp(index * std::log(job->NfreqDelta));
    job->NsavFreq = 0;
    // Restores the partial integrated noise totals saved at the pause.
    data->outNoiz = job->NsavOnoise;
    data->inNoise = job->NsavInoise;
    int err = fe->OUTpOpen(nullptr, nullptr, nullptr, nullptr, 0, 666, nullptr, 666, &data->NplotPtr);
    if (err) {
      ENGprintf(stderr, "Couldn't relink rawfile\n");
      return err;
    }
  }
  double tol = ACsweepTolerance(ckt, job->NstpType, job->NfreqDelta, job->NstopFreq);
  // Starting lstFreq at freq makes the first delFreq and delLnFreq zero.
  data->lstFreq = freq;
  int inBranch = voltageIn ? CKTfindBranch(ckt, in->GENname) : 0;
  int inPos = ANALnode(in, 1), inNeg = ANALnode(in, 2);
  int outPos = job->output ? job->output->number : 0;
  int outNeg = job->outputRef ? job->outputRef->number : 0;
  while (freq <= job->NstopFreq + tol) {
    // Pause is checked before each point, saving the index and the running totals.
    if (fe->IFpause()) {
      job->NsavFreq = index;
      job->NsavOnoise = data->outNoiz;
      job->NsavInoise = data->inNoise;
      return E_PAUSE;
    }
    data->freq = freq;
    ckt->CKTmodeWord = uic | MODEAC | MODEACNOISE;
    ckt->CKTangularFreq = 6.283185307179586 * freq;
    // The sources load no excitation in noise mode: the input source is driven here with
    // 1 + j0, every other source stays quiet.
    if (NIacFactor(ckt) == OK) {
      if (voltageIn) {
        ckt->CKTrhs[inBranch] += 1.0;
      } else {
        // A current input gets a unit current out of the positive node and into the negative node.
        ckt->CKTrhs[inPos] -= 1.0;
        ckt->CKTrhs[inNeg] += 1.0;
      }
      ckt->CKTrhs[0] = 0;
      NIacSolve(ckt);
    }
    // Gain from the input to the output, as the difference of the solved node voltages.
    double hr = ckt->CKTrhsOld[outPos] - ckt->CKTrhsOld[outNeg];
    double hi = ckt->CKTirhsOld[outPos] - ckt->CKTirhsOld[outNeg];
    // Floors |H|^2 at 1e-20 so that zero gain still gives a finite inverse: a gain of 0 gives
    // GainSqInv = 1e20.
    data->GainSqInv = 1.0 / std::max(hr * hr + hi * hi, 1e-20);
    data->lnGainInv = std::log(data->GainSqInv);
    data->delFreq = data->freq - data->lstFreq;
    // The frequency is floored at 1e-38 so that the log stays finite at 0 Hz.
    data->lnFreq = std::log(std::max(data->freq, 1e-38));
    data->lnLastFreq = std::log(std::max(data->lstFreq, 1e-38));
    data->delLnFreq = data->lnFreq - data->lnLastFreq;
    data->prtSummary = (job->NStpsSm != 0 && index % job->NStpsSm == 0) ? 1 : 0;
    data->outNumber = 0;
    NInoiseSolve(ckt, outPos, outNeg);
    int err = CKTnoiseEval(ckt, N_DENS, N_CALC, data);
    if (err) return err;
    data->lstFreq = data->freq;
    if (job->NstpType == SWEEP_LIN) {
      freq += job->NfreqDelta;
      // A single-step linear sweep has a delta of 0, so it stops after one point.
      if (job->NnumSteps == 1) break;
    } else {
      freq *= job->NfreqDelta;
    }
    index++;
  }
  CKTnoiseEval(ckt, N_DENS, N_CLOSE, data);
  data->outNumber = 0;
  data->numPlots = 0;
  // Equal ends give no integrated plot, since the range has zero width.
  if (job->NstartFreq == job->NstopFreq) {
    freeData(noiseData);
    noiseData = nullptr;
    return OK;
  }
  // numPlots was reset above, so N_OPEN rebuilds the name list for the totals.
  int err = CKTnoiseEval(ckt, N_CALC_INT, N_OPEN, data);
  NOISEinputVectorType = data->squared ? (voltageIn ? 9 : 10) : (voltageIn ? 3 : 4);
  NOISEoutputVectorType = data->squared ? 9 : 3;
  if (!err)
    err = fe->OUTpOpen(ckt, &job->head,
                       const_cast<char*>(data->squared ? "Integrated Noise - V^2 or A^2" : "Integrated Noise"),
                       nullptr, IF_REAL, data->numPlots, data->namelist, IF_REAL, &data->NplotPtr);
  if (!err) err = CKTnoiseEval(ckt, N_CALC_INT, N_CALC, data);
  if (!err) err = CKTnoiseEval(ckt, N_CALC_INT, N_CLOSE, data);
  // Freed whether or not an error occurred.
  freeData(noiseData);
  noiseData = nullptr;
  return err;
}
