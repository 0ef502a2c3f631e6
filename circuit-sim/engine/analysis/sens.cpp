// The sensitivity analysis: the change of one output (a node voltage difference or a
// source current) per unit change of every numeric device and model parameter, at DC or
// over a frequency sweep. Each parameter is perturbed on its own device, isolated from the
// rest of the circuit; the change of that device's stamp applied to the nominal solution
// is solved with the nominal matrix.

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "acshared.h"
#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"
#include "wordlist.h"

namespace {

// Name patterns set by SENSnamePatterns. When the list is empty, every eligible parameter is
// selected.
std::vector<std::string> patterns;

// One eligible parameter: where it lives and how it is named.
struct Param {
  // Index into both DEVices and the circuit's model heads.
  int kind;
  GENmodel* model;
  GENinstance* inst;
  const IFparm* parm;
  // True for an instance parameter, read and set through the device's instance operations. False
  // for a model parameter, handled through the model operations.
  bool instanceParm;
  // The output column name, also matched against the patterns.
  std::string name;
};

// Matches whole names. '*' takes any run of characters including none, '?' any single character,
// and any other character must match exactly, case included. So "*:is" matches "dmod:is" but not
// "dmod:isr".
bool wildcard(const char* p, const char* s) {
  if (!*p) return !*s;
  if (*p == '*') return wildcard(p + 1, s) || (*s && wildcard(p, s + 1));
  if (!*s) return false;
  return (*p == '?' || *p == *s) && wildcard(p + 1, s + 1);
}

// Reads the value through the device's instance or model ask operation and keeps only its real
// part. Returns false, printing the names involved when the call fails, if the operation is
// missing or reports an error.
bool getParam(CKTcircuit* ckt, const Param& p, double* value) {
  SPICEdev* d = DEVices[p.kind];
  IFvalue v;
  v.rValue = 0;
  int err;
  if (p.instanceParm) {
    if (!d->DEVask) return false;
    err = d->DEVask(ckt, p.inst, p.parm->id, &v, nullptr);
  } else {
    if (!d->DEVmodAsk) return false;
    err = d->DEVmodAsk(ckt, p.model, p.parm->id, &v);
  }
  if (err) {
    ENGprintf(stdout, p.instanceParm ? "GET ERROR: %s:%s:%s -> param %s (%d)\n" : "GET ERROR: %s:%s:%s -> mparam %s (%d)\n",
              d->DEVpublic.name, p.model->GENmodName, p.inst->GENname, p.parm->keyword, p.parm->id);
    return false;
  }
  *value = v.rValue;
  return true;
}

int setParam(CKTcircuit*, const Param& p, double value) {
  SPICEdev* d = DEVices[p.kind];
  // A BJT model's rco is never written and OK is returned. Its perturbation then changes nothing,
  // and its sensitivity row comes out 0.
  if (!p.instanceParm && strcmp(d->DEVpublic.name, "BJT") == 0 && strcmp(p.parm->keyword, "rco") == 0) return OK;
  IFvalue v;
  v.rValue = value;
  // A device without the matching set operation gives E_BADPARM, which SENSan tolerates.
  int err = p.instanceParm ? (d->DEVparam ? d->DEVparam(p.parm->id, &v, p.inst, nullptr) : E_BADPARM)
                           : (d->DEVmodParam ? d->DEVmodParam(p.parm->id, &v, p.model) : E_BADPARM);
  if (err)
    ENGprintf(stdout, p.instanceParm ? "SET ERROR: %s:%s:%s -> param %s (%d)\n" : "SET ERROR: %s:%s:%s -> mparam %s (%d)\n",
              d->DEVpublic.name, p.model->GENmodName, p.inst->GENname, p.parm->keyword, p.parm->id);
  return err;
}

bool eligible(const IFparm& parm, bool dc) {
  // Keeps a parameter only when its type bits under the first mask equal the given pattern. For
  // DC, any of a further set of bits also rules it out.
  if ((parm.dataType & 0x21b004) != 0x3004) return false;
  if (dc && (parm.dataType & 0xc0000)) return false;
  return true;
}

// Walks the kinds, models, instances; per instance the model's parameters, then its own.
std::vector<Param> eligibleParams(CKTcircuit* ckt, bool dc) {
  // Model parameters are listed again for each instance. A model with two instances therefore
  // yields every model parameter twice under the same name, each perturbed with a different
  // instance isolated.
  std::vector<Param> out;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (!d || !ckt->CKTmodelHeads[kind]) continue;
    for (GENmodel* m = ckt->CKTmodelHeads[kind]; m; m = m->GENnextModel)
      for (GENinstance* inst = m->GENinstances; inst; inst = inst->GENnextInstance) {
        // Counts this instance's principal parameters, so that only the first one is named after
        // the instance alone.
        int principal = 0;
        for (int pass = 0; pass < 2; pass++) {
          bool instanceParm = pass == 1;
          int* count = instanceParm ? d->DEVpublic.numInstanceParms : d->DEVpublic.numModelParms;
          IFparm* table = instanceParm ? d->DEVpublic.instanceParms : d->DEVpublic.modelParms;
          if (!count || !table) continue;
          for (int i = 0; i < *count; i++) {
            if (!eligible(table[i], dc)) continue;
            // A mutual inductor answers its "k" with the mutual inductance but takes the
            // coupling factor when set: perturbing it would write the one back as the other
            // and corrupt the circuit, so it takes no part.
            if (instanceParm && strcmp(d->DEVpublic.name, "mutual") == 0 && strcmp(table[i].keyword, "k") == 0)
              continue;
            Param p{kind, m, inst, &table[i], instanceParm, {}};
            double v;
            // Parameters that cannot be read are dropped, so every listed parameter was readable
            // when the list was built.
            if (!getParam(ckt, p, &v)) continue;
            // The first principal instance parameter takes the bare instance name. Other instance
            // parameters become instance_keyword, and model parameters become model:keyword.
            if (instanceParm && (table[i].dataType & IF_PRINCIPAL) && principal++ == 0)
              p.name = inst->GENname;
            else if (instanceParm)
              p.name = std::string(inst->GENname) + "_" + table[i].keyword;
            else
              p.name = std::string(m->GENmodName) + ":" + table[i].keyword;
            // Names longer than 512 characters are cut to 512.
            if (p.name.size() > 512) p.name.resize(512);
            out.push_back(std::move(p));
          }
        }
      }
  }
  return out;
}

