#pragma once
// Size-dependent parameters of the binned transistor models: the interpolation of a
// parameter over effective length and width, P = P0 + lP/L + wP/W + pP/(L*W) (in
// micrometres when the model's `binunit` is 1), and the per-model cache of size-dependent
// sets, one per distinct instance size, shared by every instance of that size.

#include "alloc.h"

// The three reciprocal factors of one size.
struct DEVbinScale {
  double invL, invW, invLW;
};

inline DEVbinScale DEVbinScaleOf(double leff, double weff, int binunit) {
  if (binunit == 1) return {1e-6 / leff, 1e-6 / weff, 1e-12 / (leff * weff)};
  return {1.0 / leff, 1.0 / weff, 1.0 / (leff * weff)};
}

// One binned value from its base, length, width and cross terms.
inline double DEVbinned(const DEVbinScale& s, double p0, double pl, double pw, double pp) {
  return p0 + pl * s.invL + pw * s.invW + pp * s.invLW;
}

// The key of a size-dependent set: instance length, width and finger count (1 where the
// family has no fingers). Keys match only when all three are exactly equal.
struct DEVsizeKey {
  double length, width, nf;
  bool operator==(const DEVsizeKey& o) const { return length == o.length && width == o.width && nf == o.nf; }
};

// The cache is the model's singly linked list of sets S, in creation order; S is a plain
// record with the members `DEVsizeKey key` and `S* next`, allocated zero-filled.

// The set of KEY, or null.
template <class S>
S* DEVsizeFind(S* head, const DEVsizeKey& key) {
  for (S* s = head; s; s = s->next)
    if (s->key == key) return s;
  return nullptr;
}

// The set of KEY; a new zero-filled one, appended with its key, when none exists (then
// *CREATED is true, and the caller builds it).
template <class S>
S* DEVsizeLookup(S** head, const DEVsizeKey& key, bool* created) {
  S** tail = head;
  for (; *tail; tail = &(*tail)->next)
    if ((*tail)->key == key) {
      *created = false;
      return *tail;
    }
  S* s = TMALLOC(S, 1);
  s->key = key;
  *tail = s;
  *created = true;
  return s;
}

// Releases every set of a model's list.
template <class S>
void DEVsizeFree(S** head) {
  while (*head) {
    S* next = (*head)->next;
    tfree(*head);
    *head = next;
  }
}

// Number of sets in a list.
template <class S>
int DEVsizeCount(const S* head) {
  int n = 0;
  for (; head; head = head->next) n++;
  return n;
}
