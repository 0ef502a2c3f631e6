// The small-signal distortion analysis: over a sweep of F1, the second and third
// harmonics, or with an F2/F1 ratio the intermodulation products, each solved from the
// equivalent sources that the devices compute from the lower-order responses.

#include <cmath>
#include <cstring>
#include <vector>

#include "acshared.h"
#include "alloc.h"
#include "analysis.h"
#include "frontend.h"
#include "niter.h"

// Hook to read a source's distortion input. With WHICH 1 or 2 it fills magnitude and phase and
// reports whether the source has that input; sourceExcitation treats the phase as degrees. While
// it is null, no source adds excitation.
bool (*DISTOsourceInput)(CKTcircuit* ckt, GENinstance* inst, int which, double* magnitude, double* phase) = nullptr;

namespace {

// The seven responses in job order: F1, 2F1, 3F1, F2, F1+F2, F1-F2, 2F1-F2.
enum { R_F1, R_2F1, R_3F1, R_F2, R_F1PF2, R_F1MF2, R_2F1MF2, R_COUNT };

// Maps a response index to the job field that holds its real solution vector. The array order must
// match the enum above; presentIm does the same for the imaginary vectors.
double** presentRe(DISTOjob* j, int r) {
  double** v[] = {&j->r1H1stF1, &j->r2H11stF1, &j->r3H11stF1, &j->r1H1stF2, &j->r1H1F1F2, &j->r1H1F1mF2, &j->r1H12F1mF2};
  return v[r];
}
double** presentIm(DISTOjob* j, int r) {
  double** v[] = {&j->i1H1stF1, &j->i2H11stF1, &j->i3H11stF1, &j->i1H1stF2, &j->i1H1F1F2, &j->i1H1F1mF2, &j->i1H12F1mF2};
  return v[r];
}

// One stored point of one response: the frequency and the real and imaginary solutions.
struct Stored {
  double f1;
  std::vector<double> re, im;
};

// Owns the stored points of every response. On destruction it frees all seven job solution buffers
// and clears their pointers, so each return from DISTOan releases them.
class Storage {
 public:
  explicit Storage(DISTOjob* job) : job_(job) {}
  ~Storage() {
    for (int r = 0; r < R_COUNT; r++) {
      tfree(*presentRe(job_, r));
      tfree(*presentIm(job_, r));
      *presentRe(job_, r) = nullptr;
      *presentIm(job_, r) = nullptr;
    }
  }
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  // One list per response, filled in sweep order; only responses used by the run receive entries.
  std::vector<Stored> points[R_COUNT];