bool selected(const std::string& name) {
  if (patterns.empty()) return true;
  for (const std::string& p : patterns)
    if (wildcard(p.c_str(), name.c_str())) return true;
  return false;
}

// While alive, the parameter's model is the only model of its kind and its instance the
// only instance of that model, so the kind's operations act on that device alone.
class Isolate {
 public:
  // Saves the four links it rewrites before changing them, and the destructor puts them back in
  // reverse order. The Param is held by reference, so it must outlive the Isolate. Copying is
  // deleted so the links are restored exactly once.
  Isolate(CKTcircuit* ckt, const Param& p) : ckt_(ckt), p_(p) {
    head_ = ckt->CKTmodelHeads[p.kind];
    nextModel_ = p.model->GENnextModel;
    instances_ = p.model->GENinstances;
    nextInst_ = p.inst->GENnextInstance;
    ckt->CKTmodelHeads[p.kind] = p.model;
    p.model->GENnextModel = nullptr;
    p.model->GENinstances = p.inst;
    p.inst->GENnextInstance = nullptr;
  }
  ~Isolate() {
    p_.inst->GENnextInstance = nextInst_;
    p_.model->GENinstances = instances_;
    p_.model->GENnextModel = nextModel_;
    ckt_->CKTmodelHeads[p_.kind] = head_;
  }
  Isolate(const Isolate&) = delete;
  Isolate& operator=(const Isolate&) = delete;

 private:
  CKTcircuit* ckt_;
  const Param& p_;
  GENmodel* head_;
  GENmodel* nextModel_;
  GENinstance* instances_;
  GENinstance* nextInst_;
};

}  // namespace

