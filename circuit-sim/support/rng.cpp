/*
 * Keeps two 128-bit generator states: A serves the uniform, Gaussian, Poisson and exponential
 * samplers, and B serves rand2_uint32. A separate 15-bit linear congruential sequence exists only
 * to seed them. Seeding always runs sim_srand then rand_init_state, which draws eight values from
 * that sequence to fill both states. apply_seed and check_seed_change both follow that order and
 * are driven by the "rndseed" variable. rand_gauss keeps a spare deviate between calls.
 */
#include "rng.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend_services.h"
#include "platform.h"
#include "wordlist.h"

namespace {

struct GenState {
  uint32_t z1, z2, z3, z4;
};

// Fixed starting states used until the first seeding; every word is at least 129, like the seeded
// ones.
GenState g_a = {129, 130, 131, 132};
GenState g_b = {133, 135, 137, 138};
// Second deviate of the last polar pair, valid only while g_no_spare is false.
double g_spare = 0.0;
bool g_no_spare = true;
// Last "rndseed" value check_seed_change applied; 0 means none yet, which also silences its first
// message.
int g_last_seed = 0;
bool g_seed_info = false;
unsigned long g_rand_next = 1;

// Three Tausworthe shift registers and one linear congruential word advance together and are XORed
// into one 32-bit output.
inline uint32_t step(GenState& s) {
  s.z1 = (((s.z1 << 13) ^ s.z1) >> 19) ^ ((s.z1 & 0xFFFFFFFEu) << 12);
  s.z2 = (((s.z2 << 2) ^ s.z2) >> 25) ^ ((s.z2 & 0xFFFFFFF8u) << 4);
  s.z3 = (((s.z3 << 3) ^ s.z3) >> 11) ^ ((s.z3 & 0xFFFFFFF0u) << 17);
  s.z4 = 1664525u * s.z4 + 1013904223u;
  return s.z1 ^ s.z2 ^ s.z3 ^ s.z4;
}

void apply_seed(int seed) {
  sim_srand(static_cast<unsigned>(seed));
  rand_init_state();
  if (g_seed_info) std::printf("\nSeed value for random number generator is set to %d\n", seed);
}

}  // namespace

void sim_srand(unsigned seed) { g_rand_next = seed; }

// Keeps bits 16 to 30 of the state, so the result is 0 .. 32767.
int sim_rand() {
  g_rand_next = g_rand_next * 1103515245ul + 12345ul;
  return static_cast<int>((g_rand_next / 65536ul) % 32768ul);
}

int almost_equal_ulps(double a, double b, int max_ulps) {
  if (!(max_ulps > 0 && max_ulps < 4 * 1024 * 1024)) {
    std::fprintf(stderr, "%s: almost_equal_ulps: Assertion `maxUlps > 0 && maxUlps < 4 * 1024 * 1024' failed.\n",
                 __FILE__);
    std::abort();
  }
  if (a == b) return 1;
  int64_t ia, ib;
  std::memcpy(&ia, &a, sizeof ia);
  std::memcpy(&ib, &b, sizeof ib);
  // Map negative numbers so that the integers are ordered like the doubles.
  if (ia < 0) ia = static_cast<int64_t>(0x8000000000000000ull - static_cast<uint64_t>(ia));
  if (ib < 0) ib = static_cast<int64_t>(0x8000000000000000ull - static_cast<uint64_t>(ib));
  // Example: 1.0 and the next larger double differ by 1 in their mapped bit patterns, so max_ulps
  // 1 accepts them; the unsigned subtraction cannot overflow even for far-apart values of opposite
  // sign.
  const uint64_t diff = ia > ib ? static_cast<uint64_t>(ia) - static_cast<uint64_t>(ib)
                                : static_cast<uint64_t>(ib) - static_cast<uint64_t>(ia);
  return diff <= static_cast<uint64_t>(max_ulps) ? 1 : 0;
}

double rand_uniform() { return step(g_a) * 2.3283064365387e-10; }
double rand_uniform_signed() { return 2.0 * rand_uniform() - 1.0; }
float rand_uniform_float() { return static_cast<float>(std::ldexp(static_cast<double>(step(g_a)), -32)); }
uint32_t rand2_uint32() { return step(g_b); }

double rand_gauss_pair(double* x_out, double* y_out) {
  double x, y, s;
  // Rejects points outside the unit disc and the origin, where log(s) / s is undefined; the
  // accepted pair scaled by f gives two independent standard normal deviates.
  do {
    x = 2.0 * rand_uniform() - 1.0;
    y = 2.0 * rand_uniform() - 1.0;
    s = x * x + y * y;
  } while (s >= 1.0 || s == 0.0);
  const double f = std::sqrt(-2.0 * std::log(s) / s);
  *x_out = x * f;
  *y_out = y * f;
  return f;
}

double rand_gauss() {
  // Every second call returns the x saved by the previous one without drawing.
  if (!g_no_spare) {
    g_no_spare = true;
    return g_spare;
  }
  double x, y;
  rand_gauss_pair(&x, &y);
  g_spare = x;
  g_no_spare = false;
  return y;
}

double rand_gauss1() {
  double x, y;
  rand_gauss_pair(&x, &y);
  return y;
}

int rand_poisson(double lambda) {
  const double u = rand_uniform();
  double p = std::exp(-lambda);
  if (u <= p) return 0;
  double sum = p;
  int k = 1;
  // Stops at k = 1000 and returns 1000 when the cumulative sum has not reached u by then.
  for (; k < 1000; ++k) {
    p = p * lambda / k;
    sum += p;
    if (sum >= u) return k;
  }
  return k;
}

double rand_exponential(double mean) { return -std::log(rand_uniform()) * mean; }

void rand_init_state() {
  uint32_t w[8];
  // Maps 0 .. 32767 to 129 .. 32767 (sim_rand 0 gives 129); a z1 word of 1, for example, would
  // step to 0 and stay there, which the floor of 129 rules out.
  for (uint32_t& v : w) v = static_cast<uint32_t>(sim_rand() / 32767.0 * 32638.0) + 129u;
  g_a = {w[0], w[1], w[2], w[3]};
  g_b = {w[4], w[5], w[6], w[7]};
}

void check_seed_change() {
  int seed = 0;
  if (!fe_var_int("rndseed", &seed)) return;
  // Zero, negative or unchanged values leave the generators alone, so repeated calls cost only the
  // variable lookup.
  if (seed <= 0 || seed == g_last_seed) return;
  sim_srand(static_cast<unsigned>(seed));
  rand_init_state();
  if (g_last_seed > 0) std::printf("Seed value for random number generator is set to %d\n", seed);
  g_last_seed = seed;
}

void com_setseed(wordlist* args) {
  if (args && args->wl_word) {
    int seed = 0;
    // Blanks around the number are skipped and text after it is not checked, so "12abc" seeds with
    // 12.
    const int got = std::sscanf(args->wl_word, " %d ", &seed);
    if (got == 1 && seed > 0) {
      apply_seed(seed);
      fe_set_int("rndseed", seed);
    } else {
      std::fprintf(stderr, "\nWarning: Cannot use %s as seed!\n    Command 'setseed %s' ignored.\n\n",
                   args->wl_word, args->wl_word);
    }
    return;
  }
  // Without an argument an existing "rndseed" is reapplied; otherwise the process id becomes the
  // seed and is stored.
  int seed = 0;
  if (!fe_var_int("rndseed", &seed)) {
    seed = static_cast<int>(plat_getpid());
    fe_set_int("rndseed", seed);
  }
  apply_seed(seed);
}

void enable_seed_info() { g_seed_info = true; }
