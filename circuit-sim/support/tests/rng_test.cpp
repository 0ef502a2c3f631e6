/*
 * Checks the ULP float comparison and the seeded random generators: uniform, Gaussian, Poisson and
 * exponential. It also checks the setseed command and lazy reseeding from the rndseed variable.
 * The Rng fixture installs get and set hooks over the g_vars map as the front end's variable
 * store, and restores the default hooks afterwards. Reproducible streams come from sim_srand
 * followed by rand_init_state.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "alloc.h"
#include "frontend_services.h"
#include "rng.h"
#include "support.h"  // the umbrella header compiles on its own
#include "wordlist.h"

namespace {

// A tiny shell-variable store standing in for the front end.
std::map<std::string, int> g_vars;
// Reports every variable as an integer. v may be null, which only asks whether the variable
// exists.
bool get_var(const char* n, fe_value* v) {
  auto it = g_vars.find(n);
  if (it == g_vars.end()) return false;
  if (v) {
    v->kind = fe_value::INT;
    v->ival = it->second;
  }
  return true;
}
// Only the integer value is kept, which is all rndseed needs.
void set_var(const char* n, const fe_value& v) { g_vars[n] = v.ival; }

class Rng : public testing::Test {
 protected:
  void SetUp() override {
    fe_hooks h{};
    h.get = get_var;
    h.set = set_var;
    fe_install(h);
    g_vars.clear();
  }
  // Restoring the default hooks keeps the map-based store out of tests that do not install it.
  void TearDown() override { fe_reset_defaults(); }
};

TEST(Ulps, Table) {
  struct Case {
    double a, b;
    int ulps, want;
  } cases[] = {
      {1.0, std::nextafter(1.0, 2.0), 3, 1},
      {1.0, 1.0 + 1e-12, 3, 0},
      {0.0, -0.0, 3, 1},
      {4.9e-324, -4.9e-324, 3, 1},  // smallest subnormals of both signs are 2 apart
      {4.9e-324, -4.9e-324, 1, 0},
      {-1.0, std::nextafter(-1.0, -2.0), 1, 1},
      {1.0, -1.0, 100, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(almost_equal_ulps(c.a, c.b, c.ulps), c.want) << c.a << " vs " << c.b;
}

// maxUlps outside the open range (0, 4·1024·1024) fails an assertion and aborts.
TEST(UlpsDeath, RangeIsChecked) {
  EXPECT_DEATH(almost_equal_ulps(1.0, 1.0, 0), "maxUlps > 0 && maxUlps < 4 \\* 1024 \\* 1024");
  EXPECT_DEATH(almost_equal_ulps(1.0, 1.0, 4 * 1024 * 1024), "maxUlps");
}

// The bounds checked are: rand_uniform in [0,1), rand_uniform_signed in [-1,1), the float form in
// [0,1] including 1, and sim_rand in [0, SIM_RAND_MAX].
TEST_F(Rng, SeedingReproducesSequencesAndRange) {
  sim_srand(7);
  rand_init_state();
  std::vector<double> first;
  for (int i = 0; i < 100; ++i) first.push_back(rand_uniform());
  sim_srand(7);
  rand_init_state();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(rand_uniform(), first[i]) << i;
  for (int i = 0; i < 100000; ++i) {
    const double u = rand_uniform();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    const double s = rand_uniform_signed();
    ASSERT_GE(s, -1.0);
    ASSERT_LT(s, 1.0);
  }
  for (int i = 0; i < 1000; ++i) {
    const float f = rand_uniform_float();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
  for (int i = 0; i < 1000; ++i) {
    const int r = sim_rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, SIM_RAND_MAX);
  }
}

TEST_F(Rng, GaussSpareAndStatistics) {
  sim_srand(3);
  rand_init_state();
  // Two calls consume one polar step: the second is the first call's spare.
  double x, y;
  sim_srand(11);
  rand_init_state();
  // Each polar step yields two deviates. rand_gauss returns y first and keeps x as the spare for
  // the next call, and rand_gauss1 also starts with y.
  rand_gauss_pair(&x, &y);
  sim_srand(11);
  rand_init_state();
  const double g1 = rand_gauss();
  const double g2 = rand_gauss();
  EXPECT_EQ(g1, y);
  EXPECT_EQ(g2, x);
  sim_srand(11);
  rand_init_state();
  EXPECT_EQ(rand_gauss1(), y);

  double sum = 0, sq = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double g = rand_gauss();
    sum += g;
    sq += g * g;
  }
  EXPECT_NEAR(sum / n, 0.0, 0.02);
  // With 200000 samples the standard error of the mean is about 0.0022, so 0.02 leaves a wide
  // margin.
  EXPECT_NEAR(sq / n, 1.0, 0.02);
}

TEST_F(Rng, PoissonAndExponential) {
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rand_poisson(0.0), 0);
  // A mean of 1e6 gives the loop's cap of 1000.
  EXPECT_EQ(rand_poisson(1e6), 1000);  // exp(-lambda) underflows: the loop runs out
  double sum = 0;
  for (int i = 0; i < 50000; ++i) sum += rand_poisson(4.0);
  EXPECT_NEAR(sum / 50000, 4.0, 0.05);
  sum = 0;
  for (int i = 0; i < 50000; ++i) sum += rand_exponential(2.0);
  // The mean of the samples matches the argument, so the argument is the mean, not the rate.
  EXPECT_NEAR(sum / 50000, 2.0, 0.05);
}

TEST_F(Rng, SetseedCommand) {
  // Zero, negative and non-numeric seeds are refused with a warning and leave rndseed unset.
  for (const char* bad : {"0", "-5", "abc"}) {
    wordlist* w = wordlist_from_string(bad);
    testing::internal::CaptureStderr();
    com_setseed(w);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("\nWarning: Cannot use ") + bad + " as seed!\n    Command 'setseed " + bad +
                       "' ignored.\n\n");
    EXPECT_EQ(g_vars.count("rndseed"), 0u) << bad;
    wordlist_free(w);
  }
  wordlist* w = wordlist_from_string("42");
  com_setseed(w);
  wordlist_free(w);
  EXPECT_EQ(g_vars["rndseed"], 42);
  const double after42 = rand_uniform();
  sim_srand(42);
  rand_init_state();
  // A valid setseed both stores rndseed and reseeds, so the next draw matches a fresh seed-42
  // stream.
  EXPECT_EQ(rand_uniform(), after42);

  g_vars.erase("rndseed");
  com_setseed(nullptr);  // unset: the process id becomes the seed
  EXPECT_GT(g_vars["rndseed"], 0);
}

TEST_F(Rng, CheckSeedChangeReseedsLazily) {
  g_vars["rndseed"] = 5;
  testing::internal::CaptureStdout();
  // The first seeding from rndseed = 5 prints nothing.
  check_seed_change();
  const double a = rand_uniform();
  check_seed_change();  // same seed: nothing happens
  const double b = rand_uniform();
  // Calling again with an unchanged seed does not restart the stream, so the second draw differs
  // from the first.
  EXPECT_NE(a, b);
  g_vars["rndseed"] = 5000;
  check_seed_change();
  std::string out = testing::internal::GetCapturedStdout();
  // Only a re-seeding after an earlier one is announced.
  EXPECT_EQ(out.find("set to 5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Seed value for random number generator is set to 5000\n"), std::string::npos) << out;
}

}  // namespace