 private:
  DISTOjob* job_;
};

// Solves at angular frequency OMEGA with the excitation of MODE and keeps the solution as
// the present response R.
int solveResponse(CKTcircuit* ckt, DISTOjob* job, double omega, int mode, int r, int len) {
  // The AC matrix is loaded first, then CKTdistoEval builds the right-hand side for MODE, then
  // NIdistoIterate solves. The solution is copied out because the next response overwrites
  // CKTrhsOld and CKTirhsOld.
  ckt->CKTangularFreq = omega;
  ckt->CKTmodeWord = (ckt->CKTmodeWord & MODEUIC) | MODEAC;
  int err = CKTloadAc(ckt);
  if (!err) err = CKTdistoEval(ckt, mode);
  if (!err) err = NIdistoIterate(ckt);
  if (err) return err;
  memcpy(*presentRe(job, r), ckt->CKTrhsOld, sizeof(double) * len);
  memcpy(*presentIm(job, r), ckt->CKTirhsOld, sizeof(double) * len);
  return OK;
}

// Builds the first-order excitation from each source's distortion input as half the phasor.
// Example: magnitude 1 at phase 90 gives c near 0 and s = 0.5. A voltage source adds to its branch
// row; a current source adds -c at its negative node and +c at its positive node.
void sourceExcitation(CKTcircuit* ckt, DISTOjob* job, int mode) {
  int vsrc = CKTkindIndex("Vsource"), isrc = CKTkindIndex("Isource");
  const int kinds[] = {vsrc, isrc};
  for (int kind : kinds) {
    if (kind < 0 || kind >= CKTkinds(ckt) || !DISTOsourceInput) continue;
    for (GENmodel* m = ckt->CKTmodelHeads[kind]; m; m = m->GENnextModel)
      for (GENinstance* inst = m->GENinstances; inst; inst = inst->GENnextInstance) {
        double mag = 0, phase = 0;
        // Df2given is cleared only in D_RHSF1 mode. After an F1 solve, it therefore tells whether
        // any source reports an F2 input.
        if (DISTOsourceInput(ckt, inst, 2, &mag, &phase)) job->Df2given = 1;
        int which = mode == D_RHSF1 ? 1 : 2;
        if (!DISTOsourceInput(ckt, inst, which, &mag, &phase)) continue;
        double c = 0.5 * mag * std::cos(phase * M_PI / 180), s = 0.5 * mag * std::sin(phase * M_PI / 180);
        if (kind == vsrc) {
          int br = CKTfindBranch(ckt, inst->GENname);
          ckt->CKTrhs[br] += c;
          ckt->CKTirhs[br] += s;
        } else {
          int pos = ANALnode(inst, 1), neg = ANALnode(inst, 2);
          ckt->CKTrhs[neg] += -c;
          ckt->CKTirhs[neg] += -s;
          ckt->CKTrhs[pos] -= -c;
          ckt->CKTirhs[pos] -= -s;
        }
      }
  }
  // Row 0 is zeroed after all additions, so terms placed on node 0 drop out.
  ckt->CKTrhs[0] = ckt->CKTirhs[0] = 0;
}

}  // namespace

// Dispatches on MODE. Setup only calls each kind's distortion routine. The higher-order modes
// clear rows 1..size and let the devices add their equivalent sources. The two source modes clear
// rows 0..size and load the source excitation. The first device error is returned, and an unknown
// mode gives E_BADPARM.
int CKTdistoEval(CKTcircuit* ckt, int mode) {
  DISTOjob* job = reinterpret_cast<DISTOjob*>(ckt->CKTactiveJob);
  int size = SMPsize(ckt->CKTsolver);
  auto callDevices = [&](int m) {
    for (int kind = 0; kind < CKTkinds(ckt); kind++) {
      SPICEdev* d = DEVices[kind];
      if (d && d->DEVdisto && ckt->CKTmodelHeads[kind]) {
        int err = d->DEVdisto(m, ckt->CKTmodelHeads[kind], ckt);
        if (err) return err;
      }
    }
    return static_cast<int>(OK);
  };
  switch (mode) {
    case D_SETUP: return callDevices(mode);
    case D_TWOF1:
    case D_THRF1:
    case D_F1PF2:
    case D_F1MF2:
    case D_2F1MF2:
      for (int i = 1; i <= size; i++) ckt->CKTrhs[i] = ckt->CKTirhs[i] = 0;
      return callDevices(mode);
    case D_RHSF1:
      job->Df2given = 0;
      [[fallthrough]];
    case D_RHSF2:
      for (int i = 0; i <= size; i++) ckt->CKTrhs[i] = ckt->CKTirhs[i] = 0;
      sourceExcitation(ckt, job, mode);
      return OK;
    default: return E_BADPARM;
  }
}

