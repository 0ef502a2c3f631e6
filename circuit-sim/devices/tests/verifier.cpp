// The device-model verifier.
#include "verifier.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "analysis.h"
#include "cktdefs.h"
#include "devdefs.h"

namespace verifier {

namespace {

using Matrix = std::vector<double>;  // dense n x n, row-major, equations 1..n at index 0..n-1

// load fills g and rhs and leaves b empty; complexLoad fills g and b and leaves rhs empty. Each
// matrix holds n*n entries, and rhs holds n entries for equations 1..n, so the ground entry is
// excluded.
struct Stamp {
  Matrix g;                 // real part (or the whole real matrix)
  Matrix b;                 // imaginary part of a complex load
  std::vector<double> rhs;  // right-hand side
};

class Bench {
 public:
  Bench(devkit::Circuit& c, const std::string& kind, const Options& o) : c_(c), o_(o) {
    ckt_ = c.ckt();
    kind_ = c.kindOf(kind);
    models_ = ckt_->CKTmodelHeads[kind_];
    dev_ = DEVices[kind_];
    // Equations are numbered 1..n_ and index 0 is ground, so n_ is one less than the next free
    // equation number.
    n_ = ckt_->CKTnextEqNumber - 1;
    // base_ keeps n_ + 1 entries, ground included, so base()[k] is the operating-point value of
    // equation k and can be copied straight back into CKTrhsOld.
    base_.assign(ckt_->CKTrhsOld, ckt_->CKTrhsOld + n_ + 1);
    // Bypass is switched off so that repeated loads at nearby voltages are evaluated again instead
    // of reusing earlier values.
    ckt_->CKTbypassOn = 0;
  }

  int n() const { return n_; }
  const std::vector<double>& base() const { return base_; }
  SPICEdev* dev() const { return dev_; }
  GENmodel* models() const { return models_; }

  // Loads the kind alone at voltages V in MODE; the states of the present point start from
  // SAVED when it is not empty.
  Stamp load(const std::vector<double>& v, unsigned mode, const std::vector<double>& saved) {
    // v must hold n_ + 1 entries indexed like CKTrhsOld, with ground at 0.
    std::copy(v.begin(), v.end(), ckt_->CKTrhsOld);
    // Restoring the same states before every perturbed load means that junction limiting from one
    // load cannot carry into the next. The differences then see only the voltage change.
    if (!saved.empty()) std::copy(saved.begin(), saved.end(), ckt_->CKTstates[0]);
    ckt_->CKTmodeWord = mode;
    // Loads add into the matrix and rhs, so both are cleared first; otherwise each stamp would
    // contain every earlier stamp as well.
    SMPzeroReal(ckt_->CKTsolver);
    for (int i = 0; i <= n_; i++) ckt_->CKTrhs[i] = 0;
    // Options::load, when set, replaces the kind's own load. This lets a fixture make the
    // comparisons fail on purpose.
    int (*fn)(GENmodel*, CKTcircuit*) = o_.load ? o_.load : dev_->DEVload;
    err_ = fn(models_, ckt_);
    Stamp s;
    s.g = read(false);
    // Entry 0 (ground) is skipped so that rhs[r] lines up with matrix row r.
    s.rhs.assign(ckt_->CKTrhs + 1, ckt_->CKTrhs + n_ + 1);
    return s;
  }

  // The small-signal load (or the pole-zero load at S when PZ) after a small-signal pass.
  Stamp complexLoad(double omega, bool pz) {
    // Only the complex matrix is cleared and no states are restored, so the values stored by the
    // preceding MODEINITSMSIG load are what the AC or pole-zero load reads.
    SMPzeroComplex(ckt_->CKTsolver);
    ckt_->CKTmodeWord = MODEAC;
    ckt_->CKTangularFreq = omega;
    if (pz) {
      SPcomplex s{0.0, 0.0};
      // The pole-zero load is evaluated at s = 0, so that check() can compare it with the AC load
      // at omega = 0.
      err_ = dev_->DEVpzLoad(models_, ckt_, &s);
    } else {
      err_ = dev_->DEVacLoad(models_, ckt_);
    }
    Stamp st;
    st.g = read(false);
    st.b = read(true);
    return st;
  }

