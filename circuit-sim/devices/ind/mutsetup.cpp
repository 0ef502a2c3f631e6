// Mutual inductor set-up and temperature, with the check of each inductive system (a set
// of inductors joined by couplings) for positive definiteness, duplicates and gaps.
#include <cmath>
#include <vector>

#include "alloc.h"
#include "inddefs.h"

// The two off-diagonal entries linking the coupled branches. Branch 0 is used for an inductor not
// yet resolved.
int MUTelements(MUTinstance* h, DEVelem* out) {
  int b1 = h->ind1 ? h->ind1->branch : 0, b2 = h->ind2 ? h->ind2->branch : 0;
  out[0] = {&h->br1br2, b1, b2};
  out[1] = {&h->br2br1, b2, b1};
  return 2;
}

// Treats an inductor kind index of 0 or less as unavailable. Each coupling's inductor names are
// resolved once; pointers already bound are kept. A missing name, or a name belonging to another
// device kind, stops setup with E_NOTFOUND. Otherwise the two branch-to-branch elements are
// allocated.
int MUTsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int*) {
  int indKind = CKTkindIndex("Inductor");
  if (indKind <= 0) {
    DEVreport(ERR_PANIC, "mutual inductor, but inductors not available!");
    return E_PANIC;
  }
  for (GENmodel* gm = models; gm; gm = gm->GENnextModel)
    for (GENinstance* g = gm->GENinstances; g; g = g->GENnextInstance) {
      MUTinstance* h = reinterpret_cast<MUTinstance*>(g);
      for (int k = 0; k < 2; k++) {
        // This is a reference, so the binding below writes straight into ind1 or ind2.
        INDinstance*& ind = k == 0 ? h->ind1 : h->ind2;
        IFuid name = k == 0 ? h->indName1 : h->indName2;
        if (ind) continue;
        GENinstance* found = name ? CKTfndDev(ckt, name) : nullptr;
        // A name that belongs to another kind of device is no inductor either.
        if (!found || found->GENmodPtr->GENmodType != indKind) {
          DEVreport(ERR_FATAL, "%s: coupling to non-existent inductor %s.", g->GENname, name ? name : "");
          return E_NOTFOUND;
        }
        ind = reinterpret_cast<INDinstance*>(found);
      }
      DEVelem e[2];
      MUTelements(h, e);
      for (auto& el : e)
        if (!DEVgetElement(matrix, el.ptr, el.row, el.col)) return E_NOMEM;
    }
  return OK;
}

namespace {

// Pushes the inductor at the front of the system's list and counts it. The caller only passes
// inductors that are in no system yet.
void addToSystem(INDsystem* sys, INDinstance* ind) {
  ind->system = sys;
  ind->systemNext = sys->first;
  sys->first = ind;
  sys->size++;
}

// Merges system FROM into INTO: its inductors and couplings go in front of INTO's.
void merge(INDsystem* into, INDsystem* from) {
  // Walks FROM's lists to their tails so both can be spliced ahead of INTO's without copying.
  INDinstance* last = nullptr;
  for (INDinstance* i = from->first; i; i = i->systemNext) {
    i->system = into;
    last = i;
  }
  if (last) {
    last->systemNext = into->first;
    into->first = from->first;
  }
  MUTinstance* lastK = nullptr;
  for (MUTinstance* k = from->couplings; k; k = k->systemNext) lastK = k;
  if (lastK) {
    lastK->systemNext = into->couplings;
    into->couplings = from->couplings;
  }
  into->size += from->size;
  // FROM is left empty but not freed. MUTtemp skips it because its size is 0, and frees it with
  // the rest.
  from->size = 0;
  from->first = nullptr;
  from->couplings = nullptr;
}

// Builds a dense n×n matrix with the inductances on the diagonal and each coupling's factor M off
// it. It counts distinct and duplicate unordered pairs; missing is n(n−1)/2 − distinct. For
// example, with three inductors and couplings (L1,L2), (L2,L1) and (L2,L3): distinct = 2,
// duplicates = 1, missing = 3 − 2 = 1.
void checkSystem(INDsystem* sys, int verbosity) {
  int n = sys->size;
  int index = 0;
  // Indices follow list order, 0 to n−1, and are used as the matrix rows.
  for (INDinstance* i = sys->first; i; i = i->systemNext) i->systemIndex = index++;
  std::vector<double> a(static_cast<size_t>(n) * n, 0.0);
  std::vector<int> seen(static_cast<size_t>(n) * n, 0);
  for (INDinstance* i = sys->first; i; i = i->systemNext) a[i->systemIndex * n + i->systemIndex] = i->inductance;
  int duplicates = 0, distinct = 0;
  for (MUTinstance* k = sys->couplings; k; k = k->systemNext) {
    int r = k->ind1->systemIndex, c = k->ind2->systemIndex;
    // When a pair is coupled twice, the later coupling in the list overwrites the earlier.
    a[r * n + c] = a[c * n + r] = k->factor;
    int lo = std::min(r, c), hi = std::max(r, c);
    if (seen[lo * n + hi]++)
      duplicates++;
    else
      distinct++;
  }
  int missing = n * (n - 1) / 2 - distinct;
  // In-place Cholesky factorisation; a non-positive pivot ends it. Such a system still
  // counts as positive definite when every coupling is exactly 1 in magnitude and no
  // inductance is negative (ideal transformers).
  auto factorises = [&]() {
    for (int i = 0; i < n; i++)
      for (int j = 0; j <= i; j++) {
        double s = a[i * n + j];
        for (int k = 0; k < j; k++) s -= a[i * n + k] * a[j * n + k];
        if (i == j) {
          if (s <= 0) return false;
          a[i * n + i] = std::sqrt(s);
        } else {
          a[i * n + j] = s / a[j * n + j];
        }
      }
    return true;
  };
  // The factorisation overwrites a, which is not read again afterwards.
  bool positive = factorises();
  if (!positive) {
    positive = true;
    for (MUTinstance* k = sys->couplings; k; k = k->systemNext)
      if (std::fabs(k->coupling) != 1.0) positive = false;
    for (INDinstance* l = sys->first; l; l = l->systemNext)
      if (l->inductance < 0) positive = false;
  }
  // Missing couplings are reported only above level 1. Non-positive systems and duplicates are
  // reported at any positive level.
  bool reportMissing = verbosity > 1 && missing > 0;
  if (positive && duplicates == 0 && !reportMissing) return;
  ENGprintf(stderr, "The Inductive System consisting of\n");
  for (INDinstance* i = sys->first; i; i = i->systemNext) ENGprintf(stderr, " %s", i->gen.GENname);
  ENGprintf(stderr, "\n");
  for (MUTinstance* k = sys->couplings; k; k = k->systemNext) ENGprintf(stderr, " %s", k->gen.GENname);
  ENGprintf(stderr, "\n");
  if (!positive) {
    ENGprintf(stderr, "is not positive definite\n");
    // Only couplings with |value| > 1 and negative inductances are listed as causes.
    for (MUTinstance* k = sys->couplings; k; k = k->systemNext)
      if (std::fabs(k->coupling) > 1) ENGprintf(stderr, " |%s| > 1\n", k->gen.GENname);
    for (INDinstance* i = sys->first; i; i = i->systemNext)
      if (i->inductance < 0) ENGprintf(stderr, " %s < 0\n", i->gen.GENname);
  }
  if (duplicates) ENGprintf(stderr, "has duplicate K instances\n");
  if (reportMissing) ENGprintf(stderr, "has an incomplete set of K couplings, (missing ones are implicitly 0)\n");
  ENGprintf(stderr, "\n");
}

}  // namespace