int DISTOan(CKTcircuit* ckt, int) {
  DISTOjob* job = reinterpret_cast<DISTOjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  // A sweep without points or a logarithmic sweep from 0 has no defined step.
  if (job->DnumSteps < 1) {
    setPendingErrorText("Distortion analysis needs at least one point");
    return E_PARMVAL;
  }
  double start = job->DstartF1, stop = job->DstopF1, tol;
  int estimate;
  switch (job->DstepType) {
    case SWEEP_OCT:
    case SWEEP_DEC: {
      if (start <= 0) {
        setPendingErrorText("Distortion analysis: start frequency must be above 0");
        return E_PARMVAL;
      }
      double base = job->DstepType == SWEEP_OCT ? 2.0 : 10.0;
      // Ratio between logarithmic points. Example: a decade sweep with 10 points gives 10^(1/10),
      // about 1.259.
      job->DfreqDelta = std::exp(std::log(base) / job->DnumSteps);
      tol = job->DfreqDelta * stop * ckt->CKTrelativeTol;
      // Only sizes the reserved storage. Example: start 1, stop 100, decade, 10 points gives
      // floor(2 * 10) + 1 = 21.
      estimate = static_cast<int>(std::floor(std::log((stop + tol) / start) * job->DnumSteps / std::log(base))) + 1;
      break;
    }
    case SWEEP_LIN:
      // Example: start 0, stop 100, 4 steps gives a delta of 100 / 5 = 20, so the sweep visits 0,
      // 20, ..., 100.
      job->DfreqDelta = (stop - start) / (job->DnumSteps + 1);
      tol = ckt->CKTrelativeTol * job->DfreqDelta;
      estimate = static_cast<int>(std::floor(tol / job->DfreqDelta)) + job->DnumSteps + 1;
      break;
    default: return E_BADPARM;
  }
  // The operating point, the small-signal load and the D_SETUP device pass run in this order
  // before any response is solved.
  int err = CKToperatingPoint(ckt, uic | MODEDCOP | MODEINITJCT, uic | MODEDCOP | MODEINITFLOAT, ckt->CKTopIterLimit);
  if (err) return err;
  err = ACsmallSignalLoad(ckt);
  if (err) return err;
  err = ACkeepOpInfo(ckt, "Distortion Operating Point");
  if (err) return err;
  err = CKTdistoEval(ckt, D_SETUP);
  if (err) return err;

  double f1 = start;
  bool im = job->Df2wanted != 0;
  // Omega2 is computed once from the start frequency times the F2/F1 ratio and stays fixed while
  // f1 moves.
  if (im) job->Domega2 = 2 * M_PI * start * job->Df2ovrF1;
  // Buffer length is at least the solver size plus one and at least the equation count, plus two.
  // Only copyLen entries are copied or stored.
  int len = std::max(SMPsize(ckt->CKTsolver) + 1, ckt->CKTnextEqNumber) + 2;
  int copyLen = std::min(len, ckt->CKTnextEqNumber);
  // Harmonic runs use F1, 2F1 and 3F1; intermodulation runs use F1, 2F1 and the four responses
  // involving F2.
  std::vector<int> used = {R_F1, R_2F1};
  if (im) {
    used.insert(used.end(), {R_F2, R_F1PF2, R_F1MF2, R_2F1MF2});
  } else {
    used.push_back(R_3F1);
  }
  Storage storage(job);
  for (int r : used) {
    *presentRe(job, r) = TMALLOC(double, len);
    *presentIm(job, r) = TMALLOC(double, len);
    storage.points[r].reserve(estimate > 0 ? estimate + 2 : 2);
  }
  // Every exit from the sweep, by error or by its end, calls ACbindReal to undo this binding.
  ACbindComplex(ckt);
  while (f1 <= stop + tol) {
    job->Domega1 = 2 * M_PI * f1;
    double w1 = job->Domega1, w2 = job->Domega2;
    err = solveResponse(ckt, job, w1, D_RHSF1, R_F1, copyLen);
    if (!err) err = solveResponse(ckt, job, 2 * w1, D_TWOF1, R_2F1, copyLen);
    if (!err && !im) err = solveResponse(ckt, job, 3 * w1, D_THRF1, R_3F1, copyLen);
    if (!err && im) {
      // Df2given was set by this point's D_RHSF1 pass.
      if (!job->Df2given) {
        setPendingErrorText("No source with f2 distortion input");
        ACbindReal(ckt);
        return E_NOF2SRC;
      }
      err = solveResponse(ckt, job, w2, D_RHSF2, R_F2, copyLen);
      if (!err) err = solveResponse(ckt, job, w1 + w2, D_F1PF2, R_F1PF2, copyLen);
      if (!err) err = solveResponse(ckt, job, w1 - w2, D_F1MF2, R_F1MF2, copyLen);
      if (!err) err = solveResponse(ckt, job, 2 * w1 - w2, D_2F1MF2, R_2F1MF2, copyLen);
    }
    if (err) {
      ACbindReal(ckt);
      return err;
    }
    // Each response is copied per point, so the next frequency can reuse the job buffers.
    for (int r : used) {
      Stored s{f1, std::vector<double>(*presentRe(job, r), *presentRe(job, r) + copyLen),
               std::vector<double>(*presentIm(job, r), *presentIm(job, r) + copyLen)};
      storage.points[r].push_back(std::move(s));
    }
    if (job->DstepType == SWEEP_LIN) {
      // A linear delta of 0 (start equal to stop) or a ratio of 1 would repeat one frequency
      // without end, so the sweep stops after one point.
      if (job->DfreqDelta == 0) break;
      f1 += job->DfreqDelta;
    } else {
      if (job->DfreqDelta == 1) break;
      f1 *= job->DfreqDelta;
    }
  }
  ACbindReal(ckt);

  struct Out {
    int response;
    const char* name;
    double factor;
  };
  // Factor multiplies every stored value on output: 2 for each harmonic, 4 for f1 +/- f2 and 6 for
  // 2f1-f2.
  const Out harmonic[] = {{R_2F1, "DISTORTION - 2nd harmonic", 2}, {R_3F1, "DISTORTION - 3rd harmonic", 2}};
  const Out inter[] = {{R_F1PF2, "DISTORTION - IM: f1+f2", 4},
                       {R_F1MF2, "DISTORTION - IM: f1-f2", 4},
                       {R_2F1MF2, "DISTORTION - IM: 2f1-f2", 6}};
  const Out* outs = im ? inter : harmonic;
  int nOuts = im ? 3 : 2;
  for (int k = 0; k < nOuts; k++) {
    int count = 0;
    IFuid* names = nullptr;
    err = CKTnames(ckt, &count, &names);
    if (err) return err;
    IFuid freqUid = nullptr;
    fe->IFmakeUid(ckt, &freqUid, nullptr, const_cast<char*>("frequency"), UID_OTHER, nullptr);
    void* plot = nullptr;
    err = fe->OUTpOpen(ckt, &job->head, const_cast<char*>(outs[k].name), freqUid, IF_REAL, count, names, IF_COMPLEX,
                       &plot);
    tfree(names);
    if (err) return err;
    // Only the first output plot is marked with a logarithmic scale.
    if (k == 0 && job->DstepType != SWEEP_LIN) {
      IFvalue v;
      v.iValue = 1;
      fe->OUTpAttribute(plot, nullptr, OUT_SCALE_LOG, &v);
    }
    for (const Stored& s : storage.points[outs[k].response]) {
      // Row 0 is zeroed and rows 1..copyLen-1 receive the scaled stored values, because
      // CKTwriteAcPoint writes from CKTrhsOld and CKTirhsOld.
      ckt->CKTrhsOld[0] = ckt->CKTirhsOld[0] = 0;
      for (int i = 1; i < copyLen; i++) {
        ckt->CKTrhsOld[i] = s.re[i] * outs[k].factor;
        ckt->CKTirhsOld[i] = s.im[i] * outs[k].factor;
      }
      CKTwriteAcPoint(ckt, s.f1, plot);
    }
    fe->OUTpClose(plot);
  }
  return OK;
}