// Replaces the previous patterns. Null words are skipped, and a null list leaves none, which
// selects everything.
void SENSnamePatterns(const wordlist* words) {
  patterns.clear();
  for (const wordlist* w = words; w; w = w->wl_next)
    if (w->wl_word) patterns.emplace_back(w->wl_word);
}

int SENSan(CKTcircuit* ckt, int) {
  SENSjob* job = reinterpret_cast<SENSjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  bool dc = job->SENSstepType == SENS_DC;
  // The 0.001 floor applies only to counting points; the first frequency is still SENSstart.
  double f0 = job->SENSstart > 0 ? job->SENSstart : 0.001;
  int m = std::max(job->SENSpoints, 1);
  int count = 1;
  double step = 0, freq = 0;
  switch (job->SENSstepType) {
    case SENS_OCT: {
      double stop = job->SENSstop > f0 ? job->SENSstop : 2 * f0;
      // Counts m points per octave plus the start. With start 1, stop 8 and m 10, log2 8 is 3, so
      // 30 + 1.01 truncates to 31 points, each 2^(1/10) times the last. A stop not above the start
      // counts one octave.
      count = std::max(1, static_cast<int>(m * std::log2(stop / f0) + 1.01));
      step = std::pow(2.0, 1.0 / m);
      freq = job->SENSstart;
      break;
    }
    case SENS_LIN:
      count = m;
      // Gives exactly m points with step (stop − start) / m, ending one step short of stop: start
      // 0, stop 100 and m 4 give 0, 25, 50 and 75.
      step = (job->SENSstop - job->SENSstart) / m;
      freq = job->SENSstart;
      break;
    case SENS_DEC: {
      double stop = job->SENSstop > f0 ? job->SENSstop : 10 * f0;
      // Like octaves but per decade: start 10, stop 1000 and m 5 give 5 × 2 + 1.01, so 11 points,
      // each 10^(1/5) times the last.
      count = std::max(1, static_cast<int>(m * std::log10(stop / f0) + 1.01));
      step = std::pow(10.0, 1.0 / m);
      freq = job->SENSstart;
      break;
    }
    // DC keeps a single point at frequency 0.
    case SENS_DC: break;
    default: freq = job->SENSstart; break;
  }
  // The operating point is solved first; its solution is the nominal one about which every
  // parameter is perturbed.
  int err = CKToperatingPoint(ckt, uic | MODEDCOP | MODEINITJCT, uic | MODEDCOP | MODEINITFLOAT, ckt->CKTopIterLimit);
  if (err) return err;

  std::vector<Param> params;
  for (Param& p : eligibleParams(ckt, dc))
    if (selected(p.name)) params.push_back(std::move(p));
  // With nothing selected, returns before any plot is opened.
  if (params.empty()) return OK;
  std::vector<IFuid> names;
  for (const Param& p : params) {
    IFuid uid = nullptr;
    fe->IFmakeUid(ckt, &uid, nullptr, const_cast<char*>(p.name.c_str()), UID_OTHER, nullptr);
    names.push_back(uid);
  }
  void* plot = nullptr;
  IFuid freqUid = nullptr;
  if (!dc) fe->IFmakeUid(ckt, &freqUid, nullptr, const_cast<char*>("frequency"), UID_OTHER, nullptr);
  err = fe->OUTpOpen(ckt, &job->head, job->head.JOBname, freqUid, IF_REAL, static_cast<int>(names.size()),
                     names.data(), dc ? IF_REAL : IF_COMPLEX, &plot);
  if (err) return err;
  // Every sweep except linear gets a logarithmic scale.
  if (!dc && job->SENSstepType != SENS_LIN) {
    IFvalue v;
    v.iValue = 1;
    fe->OUTpAttribute(plot, nullptr, OUT_SCALE_LOG, &v);
  }
  // A missing node counts as 0. Row 0 is zeroed after each solve, so such a node reads 0.
  int outPos = job->SENSoutPos ? job->SENSoutPos->number : 0;
  int outNeg = job->SENSoutNeg ? job->SENSoutNeg->number : 0;
  // The branch is looked up only for current output.
  int branch = job->SENSvoltageOut ? 0 : CKTfindBranch(ckt, job->SENSoutSrc);

  // Bypass is off for the whole run, and finish restores it.
  int savedBypass = ckt->CKTbypassOn;
  ckt->CKTbypassOn = 0;
  SMPmatrix* mat = ckt->CKTsolver;
  // One more than the larger of the matrix size and the equation count, so every index up to
  // either bound fits.
  int size = std::max(SMPsize(mat), ckt->CKTnextEqNumber) + 1;
  std::vector<double> x0(size), ix0(size), y0(size), iy0(size), y1(size), iy1(size);
  std::vector<std::vector<double>> dr(params.size()), idr(params.size());
  std::vector<double> deltas(params.size());
  std::vector<double> realRow(params.size());
  std::vector<IFcomplex> complexRow(params.size());
  // For AC the small-signal load runs once before the points, and finish switches back to the real
  // matrix.
  if (!dc) err = ACsmallSignalLoad(ckt);
  // Every return after the plot is opened goes through finish, which restores bypass, rebinds the
  // real matrix for AC and closes the plot.
  auto finish = [&](int code) {
    ckt->CKTbypassOn = savedBypass;
    if (!dc) ACbindReal(ckt);
    fe->OUTpClose(plot);
    return code;
  };
  if (err) return finish(err);

  for (int point = 0; point < count; point++) {
    if (fe->IFpause()) return finish(E_PAUSE);
    if (!dc) {
      // Each AC point re-solves the small-signal circuit at its frequency, and ix0 keeps the
      // imaginary part of the nominal solution.
      ACbindComplex(ckt);
      ckt->CKTangularFreq = 2 * M_PI * freq;
      ckt->CKTmodeWord = uic | MODEAC;
      err = NIacIterate(ckt);
      if (err) return finish(err);
      memcpy(ix0.data(), ckt->CKTirhsOld, sizeof(double) * size);
    }
    memcpy(x0.data(), ckt->CKTrhsOld, sizeof(double) * size);
    // Stamp changes of every parameter at the nominal solution.
    auto stamp = [&](const Param& p, double* y, double* iy) -> int {
      SPICEdev* d = DEVices[p.kind];
      // Clears the right-hand sides and the matrix, then loads only the kind's model list, which
      // Isolate has cut down to one device. The result is A·x0 − b for that device alone, its
      // residual at the nominal solution; in DC the imaginary part is 0.
      for (int i = 0; i < size; i++) ckt->CKTrhs[i] = ckt->CKTirhs[i] = 0;
      int e;
      if (dc) {
        SMPzeroReal(mat);
        // A kind without the load operation reports 1.
        e = d->DEVload ? d->DEVload(ckt->CKTmodelHeads[p.kind], ckt) : 1;
      } else {
        SMPzeroComplex(mat);
        e = d->DEVacLoad ? d->DEVacLoad(ckt->CKTmodelHeads[p.kind], ckt) : 1;
      }
      if (e) return e;
      SMPmatrixVectorProduct(mat, y, x0.data(), iy, ix0.data());
      for (int i = 0; i < size; i++) {
        y[i] -= ckt->CKTrhs[i];
        iy[i] = dc ? 0.0 : iy[i] - ckt->CKTirhs[i];
      }
      return OK;
    };
    for (size_t k = 0; k < params.size(); k++) {
      const Param& p = params[k];
      SPICEdev* d = DEVices[p.kind];
      dr[k].assign(size, 0.0);
      idr[k].assign(size, 0.0);
      // The isolation lasts for this iteration. Its destructor restores the lists before the next
      // parameter, and also when finish causes an early return.
      Isolate iso(ckt, p);
      err = stamp(p, y0.data(), iy0.data());
      if (err && err != E_BADPARM) return finish(err);
      double v = 0;
      getParam(ckt, p, &v);
      // The step is one part in a million of the value, or 1e-6 absolute at zero, so a value of
      // 1000 moves by 1e-3. If the read fails, v stays 0 and the absolute step is used.
      double delta = v != 0 ? 1e-6 * v : 1e-6;
      deltas[k] = delta;
      err = setParam(ckt, p, v + delta);
      if (err && err != E_BADPARM) return finish(err);
      // Temperature processing reruns so that values derived from the parameter follow the new
      // value.
      if (d->DEVtemperature) d->DEVtemperature(ckt->CKTmodelHeads[p.kind], ckt);
      err = stamp(p, y1.data(), iy1.data());
      // The value and its derived quantities are restored before the error check, so the device
      // returns to nominal even when the perturbed load failed.
      setParam(ckt, p, v);
      if (d->DEVtemperature) d->DEVtemperature(ckt->CKTmodelHeads[p.kind], ckt);
      if (err && err != E_BADPARM) return finish(err);
      for (int i = 0; i < size; i++) {
        // dr holds the change in the device's residual caused by the step.
        dr[k][i] = y1[i] - y0[i];
        idr[k][i] = iy1[i] - iy0[i];
      }
    }
    // The nominal matrix, factored once, carries every change to the output.
    if (dc) {
      // The whole circuit is loaded again because the stamps left the matrix holding single
      // devices. One factorization then serves every parameter.
      ckt->CKTmodeWord = uic | MODEDCOP | MODEINITFLOAT;
      err = CKTloadReal(ckt);
      if (!err) err = SMPfactorReal(mat, ckt->CKTpivotAbsMin, ckt->CKTpivotRelMin, ckt->CKTdiagonalGmin);
    } else {
      err = CKTloadAc(ckt);
      if (!err) err = SMPfactorComplex(mat, ckt->CKTpivotAbsMin, ckt->CKTpivotRelMin, nullptr);
    }
    if (err) return finish(err);
    for (size_t k = 0; k < params.size(); k++) {
      for (int i = 0; i < size; i++) {
        // Solving A·dx = −dr gives the first-order change of the solution for parameter k.
        ckt->CKTrhs[i] = -dr[k][i];
        ckt->CKTirhs[i] = -idr[k][i];
      }
      err = dc ? SMPsolveReal(mat, ckt->CKTrhs, ckt->CKTrhsSpare)
               : SMPsolveComplex(mat, ckt->CKTrhs, ckt->CKTirhs, ckt->CKTrhsSpare, ckt->CKTirhsSpare);
      if (err) return finish(err);
      // Ground is forced to 0, so a missing output node reads 0.
      ckt->CKTrhs[0] = ckt->CKTirhs[0] = 0;
      double re = job->SENSvoltageOut ? ckt->CKTrhs[outPos] - ckt->CKTrhs[outNeg] : ckt->CKTrhs[branch];
      double im = job->SENSvoltageOut ? ckt->CKTirhs[outPos] - ckt->CKTirhs[outNeg] : ckt->CKTirhs[branch];
      // Dividing by the step gives change per unit: an output change of 2e-6 for a step of 1e-3
      // gives 2e-3.
      realRow[k] = re / deltas[k];
      complexRow[k] = {re / deltas[k], im / deltas[k]};
    }
    // Leave the nominal solution in place for what follows.
    memcpy(ckt->CKTrhsOld, x0.data(), sizeof(double) * size);
    if (!dc) memcpy(ckt->CKTirhsOld, ix0.data(), sizeof(double) * size);
    IFvalue ref, values;
    ref.rValue = freq;
    // One row per point, with one value per parameter: real for DC, complex otherwise. The
    // frequency is passed as reference only for AC.
    values.v.numValue = static_cast<int>(params.size());
    if (dc)
      values.v.vec.rVec = realRow.data();
    else
      values.v.vec.cVec = complexRow.data();
    fe->OUTpData(plot, dc ? nullptr : &ref, &values);
    // Linear sweeps add the step and the others multiply by it; DC has one point, so this has no
    // effect there.
    if (job->SENSstepType == SENS_LIN)
      freq += step;
    else
      freq *= step;
  }
  // For DC, the next Newton iteration is flagged to reorder the matrix.
  if (dc) ckt->CKTnewtonFlags |= NISHOULDREORDER;
  return finish(OK);
}