// Recomputes each coupling's factor from the inductances INDtemp set. fabs keeps the square root
// defined when an inductance is negative. For example, coupling 0.5 with L1 = 4 and L2 = 1 gives
// factor 0.5·2 = 1. At check level 0 or below, nothing else is done.
int MUTtemp(GENmodel* models, CKTcircuit* ckt) {
  DEVforEach<MUTmodel, MUTinstance>(models, [](MUTmodel*, MUTinstance* h) {
    if (!h->ind1 || !h->ind2) return;
    h->factor = h->coupling * std::sqrt(std::fabs(h->ind1->inductance * h->ind2->inductance));
  });
  int verbosity = ckt->CKTcouplingCheckLevel;
  if (verbosity <= 0) return OK;
  std::vector<INDsystem*> systems;
  // Groups inductors into systems like a union: it creates a system for two new inductors, adds
  // the unplaced one to its partner's system, or merges two different systems into the one of
  // ind1.
  DEVforEach<MUTmodel, MUTinstance>(models, [&](MUTmodel*, MUTinstance* h) {
    INDinstance *a = h->ind1, *b = h->ind2;
    if (!a || !b) return;
    INDsystem* sys;
    if (!a->system && !b->system) {
      sys = TMALLOC(INDsystem, 1);
      systems.push_back(sys);
      addToSystem(sys, b);
      addToSystem(sys, a);
    } else if (a->system && !b->system) {
      sys = a->system;
      addToSystem(sys, b);
    } else if (!a->system && b->system) {
      sys = b->system;
      addToSystem(sys, a);
    } else if (a->system == b->system) {
      sys = a->system;
    } else {
      sys = a->system;
      merge(sys, b->system);
    }
    // Each coupling is linked into exactly one system, the one holding both its inductors after
    // the cases above.
    h->systemNext = sys->couplings;
    sys->couplings = h;
  });
  for (INDsystem* s : systems)
    if (s->size > 0) checkSystem(s, verbosity);
  // The systems are scratch records of this pass.
  for (INDsystem* s : systems) {
    // Frees the scratch systems and clears each inductor's back-pointer. The next loop also clears
    // the list links, so a later pass starts from empty.
    for (INDinstance* i = s->first; i; i = i->systemNext) i->system = nullptr;
    tfree(s);
  }
  DEVforEach<MUTmodel, MUTinstance>(models, [](MUTmodel*, MUTinstance* h) {
    if (h->ind1) h->ind1->system = nullptr, h->ind1->systemNext = nullptr;
    if (h->ind2) h->ind2->system = nullptr, h->ind2->systemNext = nullptr;
    h->systemNext = nullptr;
  });
  return OK;
}
