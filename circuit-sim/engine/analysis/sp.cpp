// The S-parameter analysis: over a frequency sweep, each RF port is excited in turn and the
// incident and reflected waves at every port give the scattering matrix S, from which the
// admittance and impedance matrices follow.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "acshared.h"
#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"
#include "spnoise.h"

namespace {

using cplx = std::complex<double>;
using CM = std::vector<std::vector<cplx>>;

// Square n×n complex matrices stored as row vectors. Every helper below assumes square operands of
// equal size.
CM zeros(int n) { return CM(n, std::vector<cplx>(n)); }
CM identity(int n) {
  CM m = zeros(n);
  for (int i = 0; i < n; i++) m[i][i] = 1;
  return m;
}
// Plain triple-loop product r = a·b. The i-k-j order walks b and r row by row.
CM mul(const CM& a, const CM& b) {
  int n = static_cast<int>(a.size());
  CM r = zeros(n);
  for (int i = 0; i < n; i++)
    for (int k = 0; k < n; k++)
      for (int j = 0; j < n; j++) r[i][j] += a[i][k] * b[k][j];
  return r;
}
// Returns a + sign·b, so a sign of -1 gives a difference such as I - S below.
CM add(const CM& a, const CM& b, double sign) {
  CM r = a;
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < a.size(); j++) r[i][j] += sign * b[i][j];
  return r;
}
// Gauss-Jordan inverse with partial pivoting; a singular matrix gives non-finite entries.
CM inverse(CM a) {
  int n = static_cast<int>(a.size());
  CM inv = identity(n);
  // For each column, the row with the largest magnitude at or below the diagonal becomes the pivot
  // and is swapped into place in both a and inv. The pivot row is scaled to 1 and that column is
  // cleared from every other row. When a reaches the identity, inv holds the inverse.
  for (int c = 0; c < n; c++) {
    int p = c;
    for (int r = c + 1; r < n; r++)
      if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    std::swap(inv[c], inv[p]);
    cplx d = a[c][c];
    for (int j = 0; j < n; j++) {
      a[c][j] /= d;
      inv[c][j] /= d;
    }
    for (int r = 0; r < n; r++) {
      if (r == c) continue;
      cplx f = a[r][c];
      // Rows already zero in this column need no elimination.
      if (f == cplx(0)) continue;
      for (int j = 0; j < n; j++) {
        a[r][j] -= f * a[c][j];
        inv[r][j] -= f * inv[c][j];
      }
    }
  }
  return inv;
}

// One RF port: its instance, terminal nodes, branch equation, reference impedance z0 and the wave
// scale ki = 1/(2·sqrt(z0)). For z0 = 50, ki ≈ 0.0707.
struct Port {
  GENinstance* inst;
  int pos, neg, branch;
  double z0, ki;
};

// Finds the id of an instance parameter by keyword, counting only parameters that can be asked
// for. Returns -1 when the kind has no instance parameters or none matches.
int parmId(int kind, const char* keyword) {
  IFdevice& pub = DEVices[kind]->DEVpublic;
  if (!pub.numInstanceParms) return -1;
  for (int i = 0; i < *pub.numInstanceParms; i++)
    if (strcmp(pub.instanceParms[i].keyword, keyword) == 0 && (pub.instanceParms[i].dataType & IF_ASK))
      return pub.instanceParms[i].id;
  return -1;
}

