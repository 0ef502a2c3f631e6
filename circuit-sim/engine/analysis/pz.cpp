// The pole-zero analysis: the circuit matrix rebuilt for complex frequency s with the port
// columns arranged so that its determinant vanishes at the poles (or zeros), and a
// one-dimensional root search over s that deflates the roots already found.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "acshared.h"
#include "alloc.h"
#include "analysis.h"
#include "enghooks.h"
#include "frontend.h"
#include "niter.h"

namespace {

// ISAROOT marks trials taken as roots, which are excluded from bracketing. ISAREPEAT marks a root
// that was hit again. ISAMINIMA marks a trial where the search switched to a complex step.
enum : int { ISAROOT = 2, ISAREPEAT = 4, ISAMINIMA = 16 };
// How update placed the newest trial relative to the left/centre/right bracket; forced reads the
// last one.
enum Move { M_NONE, M_NEAR_LEFT, M_MID_LEFT, M_FAR_LEFT, M_NEAR_RIGHT, M_FAR_RIGHT, M_MID_RIGHT };
// How the next trial point is generated, as chosen by choose.
enum Step { S_GUESS, S_SPLIT_LEFT, S_SPLIT_RIGHT, S_MULLER, S_SYM, S_COMPLEX_INIT, S_COMPLEX_GUESS };

// A complex value as mantissa (larger part scaled into [0.5, 1]) and base-2 exponent.
struct Scaled {
  // The determinant can overflow a double, so values carry a separate power-of-two exponent.
  double re = 0, im = 0;
  int e = 0;
};

// Example: (3, -1, 0). frexp(3) = 0.75 * 2^2, so the result is (0.75, -0.25, 2). Zero always
// becomes (0, 0, 0).
Scaled normalise(double re, double im, int e) {
  double big = std::max(std::fabs(re), std::fabs(im));
  if (big == 0) return {0, 0, 0};
  int shift = 0;
  std::frexp(big, &shift);  // big = f * 2^shift, f in [0.5, 1)
  return {std::ldexp(re, -shift), std::ldexp(im, -shift), e + shift};
}

Scaled mul(Scaled a, double re, double im) {
  return normalise(a.re * re - a.im * im, a.re * im + a.im * re, a.e);
}

Scaled divide(Scaled a, double re, double im) {
  double d = re * re + im * im;
  return normalise((a.re * re + a.im * im) / d, (a.im * re - a.re * im) / d, a.e);
}

// Real difference A - B of two real scaled values (operands more than 2^50 apart drop the
// smaller one).
Scaled diffReal(const Scaled& a, const Scaled& b) {
  // Example: a = 0.5*2^3 (4) and b = 0.75*2^1 (1.5). Aligned to exponent 3, b becomes 0.1875, and
  // 0.3125 normalises to 0.625*2^2 = 2.5.
  if (a.re == 0) return {-b.re, 0, b.e};
  if (b.re == 0) return a;
  int e = std::max(a.e, b.e);
  double am = a.e - e < -50 ? 0 : std::ldexp(a.re, a.e - e);
  double bm = b.e - e < -50 ? 0 : std::ldexp(b.re, b.e - e);
  return normalise(am - bm, 0, e);
}

int cls(double v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

bool smaller(const Scaled& a, const Scaled& b) {
  // Compares by exponent first, which matches magnitude order only for normalised values. The
  // imaginary part is ignored.
  return a.e < b.e || (a.e == b.e && std::fabs(a.re) < std::fabs(b.re));
}

// One trial point s, kept in a list sorted by real part, then imaginary part. raw is the
// determinant and def is the determinant divided by the product over known roots. multiplicity
// counts root repeats, and count counts how often a new trial landed too close to this one.
struct Trial {
  SPcomplex s{0, 0};
  Scaled raw, def;
  Trial* next = nullptr;
  Trial* prev = nullptr;
  int multiplicity = 0;
  int flags = 0;
  int seq = 0;
  int count = 0;
};

// Only trials that are neither roots nor minima take part in bracketing.
bool plain(const Trial* t) { return !(t->flags & (ISAROOT | ISAMINIMA)); }
Trial* prevPlain(Trial* t) {
  for (t = t ? t->prev : nullptr; t && !plain(t); t = t->prev) {
  }
  return t;
}
Trial* nextPlain(Trial* t) {
  for (t = t ? t->next : nullptr; t && !plain(t); t = t->next) {
  }
  return t;
}

// One pole or zero search. It owns its trial list, which is why copying is deleted. left_, centre_
// and right_ are neighbouring plain trials. NIpzTrapped records a real sign change between left
// and centre (1) or centre and right (2), or a trapped minimum of |def| (3).
class Search {
 public:
  Search(CKTcircuit* ckt, PZjob* job) : ckt_(ckt), job_(job) {}
  ~Search() {
    for (Trial* t = head_; t;) {
      Trial* n = t->next;
      delete t;
      t = n;
    }
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  int run(std::vector<Trial>* roots);

 private:
  void reset();
  Step choose();
  Step forced();
  int evaluate(Trial* t, const Scaled& product);
  void insert(Trial* t, Trial* after);
  void unlink(Trial* t);
  void rootFound(Trial* r);
  void update(Trial* t);
  bool keepGoing() const;

  CKTcircuit* ckt_;
  PZjob* job_;
  Trial* head_ = nullptr;
  // The trial re-centring starts from; unlink moves it to a neighbour when it is removed.
  Trial* anchor_ = nullptr;
  Trial* left_ = nullptr;
  Trial* centre_ = nullptr;
  Trial* right_ = nullptr;
  Move lastMove_ = M_NONE;
  int consec_ = 0;
  // Start with low above high to mean "no guess yet", so the first guess is 0.
  double high_ = -1, low_ = 1;
  int dir_ = 0;
  int numRoots_ = 0;
  int trials_ = 0;
  int seq_ = 1;
  int limit_ = 0;
};

// Re-centres the bracket on the first plain trial found from the anchor.
void Search::reset() {
  NIpzTrapped = 0;
  consec_ = 0;
  centre_ = anchor_;
  while (centre_ && !plain(centre_)) centre_ = centre_->next;
  left_ = prevPlain(centre_);
  right_ = nextPlain(centre_);
}

// After more than three identical moves while trapped, a split toward the other side is forced so
// the bracket keeps shrinking. For example, repeated M_NEAR_LEFT forces S_SPLIT_RIGHT.
Step Search::forced() {
  consec_ = 0;
  switch (lastMove_) {
    case M_NEAR_LEFT: return S_SPLIT_RIGHT;
    case M_MID_LEFT: return S_SPLIT_LEFT;
    case M_NEAR_RIGHT: return S_SPLIT_LEFT;
    case M_MID_RIGHT: return S_SPLIT_RIGHT;
    default: return S_SYM;  // far moves or none: a symmetric step inside the trap
  }
}

Step Search::choose() {
  // Each pass moves or refills the bracket until a step is decided; the guard bounds the number of
  // passes.
  for (int guard = 0; guard < 10000; guard++) {
    if (!centre_) {
      if (left_ && left_->s.imag != 0) return S_COMPLEX_GUESS;
      NIpzTrapped = 0;
      dir_ = 0;
      centre_ = anchor_;
      while (centre_ && !plain(centre_)) centre_ = centre_->next;
      left_ = prevPlain(centre_);
      right_ = nextPlain(centre_);
      if (!left_ || !centre_) return S_GUESS;
      if (right_) continue;
      return S_GUESS;
    }
    if (centre_->flags & ISAMINIMA) {
      NIpzTrapped = 0;
      return S_COMPLEX_INIT;
    }
    if (!left_) {
      NIpzTrapped = 0;
      if (right_) {
        dir_ = -1;
        left_ = prevPlain(centre_);
        if (left_) continue;
        return S_GUESS;
      }
      dir_ = 1;
      right_ = nextPlain(centre_);
      return S_GUESS;
    }
    if (left_->s.imag != 0) {
      NIpzTrapped = 0;
      return right_ ? S_MULLER : S_COMPLEX_GUESS;
    }
    if (!right_) {
      NIpzTrapped = 0;
      dir_ = 1;
      right_ = nextPlain(centre_);
      if (right_) continue;
      return S_GUESS;
    }
    // A sign change of the deflated real part between neighbours brackets a real root.
    int cl = cls(left_->def.re), cc = cls(centre_->def.re), cr = cls(right_->def.re);
    if (cl != cc) {
      if (consec_ >= 3 && NIpzTrapped == 1) return forced();
      NIpzTrapped = 1;
      return S_SYM;
    }
    if (cc != cr) {
      if (consec_ >= 3 && NIpzTrapped == 2) return forced();
      NIpzTrapped = 2;
      return S_SYM;
    }
    Scaled d01 = diffReal(centre_->def, left_->def);
    Scaled d12 = diffReal(right_->def, centre_->def);
    if (NIpzTrapped) {
      if (consec_ >= 3 && NIpzTrapped == 3) return forced();
      NIpzTrapped = 3;
      if (cls(d01.re) != cls(d12.re)) return S_SYM;
      return smaller(d12, d01) ? S_SPLIT_LEFT : S_SPLIT_RIGHT;
    }
    enum { WIDEN, SHIFT_LEFT, SHIFT_RIGHT, EXT_LEFT, EXT_RIGHT, SYM } act;
    // If both differences are more than 2^10 below the values, the curve is flat here, so the
    // bracket widens on the side with the smaller gap.
    if (d01.e + 10 < std::min(left_->def.e, centre_->def.e) && d12.e + 10 < std::min(centre_->def.e, right_->def.e)) {
      act = WIDEN;
    } else {
      int a = cls(d01.re), b = cls(d12.re);
      // Monotonic values shift toward smaller magnitude. For example, all positive and rising left
      // to right gives a = b = cc = 1, so the bracket shifts left.
      if (a == b && a != 0)
        act = (cc == a) ? SHIFT_LEFT : SHIFT_RIGHT;
      else if (a < 0 && b > 0)
        act = cc > 0 ? SYM : WIDEN;
      else if (a > 0 && b < 0)
        act = cc < 0 ? SYM : WIDEN;
      else if (a == 0 && b == 0)
        act = cc == 0 ? SYM : WIDEN;
      else if (b == 0)
        act = EXT_RIGHT;
      else
        act = EXT_LEFT;
    }
    if (act == SYM) {
      NIpzTrapped = 3;
      return S_SYM;
    }
    if (consec_ >= 3) return forced();
    if (act == WIDEN) {
      double rg = right_->s.real - centre_->s.real, lg = centre_->s.real - left_->s.real;
      act = rg < lg ? EXT_RIGHT : EXT_LEFT;
    }
    switch (act) {
      case EXT_RIGHT:
        dir_ = 1;
        right_ = nextPlain(right_);
        if (!right_) return S_GUESS;
        continue;
      case EXT_LEFT:
        dir_ = -1;
        left_ = prevPlain(left_);
        if (!left_) return S_GUESS;
        continue;
      case SHIFT_RIGHT: {
        dir_ = 1;
        Trial* oldRight = right_;
        left_ = centre_;
        centre_ = oldRight;
        right_ = nextPlain(oldRight);
        if (!right_) return S_GUESS;
        continue;
      }
      case SHIFT_LEFT: {
        dir_ = -1;
        Trial* oldLeft = left_;
        right_ = centre_;
        centre_ = oldLeft;
        left_ = prevPlain(oldLeft);
        if (!left_) return S_GUESS;
        continue;
      }
      default: return S_GUESS;
    }
  }
  return S_GUESS;
}

// Loads the matrix at s and factors it. A singular factorisation or a zero determinant marks the
// trial as a root with zero values. Otherwise def is the determinant times PZnumswaps divided by
// the deflation product, with the product's exponent subtracted separately because divide uses
// only mantissas.
int Search::evaluate(Trial* t, const Scaled& product) {
  SMPmatrix* m = ckt_->CKTsolver;
  ckt_->CKTnewtonFlags |= NIPZSHOULDREORDER;
  PZloadColumns cols{job_->PZbalance_col, job_->PZsolution_col, job_->PZdrive_pptr, job_->PZdrive_nptr};
  SPcomplex s = t->s;
  CKTpoleZeroLoad(ckt_, &s, &cols);
  int err = SMPfactorComplex(m, 1e-30, 0.0, nullptr);
  job_->PZnumswaps = 1;
  if (err != E_SINGULAR) {
    ckt_->CKTnewtonFlags &= ~NIPZSHOULDREORDER;
    double mant[2] = {0, 0};
    int exp2 = 0;
    err = SMPdeterminantBase2(m, mant, &exp2);
    if (err && err != E_SINGULAR) return err;
    if (err != E_SINGULAR && (mant[0] != 0 || mant[1] != 0)) {
      t->raw = normalise(mant[0] * job_->PZnumswaps, mant[1] * job_->PZnumswaps, exp2);
      Scaled d = divide(t->raw, product.re, product.im);
      d.e -= product.e;
      t->def = d.re == 0 && d.im == 0 ? Scaled{} : d;
      return OK;
    }
  }
  t->raw = t->def = Scaled{};
  t->flags |= ISAROOT;
  return OK;
}

// A null after makes t the new head; the first trial ever inserted also becomes the anchor.
void Search::insert(Trial* t, Trial* after) {
  if (!head_) {
    head_ = anchor_ = t;
    return;
  }
  if (!after) {
    t->next = head_;
    head_->prev = t;
    head_ = t;
    return;
  }
  t->prev = after;
  t->next = after->next;
  if (after->next) after->next->prev = t;
  after->next = t;
}

// Also clears any bracket pointer to t, since t is deleted here.
void Search::unlink(Trial* t) {
  if (anchor_ == t) anchor_ = t->next ? t->next : t->prev;
  if (t->prev) t->prev->next = t->next;
  if (t->next) t->next->prev = t->prev;
  if (head_ == t) head_ = t->next;
  if (left_ == t) left_ = nullptr;
  if (centre_ == t) centre_ = nullptr;
  if (right_ == t) right_ = nullptr;
  delete t;
}

void Search::rootFound(Trial* r) {
  // A complex root counts twice, for its conjugate.
  numRoots_ += r->s.imag != 0 ? 2 : 1;
  if (r->multiplicity == 0) {
    r->multiplicity = 1;
    r->flags |= ISAROOT;
  }
  // Every non-root trial is divided by the new root: by (s - r) for a real root, or by |s - r|^2
  // for a complex pair. Only real trials relatively far away survive. For a root at 0, a trial
  // needs |s| of at least 1 (1/200 = 0.005). The rest are deleted, and the trial counter restarts.
  for (Trial* v = head_; v;) {
    Trial* next = v->next;
    if (!(v->flags & ISAROOT)) {
      double dre = r->s.real - v->s.real, dim = r->s.imag - v->s.imag;
      double measure;
      if (r->s.imag != 0) {
        double mag2 = dre * dre + dim * dim;
        v->def = divide(v->def, mag2, 0);
        measure = mag2;
      } else {
        v->def = divide(v->def, dre, dim);
        measure = std::fabs(dre);
      }
      if (v->s.imag == 0 && measure / (std::fabs(r->s.real) + 200) >= 0.005)
        v->flags &= ~ISAMINIMA;
      else
        unlink(v);
    }
    v = next;
  }
  trials_ = 0;
  reset();
}

// Complex trials shift the bracket left. Empty slots are filled first. Otherwise the trial
// replaces the side it falls on, or becomes the centre when untrapped or when it has smaller
// |def|. consec_ counts identical moves while trapped.
void Search::update(Trial* t) {
  if (t->s.imag != 0) {
    right_ = centre_;
    centre_ = left_;
    left_ = t;
    return;
  }
  if (!centre_) {
    centre_ = t;
    return;
  }
  double x = t->s.real;
  if (!right_ && x > centre_->s.real) {
    right_ = t;
    return;
  }
  if (!left_ && x <= centre_->s.real) {
    left_ = t;
    return;
  }
  if (t->flags & ISAMINIMA) {
    centre_ = t;
    return;
  }
  Move move;
  bool trapped = NIpzTrapped != 0;
  if (left_ && x < left_->s.real) {
    right_ = centre_;
    centre_ = left_;
    left_ = t;
    move = M_FAR_LEFT;
  } else if (left_ && x < centre_->s.real) {
    if (!trapped || smaller(t->def, centre_->def)) {
      right_ = centre_;
      centre_ = t;
      move = M_MID_LEFT;
    } else {
      left_ = t;
      move = M_NEAR_LEFT;
    }
  } else if (right_ && x < right_->s.real) {
    if (!trapped || smaller(t->def, centre_->def)) {
      left_ = centre_;
      centre_ = t;
      move = M_MID_RIGHT;
    } else {
      right_ = t;
      move = M_NEAR_RIGHT;
    }
  } else {
    left_ = centre_;
    centre_ = right_;
    right_ = t;
    move = M_FAR_RIGHT;
  }
  if (!trapped)
    consec_ = 0;
  else
    consec_ = move == lastMove_ ? consec_ + 1 : 0;
  lastMove_ = move;
}

bool Search::keepGoing() const {
  // Stops when guesses span 1e35, roots reach the matrix size, 200 trials pass without a root, or
  // an untrapped bracket exceeds 1e22 in width.
  return high_ - low_ < 1e35 && numRoots_ < limit_ && trials_ < 200 &&
         (!left_ || !right_ || NIpzTrapped || right_->s.real - left_->s.real < 1e22);
}

int Search::run(std::vector<Trial>* roots) {
  NIpzComplexMag = 0;
  NIpzComplexExp = 0;
  limit_ = SMPsize(ckt_->CKTsolver);
  ckt_->CKTnewtonFlags |= NIPZSHOULDREORDER;
  reset();
  int result = OK;
  IFfrontEnd* fe = ENGfrontEnd();
  do {
    Step step = choose();
    trials_++;
    Trial* t = new Trial;
    t->seq = seq_++;
    switch (step) {
      case S_GUESS: {
        double s;
        // Guesses go outward by factors of 10. After 0, going right gives 1, 10, 100, and going
        // left gives -1, -10.
        if (low_ > high_)
          s = 0;
        else if (dir_ > 0)
          s = high_ > 0 ? 10 * high_ : 1;
        else
          s = low_ < 0 ? 10 * low_ : -1;
        high_ = std::max(high_, s);
        low_ = std::min(low_, s);
        t->s.real = s;
        t->s.imag = centre_ ? centre_->s.imag : 0;
        break;
      }
      case S_SPLIT_LEFT:
        // A point one third of the way from the centre toward the left trial.
        t->s.real = (2 * centre_->s.real + left_->s.real) / 3;
        break;
      case S_SPLIT_RIGHT:
        t->s.real = (2 * centre_->s.real + right_->s.real) / 3;
        break;
      case S_MULLER:
      case S_SYM: {
        PZtrial a{}, b{}, c{}, out{};
        Trial* src[3] = {left_, centre_, right_};
        PZtrial* set[3] = {&a, &b, &c};
        for (int i = 0; i < 3; i++) {
          set[i]->s = src[i]->s;
          set[i]->f_raw.real = src[i]->def.re;
          set[i]->f_raw.imag = src[i]->def.im;
          set[i]->mag_raw = src[i]->def.e;
        }
        int err = step == S_MULLER ? NIpzTrialComplex(set, &out) : NIpzTrialSymmetric(set, &out);
        if (err) {
          delete t;
          return err;
        }
        t->s = out.s;
        if (step == S_SYM) {
          double l = left_->s.real, x = centre_->s.real, r = right_->s.real, v = t->s.real;
          // Keeps the estimate inside the trapped half-interval; otherwise its midpoint is used.
          if (NIpzTrapped == 1 && (v < l || v > x)) t->s.real = (l + x) / 2;
          if (NIpzTrapped == 2 && (v < x || v > r)) t->s.real = (x + r) / 2;
          if (NIpzTrapped == 3 && (v <= l || (v == x && t->s.imag == centre_->s.imag) || v >= r)) {
            double mid = (l + r) / 2;
            if (mid == x) mid = (lastMove_ == M_MID_LEFT || lastMove_ == M_NEAR_RIGHT) ? (x + l) / 2 : (x + r) / 2;
            t->s.real = mid;
          }
          t->s.imag = 0;
        }
        break;
      }
      case S_COMPLEX_INIT:
        t->s.real = centre_->s.real;
        // The imaginary start comes from the shared complex estimate, or 10000 when there is none
        // or it is below 2^-9.
        t->s.imag = (NIpzComplexMag == 0 || NIpzComplexExp < -9) ? 10000 : std::ldexp(NIpzComplexMag, NIpzComplexExp);
        NIpzComplexMag = 0;
        break;
      case S_COMPLEX_GUESS:
        t->s.real = left_->s.real;
        t->s.imag = right_ ? 1e12 : 1e8;
        break;
    }
    // Only the upper half plane is searched; conjugates are added when results are written.
    t->s.imag = std::fabs(t->s.imag);

    // Place the trial, deflate by the known roots and look for a trial too close to it.
    Trial* after = nullptr;
    Trial* close = nullptr;
    // 0.5 * 2^1 is 1, the empty product.
    Scaled product{0.5, 0, 1};
    for (int pass = 0; pass < 2; pass++) {
      after = nullptr;
      close = nullptr;
      product = Scaled{0.5, 0, 1};
      for (Trial* u = head_; u; u = u->next) {
        double dre = u->s.real - t->s.real, dim = u->s.imag - t->s.imag;
        if (dre < 0 || (dre == 0 && dim < 0)) after = u;
        bool isRoot = u->flags & ISAROOT;
        // A trial is too close if it shares the imaginary part and is within a relative 1e-6 of a
        // root, or within 1e-12 of another trial.
        bool tooClose = dim == 0 && (isRoot ? std::fabs(dre) / (std::fabs(u->s.real) + 10.000000000000002) < 1e-6
                                            : std::fabs(dre) / (std::fabs(u->s.real) + 1e-8) < 1e-12);
        if (tooClose && !close) close = u;
        if (NIpzTrapped == 0 && u != close) u->count = 0;
        if (isRoot) {
          double f = dim == 0 ? dre : dre * dre + dim * dim;
          for (int k = 0; k < u->multiplicity; k++) product = mul(product, f, 0);
        }
      }
      // Only one relocation per trial, and none once the close trial has been hit more than twice.
      if (!close || pass == 1 || close->count > 2) break;
      double x = centre_ ? centre_->s.real : t->s.real;
      bool centreRoot = centre_ && (centre_->flags & ISAROOT);
      double delta = 1e-6 * x + 1e-5;
      double xl = centreRoot ? x - delta : x, xr = centreRoot ? x + delta : x;
      Trial* p = centre_ ? centre_->prev : nullptr;
      Trial* n = centre_ ? centre_->next : nullptr;
      // With no neighbour, the point goes about ten times further out. For example, xl = 0 gives L
      // = -5.
      double L = p ? (xl + p->s.real) / 2 : (xl - (std::fabs(xl) + 1) * 10) / 2;
      double R = n ? (xr + n->s.real) / 2 : (xr + (std::fabs(xr) + 1) * 10) / 2;
      if (NIpzTrapped == 2)
        t->s.real = R;
      else if (NIpzTrapped == 1)
        t->s.real = L;
      else
        t->s.real = std::fabs(L - x) > std::fabs(R - x) ? L : R;
      close->count++;
    }
    // Still close: near a root, its multiplicity grows. Near a trapped minimum with a complex
    // estimate, the search switches to complex. Otherwise the trial itself is accepted as a root.
    if (close) {
      close->count = 0;
      if (close->flags & ISAROOT) {
        delete t;
        close->multiplicity++;
        close->flags |= ISAREPEAT;
        rootFound(close);
      } else if (NIpzTrapped == 3 && NIpzComplexMag != 0 && NIpzComplexExp >= -9) {
        delete t;
        close->flags |= ISAMINIMA;
        left_ = right_ = nullptr;
        centre_ = close;
      } else {
        t->flags |= ISAROOT;
        insert(t, after);
        rootFound(t);
      }
    } else {
      int err = evaluate(t, product);
      if (err) {
        delete t;
        return err;
      }
      insert(t, after);
      if (t->flags & ISAROOT)
        rootFound(t);
      else
        update(t);
    }
    if (fe->IFpause()) {
      fe->IFreportf(ERR_WARNING, "Pole-Zero analysis interrupted; %d trials, %d roots\n", seq_, numRoots_);
      result = E_PAUSE;
      break;
    }
  } while (keepGoing());

  // As many roots as trials means every point was singular, which is reported as a short.
  if (result == OK && numRoots_ >= seq_ - 1) {
    setPendingErrorText("The input signal is shorted on the way to the output");
    return E_SHORT;
  }
  for (Trial* t = head_; t; t = t->next)
    if (t->flags & ISAROOT) roots->push_back(*t);
  if (trials_ >= 200)
    fe->IFreportf(ERR_WARNING, "Pole-zero iteration limit reached; giving up after %d trials", seq_);
  return result;
}

// Rebuilds the matrix for the pole or zero search and arranges the port columns.
int matrixSetup(CKTcircuit* ckt, PZjob* job, int which) {
  NIfree(ckt);
  int err = NIcreate(ckt);
  if (err) return err;
  ckt->CKTstateCount = 0;
  for (int kind = 0; kind < CKTkinds(ckt); kind++) {
    SPICEdev* d = DEVices[kind];
    if (d && d->DEVpzSetup && ckt->CKTmodelHeads[kind]) {
      err = d->DEVpzSetup(ckt->CKTsolver, ckt->CKTmodelHeads[kind], ckt, &ckt->CKTstateCount);
      if (err) return err;
    }
  }
  int pPos, pNeg;
  if (which == PZ_DO_ZEROS) {
    pPos = job->PZout_pos;
    pNeg = job->PZout_neg;
  } else {
    pPos = job->PZin_pos;
    pNeg = job->PZin_neg;
  }
  job->PZdrive_pptr = job->PZdrive_nptr = nullptr;
  job->PZbalance_col = job->PZsolution_col = 0;
  if (!(which == PZ_DO_POLES && job->PZinput_type == PZ_IN_CUR)) {
    int rowPos = job->PZin_pos, rowNeg = job->PZin_neg;
    if (pPos != 0) {
      job->PZsolution_col = pPos;
      job->PZbalance_col = pNeg;
    } else {
      job->PZsolution_col = pNeg;
      job->PZbalance_col = 0;
      std::swap(rowPos, rowNeg);
    }
    if (rowPos) job->PZdrive_pptr = SMPgetElement(ckt->CKTsolver, rowPos, job->PZsolution_col);
    if (rowNeg) job->PZdrive_nptr = SMPgetElement(ckt->CKTsolver, rowNeg, job->PZsolution_col);
  }
  job->PZnumswaps = 1;
  ENGprintf(stdout, "Using SPARSE 1.3 as Direct Linear Solver\n");
  return NIallocVectors(ckt) ? E_NOMEM : OK;
}

}  // namespace

int PZan(CKTcircuit* ckt, int) {
  PZjob* job = reinterpret_cast<PZjob*>(ckt->CKTactiveJob);
  IFfrontEnd* fe = ENGfrontEnd();
  if (CKTuseKLU(ckt)) {
    ENGprintf(stderr, "Error: Pole/zero analysis is not (yet) supported with 'option KLU'.\n");
    ENGprintf(stderr, "    Use 'option sparse' instead.\n");
    return E_UNSUPP;
  }
  // The first of these names that exists as a device kind decides the check.
  for (const char* line : {"transmission line", "Tranline", "LTRA"}) {
    int kind = CKTkindIndex(line);
    if (kind < 0) continue;
    if (kind < CKTkinds(ckt) && ckt->CKTmodelHeads[kind]) {
      setPendingErrorText("Transmission lines not supported");
      return E_XMISSIONLINE;
    }
    break;
  }
  job->PZnPoles = job->PZnZeros = 0;
  if (job->PZin_pos == job->PZin_neg) {
    setPendingErrorText("Input is shorted");
    return E_SHORT;
  }
  if (job->PZout_pos == job->PZout_neg) {
    setPendingErrorText("Output is shorted");
    return E_SHORT;
  }
  if (job->PZinput_type == PZ_IN_VOL) {
    if (job->PZin_pos == job->PZout_pos && job->PZin_neg == job->PZout_neg) {
      setPendingErrorText("Transfer function is unity");
      return E_INISOUT;
    }
    if (job->PZin_pos == job->PZout_neg && job->PZin_neg == job->PZout_pos) {
      setPendingErrorText("Transfer function is -1");
      return E_INISOUT;
    }
  }
  unsigned uic = ckt->CKTmodeWord & MODEUIC;
  // The operating point and small-signal load supply the linearised models that the pole-zero load
  // uses.
  int err = CKToperatingPoint(ckt, uic | MODEDCOP | MODEINITJCT, uic | MODEDCOP | MODEINITFLOAT, ckt->CKTopIterLimit);
  if (err) return err;
  err = ACsmallSignalLoad(ckt);
  if (err) return err;
  err = ACkeepOpInfo(ckt, "Distortion Operating Point");
  if (err) return err;

  std::vector<Trial> poles, zeros;
  // Poles and zeros each get a freshly built matrix and their own Search.
  if (job->PZwhich & PZ_DO_POLES) {
    err = matrixSetup(ckt, job, PZ_DO_POLES);
    if (err) return err;
    Search search(ckt, job);
    err = search.run(&poles);
    if (err) return err;
  }
  if (job->PZwhich & PZ_DO_ZEROS) {
    err = matrixSetup(ckt, job, PZ_DO_ZEROS);
    if (err) return err;
    Search search(ckt, job);
    err = search.run(&zeros);
    if (err) return err;
  }
  std::vector<IFcomplex> values;
  // Each root is repeated by its multiplicity, and a complex root adds its conjugate. count
  // receives the running total, so the zero count is recomputed afterwards.
  auto expand = [&](const std::vector<Trial>& list, int* count) {
    for (const Trial& r : list)
      for (int k = 0; k < r.multiplicity; k++) {
        values.push_back({r.s.real, r.s.imag});
        if (r.s.imag != 0) values.push_back({r.s.real, -r.s.imag});
      }
    *count = static_cast<int>(values.size());
  };
  expand(poles, &job->PZnPoles);
  size_t nPoles = values.size();
  expand(zeros, &job->PZnZeros);
  job->PZnZeros = static_cast<int>(values.size() - nPoles);
  std::vector<IFuid> names;
  for (size_t i = 0; i < values.size(); i++) {
    // Numbering is 1-based within each group. For example, 3 poles and 2 zeros give
    // pole(1)..pole(3), zero(1), zero(2).
    char* text = i < nPoles ? tprintf("pole(%-u)", static_cast<unsigned>(i + 1))
                            : tprintf("zero(%-u)", static_cast<unsigned>(i - nPoles + 1));
    IFuid uid = nullptr;
    fe->IFmakeUid(ckt, &uid, nullptr, text, UID_OTHER, nullptr);
    tfree(text);
    names.push_back(uid);
  }
  void* plot = nullptr;
  // Values are written only when the plot opens; the result is OK either way.
  if (fe->OUTpOpen(ckt, &job->head, job->head.JOBname, nullptr, IF_REAL, static_cast<int>(names.size()),
                   names.data(), IF_COMPLEX, &plot) == OK) {
    IFvalue values_;
    values_.v.numValue = static_cast<int>(values.size());
    values_.v.vec.cVec = values.data();
    fe->OUTpData(plot, nullptr, &values_);
    fe->OUTpClose(plot);
  }
  return OK;
}
