// Distortion helpers, transient noise sources and pole-zero trial steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "frontend_services.h"
#include "disto.h"
#include "enghooks.h"
#include "kit.h"
#include "niter.h"
#include "trnoise.h"

namespace {

TEST(Disto, OneVariable) {
  // Arguments 1, 0, 1 give a real part of -1 (j squared) and an imaginary part of exactly zero.
  EXPECT_EQ(disto1_2f1_re(1, 0, 1), -1.0) << "the square of j";
  EXPECT_EQ(disto1_2f1_im(1, 0, 1), 0.0);
  EXPECT_EQ(disto1_f1pf2_re(2, 1, 1, 1, -1), 4.0);  // 2 (1+j)(1-j)
  // c3 v^3 + 2 c2 r1 w with r1 = 1, w = j: c3 + 2 c2 j
  EXPECT_EQ(disto1_3f1_re(3, 5, 1, 0, 0, 1), 5.0);
  EXPECT_EQ(disto1_3f1_im(3, 5, 1, 0, 0, 1), 6.0);
  // c3 r1^2 r2 + c2 (4 r1 W + 2 r2 V)/3 with everything 1: c3 + 2 c2
  EXPECT_DOUBLE_EQ(disto1_2f1mf2_re(1.5, 2, 1, 0, 1, 0, 1, 0, 1, 0), 2 + 2 * 1.5);
  // With zero coefficients and arbitrary other inputs, each of these helpers must give exactly
  // zero.
  for (double v : {disto1_2f1_re(0, 3, 4), disto1_3f1_im(0, 0, 1, 2, 3, 4), disto1_2f1mf2_im(0, 0, 1, 2, 3, 4, 5, 6, 7, 8)})
    EXPECT_EQ(v, 0.0);
}

// The three-variable helpers take one coefficient per monomial before the phasor parts. Each case
// sets only one or two coefficients nonzero, so the expected value can be worked by hand.
TEST(Disto, ThreeVariables) {
  // Only xy = 2, x1 = y2 = 1, x2 = y1 = 0 -> 1.
  EXPECT_EQ(disto3_f1pf2_re(0, 0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0), 1.0);
  // Sum over monomials: xx x1^2 + xy x1 y1 with x1 = j, y1 = 1: -xx + j xy
  EXPECT_EQ(disto3_2f1_re(2, 0, 0, 3, 0, 0, 0, 1, 1, 0, 0, 0), -2.0);
  EXPECT_EQ(disto3_2f1_im(2, 0, 0, 3, 0, 0, 0, 1, 1, 0, 0, 0), 3.0);
  // 2f1-f2 with only xxx = 1 and x1 = x2 = 1: (3 x1 x1 x2)/3 = 1
  DistoInput3 in{};
  in.xxx = 1;
  in.x1r = 1;
  in.x2r = 1;
  EXPECT_DOUBLE_EQ(disto3_2f1mf2_re(&in), 1.0);
  // Only xx = 1: (4 Wx x1 + 2 Vx x2)/3 with all 1 -> 2
  DistoInput3 in2{};
  in2.xx = 1;
  in2.x1r = in2.x2r = in2.xvr = in2.xwr = 1;
  EXPECT_DOUBLE_EQ(disto3_2f1mf2_re(&in2), 2.0);
  // The single-term form, with unit real parts and zero imaginary parts in these positions,
  // evaluates to 3.
  EXPECT_EQ(disto3_2f1mf2_term_re(1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0), 3.0);
  // All monomial coefficients are zero, so the real part is 0 whatever the phasor values.
  EXPECT_EQ(disto3_3f1_re(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3), 0.0);
}

// gauss_pool_init runs before any gauss_fast draw. Over 200000 samples the mean must lie within
// 0.02 of 0 and the mean square within 0.03 of 1, a loose standard-normal check.
TEST(TransientNoise, PoolIsStandardNormal) {
  gauss_pool_init();
  double sum = 0, sq = 0;
  const int n = 200000;
  for (int i = 0; i < n; i++) {
    double g = gauss_fast();
    sum += g;
    sq += g * g;
  }
  EXPECT_NEAR(sum / n, 0.0, 0.02);
  EXPECT_NEAR(sq / n, 1.0, 0.03);
}


// kit::install starts the engine before CKTinit. The first step creates the 1/f sequence (1024
// values for a 1 ms stop time), prints the count and returns 0. The second step returns 3, and its
// value[1] is the difference of the first two 1/f samples.
TEST(TransientNoise, OneOverFValuesAndExhaustion) {
  kit::install();
  CKTcircuit* ckt = nullptr;
  CKTinit(&ckt);
  ckt->CKTstopTime = 1e-3;
  trnoise_state* s = trnoise_new(0.0, 1e-6, 1.0, 1e-3, 0, 0, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(trnoise_step(s, ckt), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1024 1/f noise values in time domain created\n");
  EXPECT_EQ(s->oneof_length, 1024);
  EXPECT_EQ(trnoise_step(s, ckt), 3);
  EXPECT_EQ(s->value[1], s->oneof[1] - s->oneof[0]);
  trnoise_free(s);
  CKTdestroy(ckt);
}

// With notrnoise set in the front end, every step yields zero values and no 1/f array is
// allocated. The flag is removed before the end so later tests in the same process are unaffected.
TEST(TransientNoise, NotrnoiseGivesZeros) {
  kit::install();
  fe_set_bool("notrnoise", true);
  trnoise_state* s = trnoise_new(1.0, 1e-6, 1.0, 1.0, 0, 0, 0);
  CKTcircuit* ckt = nullptr;
  CKTinit(&ckt);
  ckt->CKTstopTime = 1e-4;
  trnoise_step(s, ckt);
  for (int k = 0; k < 10; k++) {
    trnoise_step(s, ckt);
    EXPECT_EQ(s->value[0], 0.0);
    EXPECT_EQ(s->value[1], 0.0);
  }
  EXPECT_EQ(s->oneof, nullptr);
  fe_remove("notrnoise");
  trnoise_free(s);
  CKTdestroy(ckt);
}

// A 10 us run gives too little 1/f data for 100 steps, so the loop stops at the first negative
// return. The exhaustion is reported on stderr and as -1 instead of ending the process.
TEST(TransientNoise, ExhaustedDataIsAnErrorNotTheEndOfTheProgram) {
  kit::install();
  CKTcircuit* ckt = nullptr;
  CKTinit(&ckt);
  ckt->CKTstopTime = 1e-5;
  trnoise_state* s = trnoise_new(0.0, 1e-6, 1.0, 1.0, 0, 0, 0);
  testing::internal::CaptureStderr();
  int64_t last = 0;
  int i = 0;
  // The loop ends either after 100 steps or on the first negative result; i then counts the steps
  // taken.
  for (; i < 100 && last >= 0; i++) last = trnoise_step(s, ckt);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(last, -1) << "the 1/f data of a 10 us run should run out within 100 steps";
  EXPECT_LT(i, 100);
  EXPECT_NE(err.find("ouch, noise data exhausted"), std::string::npos) << err;
  // The state stays put: asking again gives the same answer, never a read past the data.
  int64_t top = s->top;
  EXPECT_EQ(trnoise_step(s, ckt), -1);
  EXPECT_EQ(s->top, top);
  trnoise_free(s);
  CKTdestroy(ckt);
}

// trrandom_new stores its last argument as the starting value and its first as the random type.
// The state is released with plain free.
TEST(TransientNoise, RandomSourceStartsAtLastParameter) {
  trrandom_state* r = trrandom_new(2, 1, 2, 3, 4.5);
  EXPECT_EQ(r->value, 4.5);
  EXPECT_EQ(r->rndType, 2);
  free(r);
}

// ---- pole-zero trial steps ------------------------------------------------------------------------

PZtrial trial(double re, double im, double value, int exponent = 0) {
  // trial builds one sample at s = re + j im with a real function value. mag_raw carries a base-2
  // exponent, so the value meant is value times 2^exponent.
  PZtrial t{};
  t.s.real = re;
  t.s.imag = im;
  t.f_raw.real = value;
  t.mag_raw = exponent;
  return t;
}

TEST(PoleZero, RealStepOnStraightLineIsSecant) {
  PZtrial a = trial(0, 0, -1), b = trial(1, 0, 1), c = trial(2, 0, 3), out{};
  PZtrial* set[3] = {&a, &b, &c};
  ASSERT_EQ(NIpzTrialReal(set, &out), 0);
  EXPECT_DOUBLE_EQ(out.s.real, 0.5);
  EXPECT_EQ(out.s.imag, 0.0);
}

TEST(PoleZero, RealStepQuadraticFindsRoot) {
  // D(x) = x^2 - 2 sampled at 1, 1.5, 2: the root sqrt(2) lies inside.
  auto f = [](double x) { return x * x - 2; };
  PZtrial a = trial(1, 0, f(1)), b = trial(1.5, 0, f(1.5)), c = trial(2, 0, f(2)), out{};
  PZtrial* set[3] = {&a, &b, &c};
  ASSERT_EQ(NIpzTrialReal(set, &out), 0);
  EXPECT_NEAR(out.s.real, std::sqrt(2.0), 1e-12);
}

TEST(PoleZero, RealStepOutsideTrappedAndLost) {
  // D(x) = (x - 10)^2 + 1: no real root, vertex far right.
  auto f = [](double x) { return (x - 10) * (x - 10) + 1; };
  PZtrial a = trial(0, 0, f(0)), b = trial(1, 0, f(1)), c = trial(2, 0, f(2)), out{};
  PZtrial* set[3] = {&a, &b, &c};
  // NIpzComplexMag and NIpzTrapped are globals read by the real step. They are set before use so
  // no earlier test leaks in, and NIpzComplexMag is reset to zero at the end.
  NIpzComplexMag = 0;
  NIpzTrapped = 1;
  // With NIpzTrapped at 1 and no real root, the next trial is the midpoint of the left and centre
  // samples, (0 + 1) / 2 = 0.5.
  ASSERT_EQ(NIpzTrialReal(set, &out), 0);
  EXPECT_DOUBLE_EQ(out.s.real, 0.5) << "midpoint of left and centre";
  EXPECT_NE(NIpzComplexMag, 0.0) << "negative discriminant records the complex start";
  double mag = NIpzComplexMag;
  // With NIpzTrapped at 2, the step takes the midpoint of the centre and right samples, (1 + 2) /
  // 2 = 1.5. The complex magnitude recorded on the first call is kept.
  NIpzTrapped = 2;
  ASSERT_EQ(NIpzTrialReal(set, &out), 0);
  EXPECT_DOUBLE_EQ(out.s.real, 1.5);
  EXPECT_EQ(NIpzComplexMag, mag) << "recorded once";
  // Untrapped, the same samples make the step give up with E_PANIC and leave a pending error text,
  // which the caller must take and free.
  NIpzTrapped = 0;
  EXPECT_EQ(NIpzTrialReal(set, &out), E_PANIC);
  char* t = takePendingErrorText();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "Lost numerical stability");
  free(t);
  NIpzComplexMag = 0;
}

TEST(PoleZero, MullerStepFindsComplexRoot) {
  // D(s) = s^2 + 1 (roots +-j), three points on the real axis.
  auto f = [](double x) { return x * x + 1; };
  // All three samples are real, but the parabola through them, s^2 + 1, has no real root. The
  // Muller step must leave the real axis; only the size of the imaginary part is checked, since
  // either sign is a root.
  PZtrial a = trial(0.5, 0, f(0.5)), b = trial(1, 0, f(1)), c = trial(1.5, 0, f(1.5)), out{};
  PZtrial* set[3] = {&a, &b, &c};
  ASSERT_EQ(NIpzTrialComplex(set, &out), 0);
  EXPECT_NEAR(out.s.real, 0.0, 1e-12);
  EXPECT_NEAR(std::fabs(out.s.imag), 1.0, 1e-12);
}

TEST(PoleZero, MullerStepWithScaledValues) {
  // Same polynomial with values given as mantissa x 2^exponent.
  auto f = [](double x) { return x * x - 4; };
  // Each value is f(x) / 8 with exponent 3: -3/8, -1.75/8 and 5/8. The step must undo the scaling
  // to find the real root 2 of x^2 - 4.
  PZtrial a = trial(1, 0, f(1) / 8, 3), b = trial(1.5, 0, f(1.5) / 8, 3), c = trial(3, 0, f(3) / 8, 3), out{};
  PZtrial* set[3] = {&a, &b, &c};
  ASSERT_EQ(NIpzTrialComplex(set, &out), 0);
  EXPECT_NEAR(out.s.real, 2.0, 1e-12);
  EXPECT_NEAR(out.s.imag, 0.0, 1e-12);
}

}  // namespace

#include "devsup.h"
#include "frontend.h"
#include "smpdefs.h"
#include "spdefs.h"

namespace {

TEST(Acm, ResistancesCurrentsCapacitances) {
  double rs = 0, rd = 0;
  // ACM 1: L/Weff RS + NRS RSH + RSC, Weff = W s + XW.
  ACMresistances(1, 1e-7, 1e-7, 0, 1.0, 1e-6, 0, 10, 1, 100, 5, 2, 1, 50, 3, 4, &rs, &rd);
  // The length term is 2e-7 / 1e-6 = 0.2 times 100, which gives 20. Adding 2 times 10 and 5 makes
  // rs = 45; the drain side uses 50, 4 and 3 to give 53.
  EXPECT_NEAR(rs, 2e-7 / 1e-6 * 100 + 2 * 10 + 5, 1e-12);
  EXPECT_NEAR(rd, 2e-7 / 1e-6 * 50 + 4 * 10 + 3, 1e-12);
  double isd = -1, iss = -1;
  // Level 1 here expects 1e-6 * 1e-3 + 1e-6 * 1e-9, about 1e-9. Drain and source get the same
  // current because their geometry arguments match.
  ACMsaturationCurrents(1, 0, 0, 0, 1.0, 1e-6, 0, 1e-3, 1e-9, 0, 0, 0, 0, 0, 0, 0, 0, &isd, &iss);
  EXPECT_NEAR(isd, 1e-6 * 1e-3 + 1e-6 * 1e-9, 1e-20);
  EXPECT_EQ(isd, iss);
  ACMsaturationCurrents(12, 0, 0, 0, 1.0, 1e-6, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, &isd, &iss);
  // Level 12 with zero densities gives 1e-14 rather than a zero saturation current.
  EXPECT_EQ(isd, 1e-14) << "a zero current becomes 1e-14";
  double db = -1, dsw = -1, dg = -1, sb, ssw, sg;
  // Level 3 expects bottom 2 * 1e-6 * 1e-6 * 1e-3 = 2e-15, sidewall (4e-6 + 1e-6) * 1e-9 = 5e-15
  // and gate edge 1e-6 * 2e-9 = 2e-15.
  ACMjunctionCapacitances(3, 0, 0, 1e-6, 1.0, 1e-6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-3, 1e-9, 2e-9, &db, &dsw, &dg, &sb,
                          &ssw, &sg);
  EXPECT_NEAR(db, 2 * 1e-6 * 1e-6 * 1e-3, 1e-24);
  EXPECT_NEAR(dsw, (4 * 1e-6 + 1e-6) * 1e-9, 1e-24);
  EXPECT_NEAR(dg, 1e-6 * 2e-9, 1e-24);
  double untouched = 7;
  // Both outputs alias one variable holding 7. Level 5 is unknown, so the variable must still hold
  // 7 afterwards.
  ACMresistances(5, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &untouched, &untouched);
  EXPECT_EQ(untouched, 7) << "unknown ACM levels leave the outputs alone";
}

TEST(SparseColumns, ZeroAddAndClear) {
  SMPmatrix m{};
  // Size 0 at creation; the SMPgetElement calls below create elements as (row, column).
  ASSERT_EQ(SMPcreate(&m, 0), 0);
  *SMPgetElement(&m, 1, 1) = 1;
  *SMPgetElement(&m, 2, 1) = 2;
  *SMPgetElement(&m, 2, 2) = 3;
  *SMPgetElement(&m, 1, 3) = 4;
  *SMPgetElement(&m, 3, 3) = 5;
  // Column 1 is added into column 2. The missing (1,2) is created from (1,1) = 1, and (2,2)
  // becomes 3 + 2 = 5.
  EXPECT_EQ(SMPaddColumn(&m, 2, 1), 0);
  EXPECT_EQ(*SMPfindElement(&m, 1, 2, 0), 1.0) << "created in the destination column";
  EXPECT_EQ(*SMPfindElement(&m, 2, 2, 0), 5.0);
  // Zeroing column 1 keeps its elements and sets them to 0, so (2,1) is still found and reads 0.
  EXPECT_EQ(SMPzeroColumn(&m, 1), 0);
  EXPECT_EQ(*SMPfindElement(&m, 2, 1, 0), 0.0);
  // Clearing row 3 zeroes (3,3) but leaves (1,3) in the same column at 4.
  EXPECT_EQ(SMPclearRow(&m, 3), 0);
  EXPECT_EQ(*SMPfindElement(&m, 3, 3, 0), 0.0);
  EXPECT_EQ(*SMPfindElement(&m, 1, 3, 0), 4.0);
  SMPfree(&m);
  SMPmatrix k{};
  // In KLU mode, column addition is refused with E_UNSUPP.
  k.CKTkluMODE = 1;
  SMPcreate(&k, 0);
  EXPECT_EQ(SMPaddColumn(&k, 2, 1), E_UNSUPP) << "KLU has no column addition";
  SMPfree(&k);
}

std::vector<double> dumped;
double dumpedRef = 0;
// Stands in for the front end's OUTpData. It copies the reference value and the real vector handed
// to output into these file-scope globals.
int recordData(void*, IFvalue* ref, IFvalue* values) {
  dumpedRef = ref->rValue;
  dumped.assign(values->v.vec.rVec, values->v.vec.rVec + values->v.numValue);
  return 0;
}

TEST(Load, DumpRealHandsOldSolutionToOutput) {
  kit::Circuit c;
  // A 2 V source across two 1 ohm resistors: node a sits at 2 V and the divider node b at 1 V. The
  // third dumped entry is the source branch.
  c.vsource("v1", "a", "0", 2.0);
  c.resistor("r1", "a", "b", 1);
  c.resistor("r2", "b", "0", 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  // The set-up output is captured only to keep it off the test's stdout.
  testing::internal::GetCapturedStdout();
  c.ckt()->CKTmodeWord = MODEDCOP | MODEINITJCT;
  // The mode word requests a DC operating point with junction initialisation before NIiterate
  // runs; 100 is the iteration limit.
  ASSERT_EQ(NIiterate(c.ckt(), 100), 0);
  IFfrontEnd fe = *ENGfrontEnd();
  fe.OUTpData = recordData;
  // SPfrontEnd points at the copy with the capturing hook only around CKTdumpReal. It is restored
  // straight after, so other tests keep the real front end.
  IFfrontEnd* saved = SPfrontEnd;
  SPfrontEnd = &fe;
  EXPECT_EQ(CKTdumpReal(c.ckt(), 1.25, nullptr), 0);
  SPfrontEnd = saved;
  EXPECT_EQ(dumpedRef, 1.25);
  ASSERT_EQ(dumped.size(), 3u) << "two nodes and the branch";
  EXPECT_NEAR(dumped[0], 2.0, 1e-12);
  EXPECT_NEAR(dumped[1], 1.0, 1e-12);
}

}  // namespace