// The RF ports: the instances of every kind with "portnum" and "z0" parameters whose port
// number is at least 1, ordered by port number. A gap or a repeated number is an error.
int findPorts(CKTcircuit* ckt, std::vector<Port>* ports) {
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (!d || !d->DEVask || !ckt->CKTmodelHeads[kind]) continue;
    int numId = parmId(kind, "portnum"), z0Id = parmId(kind, "z0");
    if (numId < 0 || z0Id < 0) continue;
    for (GENmodel* m = ckt->CKTmodelHeads[kind]; m; m = m->GENnextModel)
      for (GENinstance* inst = m->GENinstances; inst; inst = inst->GENnextInstance) {
        // Zeroed first, so a value the ask leaves unset reads as 0 and fails the checks below.
        IFvalue n, z;
        n.iValue = 0;
        z.rValue = 0;
        // Instances with a port number below 1, a non-positive z0 or a failing ask are skipped,
        // not reported.
        if (d->DEVask(ckt, inst, numId, &n, nullptr) || n.iValue < 1) continue;
        if (d->DEVask(ckt, inst, z0Id, &z, nullptr) || z.rValue <= 0) continue;
        Port p{inst, ANALnode(inst, 1), ANALnode(inst, 2), CKTfindBranch(ckt, inst->GENname), z.rValue,
               0.5 / std::sqrt(z.rValue)};
        // The vector grows to the highest number seen, and empty slots hold a null instance. A
        // lone port 3 first gives three slots with the first two empty.
        if (static_cast<int>(ports->size()) < n.iValue) ports->resize(n.iValue, Port{nullptr, 0, 0, 0, 0, 0});
        // A slot that is already filled means two instances share a number.
        if ((*ports)[n.iValue - 1].inst) return E_BADPARM;
        (*ports)[n.iValue - 1] = p;
      }
  }
  // Any slot still empty is a gap: numbers 1 and 3 without 2 leave slot 2 null.
  for (const Port& p : *ports)
    if (!p.inst) return E_BADPARM;
  return OK;
}

// The plot handle lives at namespace scope so that a resumed run can relink the same output after
// E_PAUSE.
void* spPlot = nullptr;  // kept across a pause

}  // namespace

