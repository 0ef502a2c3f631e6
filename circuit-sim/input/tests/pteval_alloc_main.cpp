// Evaluating a behavioural-source tree with its derivatives must not touch the heap: this
// program counts every allocation made while 10,000 evaluations run (its own operator new).
#include <cstdio>
#include <cstdlib>
#include <new>

#include "parse_tree.h"

static long g_allocations = 0;
static bool g_counting = false;

void* operator new(std::size_t n) {
  if (g_counting) ++g_allocations;
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main() {
  const char* text = "2*v(a)+1e-3*v(b,c)*v(a) + (v(b) > 0.5 ? exp(v(c)/10) : sin(v(b))) - pwl(v(c), 0,0, 1,2, 2,3)";
  const char* p = text;
  PTtree* t = nullptr;
  PTbuild(&p, &t, nullptr, nullptr);
  if (!t) {
    std::printf("build failed\n");
    return 2;
  }
  double values[3] = {0.3, 0.7, 0.2}, derivs[3], r = 0, sum = 0;
  g_counting = true;
  for (int i = 0; i < 10000; ++i) {
    values[0] = 0.3 + i * 1e-5;
    if (t->eval(t, 1e-12, &r, values, derivs) != 0) return 3;
    sum += r + derivs[0] + derivs[1] + derivs[2];
  }
  g_counting = false;
  PTfree(t);
  std::printf("allocations=%ld sum=%g\n", g_allocations, sum);
  return g_allocations == 0 ? 0 : 1;
}