  std::vector<double> states() const {
    return std::vector<double>(ckt_->CKTstates[0], ckt_->CKTstates[0] + ckt_->CKTstateCount);
  }
  void setHistory(const std::vector<double>& s) {
    // The same state vector is copied into history slots 1 and 2. Copying stops at the first slot
    // that is not allocated.
    for (int k = 1; k < 3 && ckt_->CKTstates[k]; k++) std::copy(s.begin(), s.end(), ckt_->CKTstates[k]);
  }
  int error() const { return err_; }
  CKTcircuit* ckt() { return ckt_; }

 private:
  Matrix read(bool imag) {
    Matrix m(static_cast<size_t>(n_) * n_, 0.0);
    for (int r = 1; r <= n_; r++)
      for (int col = 1; col <= n_; col++) {
        // The last argument 0 looks the element up without creating it. Entries the kind never
        // allocated stay 0 in the dense copy.
        double* e = SMPfindElement(ckt_->CKTsolver, r, col, 0);
        // Element pointers address a complex pair: e[0] is the real part and e[1] the imaginary
        // part.
        if (e) m[static_cast<size_t>(r - 1) * n_ + (col - 1)] = imag ? e[1] : e[0];
      }
    return m;
  }

  devkit::Circuit& c_;
  const Options& o_;
  CKTcircuit* ckt_;
  int kind_;
  GENmodel* models_;
  SPICEdev* dev_;
  int n_;
  int err_ = OK;
  std::vector<double> base_;
};

// Currents of a companion at V: J * v - rhs, with the size of the largest term of each row
// (the rounding of the subtraction scales with it).
void currents(const Stamp& s, const std::vector<double>& v, int n, std::vector<double>* f, std::vector<double>* scale) {
  // For a lone conductance g = 2 on equation 1 at v[1] = 1.5 with rhs 0, f[0] = 3 and scale[0] =
  // 3.
  f->assign(n, 0.0);
  scale->assign(n, 0.0);
  for (int r = 0; r < n; r++) {
    double sum = -s.rhs[r], big = std::fabs(s.rhs[r]);
    for (int c = 0; c < n; c++) {
      // v is indexed with ground at 0, hence v[c + 1] for matrix column c.
      double t = s.g[static_cast<size_t>(r) * n + c] * v[c + 1];
      sum += t;
      big = std::max(big, std::fabs(t));
    }
    (*f)[r] = sum;
    (*scale)[r] = big;
  }
}

std::string where(CKTcircuit* ckt, int r, int c) {
  // Matrix indices are 0-based, but node names are looked up by equation number, hence the + 1.
  return std::string("(") + CKTnodeName(ckt, r + 1) + ", " + CKTnodeName(ckt, c + 1) + ")";
}

bool close(double a, double b, double rtol, double atol) {
  // The test is symmetric in a and b. With rtol 1e-4, a = 1 and b = 1.00005 differ by 5e-5, which
  // is at most 1.00005e-4 + atol, so they count as close.
  return std::fabs(a - b) <= rtol * std::max(std::fabs(a), std::fabs(b)) + atol;
}

// Compares the stamped matrix of a companion with central differences of its currents.
void derivatives(Bench& b, const char* what, unsigned mode, const std::vector<double>& saved, const Options& o,
                 std::vector<std::string>* out, Matrix* stamped) {
  const int n = b.n();
  // The stamp at the unperturbed point is the reference. Its matrix is handed back through
  // stamped, which check() uses for the capacitance and AC checks.
  Stamp at = b.load(b.base(), mode, saved);
  if (b.error()) {
    out->push_back(std::string(what) + ": load failed with code " + std::to_string(b.error()));
    return;
  }
  *stamped = at.g;
  std::vector<double> f0, s0;
  currents(at, b.base(), n, &f0, &s0);
  for (int col = 0; col < n; col++) {
    bool touched = false;
    // A column counts as active if it has any nonzero stamp, or, below, if perturbing it changes
    // any current. Columns that are neither are skipped.
    for (int r = 0; r < n; r++) touched |= at.g[static_cast<size_t>(r) * n + col] != 0;
    // Central differences at h and h/2, combined to cancel the second-order error.
    std::vector<double> d[2];
    std::vector<double> scale(n, 0.0);
    for (int k = 0; k < 2; k++) {
      // With the default step 2e-3, the two passes use h = 2e-3 and h = 1e-3.
      const double h = o.step / (k + 1);
      std::vector<double> v = b.base();
      v[col + 1] += h;
      std::vector<double> fp, sp, fm, sm;
      currents(b.load(v, mode, saved), v, n, &fp, &sp);
      v[col + 1] -= 2 * h;
      currents(b.load(v, mode, saved), v, n, &fm, &sm);
      d[k].resize(n);
      for (int r = 0; r < n; r++) {
        d[k][r] = (fp[r] - fm[r]) / (2 * h);
        // Rounding in J*v - rhs scales with the largest term, and the difference divides it by h.
        // The scale therefore records the largest term over h across both passes.
        scale[r] = std::max({scale[r], sp[r] / h, sm[r] / h});
        touched |= fp[r] != fm[r];
      }
    }
    if (!touched) continue;
    for (int r = 0; r < n; r++) {
      // If d(h) = f' + c*h^2, then d(h/2) = f' + c*h^2/4, and (4*d(h/2) - d(h))/3 removes the h^2
      // term.
      const double fd = (4 * d[1][r] - d[0][r]) / 3;
      const double j = at.g[static_cast<size_t>(r) * n + col];
      // The absolute floor grows with the cancellation scale of the row, so rows with large
      // currents and small derivatives are not reported for rounding noise.
      const double floor = o.atol + 1e-10 * scale[r];
      if (!close(fd, j, o.rtol, floor)) {
        char text[256];
        snprintf(text, sizeof text, "%s element %s: stamped %.9g, difference of currents %.9g", what,
                 where(b.ckt(), r, col).c_str(), j, fd);
        out->push_back(text);
      }
    }
  }
}

void compare(CKTcircuit* ckt, const char* what, const Matrix& a, const Matrix& b, int n, double rtol, double atol,
             std::vector<std::string>* out) {
  for (int r = 0; r < n; r++)
    for (int c = 0; c < n; c++) {
      double x = a[static_cast<size_t>(r) * n + c], y = b[static_cast<size_t>(r) * n + c];
      if (!close(x, y, rtol, atol)) {
        char text[256];
        snprintf(text, sizeof text, "%s element %s: %.9g against %.9g", what, where(ckt, r, c).c_str(), x, y);
        out->push_back(text);
      }
    }
}

void setThreads(int n) {
#ifdef _OPENMP
  // Without OpenMP the request is ignored, so the thread check in check() compares two
  // single-threaded loads.
  omp_set_num_threads(n);
#else
  (void)n;
#endif
}

}  // namespace

std::vector<std::string> check(devkit::Circuit& c, const std::string& kind, const Options& o) {
  std::vector<std::string> out;
  Bench b(c, kind, o);
  CKTcircuit* ckt = b.ckt();
  const int n = b.n();
  // Without any model of the kind there is nothing to load, and a single message is returned.
  if (!b.models()) return {"no instance of " + kind + " in the circuit"};

  // Settle the stored junction voltages on the operating point, so that no limiting step
  // separates the differences from the stamps.
  for (int k = 0; k < 3; k++) b.load(b.base(), MODEDCOP | MODEINITFLOAT, {});
  // These states, taken after settling, are the starting point for every later DC and small-signal
  // load.
  const std::vector<double> dcStates = b.states();
  Matrix gdc;
  derivatives(b, "DC", MODEDCOP | MODEINITFLOAT, dcStates, o, &out, &gdc);

  Matrix cap(static_cast<size_t>(n) * n, 0.0);
  if (o.transient) {
    // One first-order step of length 1 / ag0 from a history equal to the present point.
    const double saveCoeff[2] = {ckt->CKTintegCoeffs[0], ckt->CKTintegCoeffs[1]};
    const int saveOrder = ckt->CKTintegOrder, saveMethod = ckt->CKTintegMethod;
    ckt->CKTintegOrder = 1;
    ckt->CKTintegMethod = TRAPEZOIDAL;
    ckt->CKTintegCoeffs[0] = o.ag0;
    // With coefficients ag0 and -ag0 and a history equal to the present point, a capacitance C
    // adds ag0*C to the conductance. For example, with ag0 = 1e9 and C = 1e-12, it adds 1e-3 S.
    ckt->CKTintegCoeffs[1] = -o.ag0;
    ckt->CKTcurStep = ckt->CKTpastSteps[0] = ckt->CKTpastSteps[1] = 1.0 / o.ag0;
    // This load produces the transient states at the base point. They then become both the history
    // and the starting states of the differenced loads.
    b.load(b.base(), MODETRAN | MODEINITFLOAT, dcStates);
    std::vector<double> tranStates = b.states();
    b.setHistory(tranStates);
    Matrix gtran;
    derivatives(b, "transient", MODETRAN | MODEINITFLOAT, tranStates, o, &out, &gtran);
    // Dividing the extra transient conductance by ag0 recovers the capacitance matrix. That matrix
    // stays all zero when the transient check is off.
    for (size_t k = 0; k < cap.size(); k++) cap[k] = (gtran[k] - gdc[k]) / o.ag0;
    ckt->CKTintegCoeffs[0] = saveCoeff[0];
    ckt->CKTintegCoeffs[1] = saveCoeff[1];
    ckt->CKTintegOrder = saveOrder;
    ckt->CKTintegMethod = saveMethod;
  }

  if (o.smallSignal && b.dev()->DEVacLoad) {
    // The small-signal pass stores the operating point's small-signal values.
    b.load(b.base(), MODEDCOP | MODEINITSMSIG, dcStates);
    Stamp ac = b.complexLoad(o.omega, false);
    // The error is reported, but the comparisons still run on whatever the load stamped.
    if (b.error()) out.push_back("AC load failed with code " + std::to_string(b.error()));
    compare(ckt, "AC real part against DC", ac.g, gdc, n, o.rtol, o.atol, &out);
    // The capacitance is only known when the transient pass ran, so the imaginary part is checked
    // only then.
    if (o.transient) {
      Matrix c2(ac.b.size());
      for (size_t k = 0; k < c2.size(); k++) c2[k] = ac.b[k] / o.omega;
      // The tolerance is looser than rtol, and the floor is scaled down, because capacitances are
      // far smaller than conductances.
      compare(ckt, "AC imaginary part over omega against capacitance", c2, cap, n, 1e-3, o.atol * 1e-3 + 1e-18,
              &out);
    }
    if (b.dev()->DEVpzLoad) {
      // Both loads use omega = 0. The pole-zero error code overwrites the AC one, so only the
      // second call's error is reported.
      Stamp at0 = b.complexLoad(0.0, false);
      Stamp pz = b.complexLoad(0.0, true);
      if (b.error()) out.push_back("pole-zero load failed with code " + std::to_string(b.error()));
      // The tolerances 1e-12 and 1e-300 require the two loads to agree to rounding.
      compare(ckt, "pole-zero at s=0 against AC at f=0 (real)", pz.g, at0.g, n, 1e-12, 1e-300, &out);
      compare(ckt, "pole-zero at s=0 against AC at f=0 (imaginary)", pz.b, at0.b, n, 1e-12, 1e-300, &out);
    }
  }

  if (o.threads) {
    setThreads(1);
    Stamp one = b.load(b.base(), MODEDCOP | MODEINITFLOAT, dcStates);
    setThreads(8);
    Stamp eight = b.load(b.base(), MODEDCOP | MODEINITFLOAT, dcStates);
    setThreads(1);
    // A bitwise comparison counts any difference, including 0.0 against -0.0, as a mismatch.
    if (memcmp(one.g.data(), eight.g.data(), one.g.size() * sizeof(double)) != 0 ||
        memcmp(one.rhs.data(), eight.rhs.data(), one.rhs.size() * sizeof(double)) != 0)
      out.push_back("stamps of 1 and 8 load threads differ");
  }
  return out;
}

}  // namespace verifier