// Runs or resumes the sweep of the active SP job. At each frequency it factors the AC matrix once
// and solves once per port, with a unit excitation in that port's branch row. From these it forms
// S, Y and Z, optionally the port noise correlation and the two-port noise figures, and writes one
// output row. A pause saves the frequency and keeps the plot for the next call.
int SPan(CKTcircuit* ckt, int restart) {
  SPjob* job = reinterpret_cast<SPjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  // The UIC bit is kept and ORed into the SP mode word at every point.
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  std::vector<Port> ports;
  if (findPorts(ckt, &ports)) {
    ENGprintf(stderr, "\nError: RF ports must be numbered from 1 without gaps or repeats\n");
    return E_BADPARM;
  }
  int n = static_cast<int>(ports.size());
  // Too few ports is an error of this analysis: the program and the other jobs go on.
  if (n == 0) {
    ENGprintf(stderr, "\nError: No RF Port is present, cannot run sp analysis\n");
    setPendingErrorText("No RF Port is present, cannot run sp analysis");
    return E_NODEV;
  }
  if (n == 1) {
    ENGprintf(stderr, "\nError: Only one RF Port is found, we need at least two!\n");
    setPendingErrorText("Only one RF Port is found, we need at least two!");
    return E_NODEV;
  }
  double freq;
  // A fresh start (no saved frequency, or restart set) sets up the step, the operating point and
  // the plot. Otherwise the sweep resumes at the saved frequency.
  if (job->SPsaveFreq == 0 || restart) {
    if (job->SPnumberSteps <= 0) job->SPnumberSteps = 1;
    switch (job->SPstepType) {
      case SWEEP_DEC:
      case SWEEP_OCT:
        if (job->SPstartFreq <= 0) {
          ENGprintf(stderr, "ERROR: AC startfreq <= 0\n");
          return E_PARMVAL;
        }
        // Log sweeps step by a constant ratio, giving SPnumberSteps points per decade or octave.
        // For example, 10 steps per decade gives 10^(1/10) ≈ 1.2589.
        job->SPfreqDelta = std::exp(std::log(job->SPstepType == SWEEP_DEC ? 10.0 : 2.0) / job->SPnumberSteps);
        break;
      case SWEEP_LIN:
        // Linear sweeps with N points step by (stop - start)/(N - 1), so 1 to 10 Hz in 10 points
        // gives 1 Hz. Fewer than 3 points gives 0, which ends the loop after the start frequency.
        job->SPfreqDelta = job->SPnumberSteps >= 3 ? (job->SPstopFreq - job->SPstartFreq) / (job->SPnumberSteps - 1) : 0;
        break;
      default: return E_BADPARM;
    }
    int err = ACoperatingPoint(ckt, "\nAC operating point failed -\n");
    if (err) return err;
    err = ACkeepOpInfo(ckt, "AC Operating Point");
    if (err) return err;
    int count = 0;
    IFuid* names = nullptr;
    err = CKTnames(ckt, &count, &names);
    if (err) return err;
    // Output names list the circuit's own vectors first. Then come the n×n entries of S, Y and Z
    // (and Cy with noise), named like S_2_1, then the two-port figures. The data rows below follow
    // exactly this order.
    std::vector<IFuid> all(names, names + count);
    tfree(names);
    std::vector<const char*> mats = {"S", "Y", "Z"};
    if (job->SPdonoise) mats.push_back("Cy");
    for (const char* m : mats)
      for (int i = 1; i <= n; i++)
        for (int j = 1; j <= n; j++) {
          char* text = tprintf("%s_%d_%d", m, i, j);
          IFuid uid = nullptr;
          fe->IFmakeUid(ckt, &uid, nullptr, text, UID_OTHER, nullptr);
          tfree(text);
          all.push_back(uid);
        }
    // The noise figures are produced only when there are exactly two ports.
    if (job->SPdonoise && n == 2)
      for (const char* figure : {"NF", "SOpt", "NFmin", "Rn"}) {
        IFuid uid = nullptr;
        fe->IFmakeUid(ckt, &uid, nullptr, const_cast<char*>(figure), UID_OTHER, nullptr);
        all.push_back(uid);
      }
    IFuid freqUid = nullptr;
    fe->IFmakeUid(ckt, &freqUid, nullptr, const_cast<char*>("frequency"), UID_OTHER, nullptr);
    err = fe->OUTpOpen(ckt, &job->head, job->head.JOBname, freqUid, IF_REAL, static_cast<int>(all.size()), all.data(),
                       IF_COMPLEX, &spPlot);
    if (err) return err;
    if (job->SPstepType != SWEEP_LIN) {
      IFvalue v;
      v.iValue = 1;
      fe->OUTpAttribute(spPlot, nullptr, OUT_SCALE_LOG, &v);
    }
    freq = job->SPstartFreq;
  } else {
    freq = job->SPsaveFreq;
    job->SPsaveFreq = 0;
    // Resuming reattaches to the plot kept in spPlot instead of opening a new one. The step and
    // other job fields set by the first call are reused.
    int err = fe->OUTpOpen(nullptr, nullptr, nullptr, nullptr, 0, 666, nullptr, 666, &spPlot);
    if (err) {
      ENGprintf(stderr, "Couldn't relink rawfile\n");
      return err;
    }
  }
  // Slack on the stop test keeps rounding in the repeated step from dropping the last point. With
  // a linear 1 Hz step and a relative tolerance of 1e-3, points up to stop + 0.001 Hz still run;
  // log sweeps scale the slack by the stop frequency.
  double tol = job->SPstepType == SWEEP_LIN ? job->SPfreqDelta * ckt->CKTrelativeTol
                                            : job->SPfreqDelta * job->SPstopFreq * ckt->CKTrelativeTol;
  ACstats t0 = ACsampleStats(ckt);
  // The value 20 includes the 0x10 bit, which the noise context header ties to S-parameter noise
  // evaluation.
  ckt->CKTactiveAnalysis = 20;
  ACbindComplex(ckt);
  int eqs = ckt->CKTnextEqNumber;
  // The work vectors cover index 0 plus every equation, using whichever of the solver size and the
  // equation count is larger.
  int size = std::max(SMPsize(ckt->CKTsolver), eqs) + 1;
  std::vector<double> saveRe(size), saveIm(size);
  // Diagonal helpers: Z0 holds the port impedances, G = 2·ki = 1/sqrt(z0) and F = 1/(2·ki) =
  // sqrt(z0). Together they turn the normalized wave relations into Y in siemens and Z in ohms.
  CM Z0 = zeros(n), G = zeros(n), F = zeros(n), I = identity(n);
  for (int p = 0; p < n; p++) {
    Z0[p][p] = ports[p].z0;
    G[p][p] = 2 * ports[p].ki;
    F[p][p] = 1 / (2 * ports[p].ki);
  }
  // Port noise: the devices' noise operations see a noise job of this sweep and add their
  // sources into the port correlation matrix.
  NOISEjob noiseJob{};
  Ndata noise{};
  SPnoiseContext ctx;
  // Runs one noise operation over every device kind that has a noise routine and model instances.
  // The noise job stands in as the active job, so those routines see noise settings; the SP job is
  // restored afterwards. The first error ends the loop.
  auto deviceNoise = [&](int operation) {
    JOB* saved = ckt->CKTactiveJob;
    ckt->CKTactiveJob = &noiseJob.head;
    double total = 0;
    int e = OK;
    for (int kind = 0; kind < CKTkinds(ckt) && !e; kind++) {
      SPICEdev* d = DEVices[kind];
      if (d && d->DEVnoise && ckt->CKTmodelHeads[kind]) e = d->DEVnoise(N_DENS, operation, ckt->CKTmodelHeads[kind], ckt, &noise, &total);
    }
    ckt->CKTactiveJob = saved;
    return e;
  };
  // Closes device noise and frees the buffers that noise holds, then nulls the pointers. It does
  // nothing when noise is off.
  auto closeNoise = [&]() {
    if (!job->SPdonoise) return;
    deviceNoise(N_CLOSE);
    tfree(noise.namelist);
    tfree(noise.outpVector);
    tfree(noise.squaredFlags);
    noise.namelist = nullptr;
    noise.outpVector = nullptr;
    noise.squaredFlags = nullptr;
  };
  if (job->SPdonoise) {
    noiseJob.head.JOBtype = ANAL_NOISE;
    noiseJob.head.JOBname = job->head.JOBname;
    noiseJob.NstartFreq = job->SPstartFreq;
    noiseJob.NstopFreq = job->SPstopFreq;
    noiseJob.NfreqDelta = job->SPfreqDelta;
    noiseJob.NstpType = job->SPstepType;
    noiseJob.NnumSteps = job->SPnumberSteps;
    noiseJob.NStpsSm = 1;
    // Set one below the start, so the first point sees delFreq = 1. Starting from 1000 Hz, lstFreq
    // is 999.
    noise.lstFreq = job->SPstartFreq - 1;
    noise.freq = freq;
    noise.squared = true;
    int err = deviceNoise(N_OPEN);
    if (err) {
      closeNoise();
      ACbindReal(ckt);
      return err;
    }
    // One slot for each noise plot that the open step reported, plus one.
    noise.outpVector = TMALLOC(double, noise.numPlots + 1);
    ctx.ports = n;
    ctx.size = size;
    // The adjoint holds one full solution vector per port. Y and Cy are n×n and stored row-major.
    ctx.adjoint.assign(static_cast<size_t>(n) * size, 0.0);
    ctx.Y.assign(static_cast<size_t>(n) * n, 0.0);
    ctx.Cy.assign(static_cast<size_t>(n) * n, 0.0);
    for (int p = 0; p < n; p++) ctx.z0.push_back(ports[p].z0);
  }
  std::vector<IFcomplex> out;
  while (freq <= job->SPstopFreq + tol) {
    // The pause check comes before each point, so the saved frequency is the next point not yet
    // computed.
    if (fe->IFpause()) {
      job->SPsaveFreq = freq;
      closeNoise();
      return E_PAUSE;
    }
    // Angular frequency 2πf, used by the device AC loads.
    ckt->CKTangularFreq = 6.283185307179586 * freq;
    ckt->CKTmodeWord = MODESP | uic;
    // Factors the matrix for this frequency. The right-hand side present afterwards is saved once
    // and restored before each port solve, so every excitation starts from the same vector.
    int err = NIacFactor(ckt);
    if (err) {
      closeNoise();
      ACbindReal(ckt);
      return err;
    }
    memcpy(saveRe.data(), ckt->CKTrhs, sizeof(double) * size);
    memcpy(saveIm.data(), ckt->CKTirhs, sizeof(double) * size);
    CM A = zeros(n), B = zeros(n);
    for (int j = 0; j < n; j++) {
      memcpy(ckt->CKTrhs, saveRe.data(), sizeof(double) * size);
      memcpy(ckt->CKTirhs, saveIm.data(), sizeof(double) * size);
      job->SPcurrentPort = j + 1;
      // Adds a unit excitation in the branch row of port j. Column j of A and B then holds every
      // port's wave pair for that drive.
      ckt->CKTrhs[ports[j].branch] += 1.0;
      err = NIacSolve(ckt);
      if (err) {
        closeNoise();
        ckt->CKTactiveAnalysis = 4;
        ACaddStats(ckt, t0);
        return err;
      }
      for (int i = 0; i < n; i++) {
        const Port& p = ports[i];
        cplx v(ckt->CKTrhsOld[p.pos] - ckt->CKTrhsOld[p.neg], ckt->CKTirhsOld[p.pos] - ckt->CKTirhsOld[p.neg]);
        cplx cur(ckt->CKTrhsOld[p.branch], ckt->CKTirhsOld[p.branch]);
        // Wave pair of port i from its voltage and branch current, scaled by ki. With z0 = 50, v =
        // 1 and i = 0, both values are 0.0707.
        A[i][j] = (v - p.z0 * cur) * p.ki;
        B[i][j] = (v + p.z0 * cur) * p.ki;
      }
    }
    job->SPcurrentPort = 0;
    // S maps the A waves to the B waves over all drives: S = B·A⁻¹. A singular A makes S
    // non-finite.
    CM S = mul(B, inverse(A));
    // With the Z0 and scale diagonals, these reduce for one port to Z = z0(1 + S)/(1 - S) and Y =
    // (1 - S)/(z0(1 + S)). S = 0 gives Z = z0 and Y = 1/z0.
    CM SZ0 = add(mul(S, Z0), Z0, 1);
    CM Zm = mul(mul(mul(F, inverse(add(I, S, -1))), SZ0), G);
    CM Ym = mul(mul(mul(F, inverse(SZ0)), add(I, S, -1)), G);
    double nf = 0, nfMin = 0, rn = 0;
    cplx sOpt = 0;
    if (job->SPdonoise) {
      noise.freq = freq;
      // Frequency step since the last noise point, plus its log form. The 1e-38 floor keeps the
      // logarithms finite at zero or negative frequency.
      noise.delFreq = noise.freq - noise.lstFreq;
      noise.lnFreq = std::log(std::max(noise.freq, 1e-38));
      noise.lnLastFreq = std::log(std::max(noise.lstFreq, 1e-38));
      noise.delLnFreq = noise.lnFreq - noise.lnLastFreq;
      noise.outNumber = 0;
      noise.prtSummary = 1;
      // Cy restarts at zero at every frequency, and device routines accumulate into it during
      // N_CALC.
      std::fill(ctx.Cy.begin(), ctx.Cy.end(), 0.0);
      for (int i = 0; i < n; i++)
        for (int k = 0; k < n; k++) ctx.Y[i * n + k] = Ym[i][k];
      // Adjoint pass: a transposed solve with +1 at the port's positive node and -1 at its
      // negative node gives every node's transfer to that port. The result is stored as row j of
      // ctx.adjoint. Entry 0, the ground row, is zeroed before and after the solve.
      for (int j = 0; j < n; j++) {
        job->SPcurrentPort = j + 1;
        for (int i = 0; i < size; i++) ckt->CKTrhs[i] = ckt->CKTirhs[i] = 0;
        ckt->CKTrhs[ports[j].pos] += 1;
        ckt->CKTrhs[ports[j].neg] -= 1;
        ckt->CKTrhs[0] = 0;
        err = SMPsolveComplexTransposed(ckt->CKTsolver, ckt->CKTrhs, ckt->CKTirhs, ckt->CKTrhsSpare, ckt->CKTirhsSpare);
        if (err) {
          closeNoise();
          ACaddStats(ckt, t0);
          return err;
        }
        ckt->CKTrhs[0] = ckt->CKTirhs[0] = 0;
        for (int i = 0; i < size; i++) ctx.adjoint[static_cast<size_t>(j) * size + i] = cplx(ckt->CKTrhs[i], ckt->CKTirhs[i]);
      }
      job->SPcurrentPort = 0;
      // The context is visible to device noise routines only for the duration of this call.
      SPnoiseActive = &ctx;
      err = deviceNoise(N_CALC);
      SPnoiseActive = nullptr;
      if (err) {
        closeNoise();
        ACaddStats(ckt, t0);
        return err;
      }
      if (n == 2) {
        // Two-port noise figures from the correlation matrix in units of 4kT.
        double fourKT = 4 * CONSTboltz * ckt->CKTcircTemp;
        cplx cn11 = ctx.Cy[0] / fourKT, cn12 = ctx.Cy[1] / fourKT, cn22 = ctx.Cy[3] / fourKT;
        cplx y11 = Ym[0][0], y21 = Ym[1][0];
        // Rn comes from the port-2 Cy entry, referred back through y21, and is floored at 1e-30 so
        // the later divisions stay finite. Re(cn22) is floored the same way before it divides
        // cn12.
        rn = cn22.real() / std::norm(y21);
        if (std::fabs(rn) < 1e-30) rn = 1e-30;
        if (std::fabs(cn22.real()) < 1e-30 && std::fabs(cn22.imag()) < 1e-30) cn22 = cplx(1e-30, cn22.imag());
        cplx r = cn12 / cn22;
        cplx ycor = y11 - r * y21;
        // Gopt comes from the correlation parts. Yopt = Gopt - j·Im(Ycor), and sOpt is its
        // reflection against port 1's admittance 1/z0.
        double gopt = std::sqrt((cn11.real() - std::norm(r * y21) * rn) / rn + ycor.real() * ycor.real());
        cplx yopt(gopt, -ycor.imag());
        double y0 = 1 / ports[0].z0;
        sOpt = (y0 - yopt) / (y0 + yopt);
        // In dB, NFmin = 10·log10(1 + 2·Rn·(Gcor + Gopt)). NF adds the mismatch term Rn/y0·|y0 -
        // Yopt|² for the port-1 reference, so when Yopt equals y0, NF equals NFmin.
        nfMin = 10 * std::log10(2 * rn * (ycor.real() + gopt) + 1);
        nf = 10 * std::log10(rn / y0 * std::norm(y0 - yopt) + 2 * rn * (ycor.real() + gopt) + 1);
      }
      noise.lstFreq = freq;
    }
    // One row per frequency, in the order of the names given to OUTpOpen. It holds the node values
    // at equations 1 to eqs-1 from the last port drive, then S, Y and Z row-major, then Cy and the
    // four figures.
    out.clear();
    for (int e = 1; e < eqs; e++) out.push_back({ckt->CKTrhsOld[e], ckt->CKTirhsOld[e]});
    for (const CM* m : {&S, &Ym, &Zm})
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) out.push_back({(*m)[i][j].real(), (*m)[i][j].imag()});
    if (job->SPdonoise) {
      for (const cplx& c : ctx.Cy) out.push_back({c.real(), c.imag()});
      if (n == 2) {
        out.push_back({nf, 0});
        out.push_back({sOpt.real(), sOpt.imag()});
        out.push_back({nfMin, 0});
        out.push_back({rn, 0});
      }
    }
    IFvalue ref, values;
    ref.rValue = freq;
    values.v.numValue = static_cast<int>(out.size());
    values.v.vec.cVec = out.data();
    err = fe->OUTpData(spPlot, &ref, &values);
    if (err) {
      closeNoise();
      ACaddStats(ckt, t0);
      return err;
    }
    // A zero linear step or a ratio of 1 would never advance, so the loop ends after one point.
    if (job->SPstepType == SWEEP_LIN) {
      if (job->SPfreqDelta == 0) break;
      freq += job->SPfreqDelta;
    } else {
      if (job->SPfreqDelta == 1) break;
      freq *= job->SPfreqDelta;
    }
  }
  // Normal end: noise buffers are freed, the plot is closed, and its handle is cleared so the next
  // run opens a new one.
  closeNoise();
  fe->OUTpClose(spPlot);
  spPlot = nullptr;
  ckt->CKTactiveAnalysis = 0;
  ACaddStats(ckt, t0);
  ACbindReal(ckt);
  return OK;
}
