// The parallel load frame.
#include "devpar.h"

#ifdef _OPENMP
#include <omp.h>
#endif

void DEVsplit(int count, int parts, int part, int* first, int* end) {
  if (parts < 1) parts = 1;
  // For example, count 10 and parts 3 give base 3 and extra 1, so the parts are [0,4), [4,7) and
  // [7,10).
  const int base = count / parts, extra = count % parts;
  *first = part * base + (part < extra ? part : extra);
  *end = *first + base + (part < extra ? 1 : 0);
}

int DEVloadThreads() {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
}

void DEVparallelRun(int count, void (*body)(void* ctx, int first, int end), void* ctx) {
  if (count <= 0) return;
  int threads = DEVloadThreads();
  // The team never has more threads than there are items. With a single thread the body runs
  // directly, with no parallel region.
  if (threads > count) threads = count;
  if (threads <= 1) {
    body(ctx, 0, count);
    return;
  }
#ifdef _OPENMP
#pragma omp parallel num_threads(threads)
  {
    int first = 0, end = 0;
    // The split uses the team size actually granted, which can be smaller than the size requested,
    // so every item still falls in exactly one part.
    DEVsplit(count, omp_get_num_threads(), omp_get_thread_num(), &first, &end);
    body(ctx, first, end);
  }
#endif
}

void DEVinstanceArrayBuild(DEVinstanceArray* array, GENmodel* models) {
  DEVinstanceArrayFree(array);
  int n = 0;
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) n++;
  array->count = n;
  array->items = TMALLOC(GENinstance*, n);
  array->errors = TMALLOC(int, n);
  // A second pass over the same lists fills the slots in the order they were counted.
  n = 0;
  for (GENmodel* m = models; m; m = m->GENnextModel)
    for (GENinstance* g = m->GENinstances; g; g = g->GENnextInstance) array->items[n++] = g;
}

void DEVinstanceArrayFree(DEVinstanceArray* array) {
  tfree(array->items);
  tfree(array->errors);
  // Nulling the pointers and the count means a repeated Free, or the Free inside Build, starts
  // from an empty array.
  array->items = nullptr;
  array->errors = nullptr;
  array->count = 0;
}
