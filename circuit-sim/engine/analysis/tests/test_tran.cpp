// Transient analysis: RC charging against the exponential with both integration methods,
// breakpoints and the stop time, tstart, pause and resume, and the parameter checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frontend_services.h"
#include "alloc.h"
#include "enghooks.h"
#include "harness.h"

namespace {

using harness::start;

// RC works out to 1e-3, and the tests give their steps and stop times as multiples of it; for
// example, RC / 50 is a 2e-5 print step.
constexpr double R = 1000, C = 1e-6, RC = R * C;

// The circuit is a 1 V source driving r1 into c1 to ground. Parameter ids 2, 3 and 5 are TSTOP,
// TSTEP and UIC in TRANsetParm. Each setting goes through EXPECT_EQ, so a rejected value is
// reported but the job is still returned and the test goes on. With uic left false, the run
// computes an operating point first.
JOB* rcCircuit(kit::Circuit& c, double tstep, double tstop, bool uic = true) {
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "out", R);
  c.capacitor("c1", "out", "0", C);
  JOB* j = harness::job(c, ANAL_TRAN, "tran1");
  EXPECT_EQ(harness::setReal(c, j, 2, tstop), 0);
  EXPECT_EQ(harness::setReal(c, j, 3, tstep), 0);
  if (uic) {
    EXPECT_EQ(harness::setInt(c, j, 5, 1), 0);
  }
  return j;
}

// Scans from index 1 for the first sample at or after t and interpolates linearly with the sample
// before it. For example, ref {0.9e-3, 1.1e-3} with values {0.6, 0.66} gives 0.63 at t = 1e-3. If
// t lies before ref[1], the first two samples are used. If t lies past the last sample, the result
// is NaN, which makes EXPECT_NEAR fail.
double interpolate(const harness::Plot& p, const std::string& n, double t) {
  for (size_t i = 1; i < p.ref.size(); i++)
    if (p.ref[i] >= t) {
      double t0 = p.ref[i - 1], t1 = p.ref[i];
      double v0 = p.at(n, i - 1).real(), v1 = p.at(n, i).real();
      return v0 + (v1 - v0) * (t - t0) / (t1 - t0);
    }
  return NAN;
}

// Integration method and maximum order, copied into the task's TSKintegrateMethod and TSKmaxOrder
// before the circuit is built.
struct Method {
  int method;
  int order;
};
class RcCharging : public ::testing::TestWithParam<Method> {};

TEST_P(RcCharging, FollowsTheExponential) {
  auto& rec = start();
  kit::Circuit c;
  c.task()->TSKintegrateMethod = GetParam().method;
  c.task()->TSKmaxOrder = GetParam().order;
  rcCircuit(c, RC / 50, 5 * RC);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0) << rec.reports;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Operating point simulation skipped by 'uic'"), std::string::npos);
  harness::Plot* p = rec.find("tran1");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->closed);
  EXPECT_EQ(p->scale, "time");
  ASSERT_GT(p->rows.size(), 20u);
  // With uic, DCtran skips the dump at time 0.
  EXPECT_GT(p->ref.front(), 0.0) << "with uic the point at time 0 is not written";
  EXPECT_DOUBLE_EQ(p->ref.back(), 5 * RC);
  // Backward Euler (order 1) is held to a looser bound than the second-order methods.
  double tol = GetParam().order == 1 ? 1e-2 : 1e-3;
  // At t = RC the exact charge is 1 - e^-1, about 0.632. The value is read by interpolation, so
  // the check does not depend on where the time points fell.
  EXPECT_NEAR(interpolate(*p, "out", RC), 1 - std::exp(-1.0), tol);
  // This is the largest error over every written sample against 1 - exp(-t/RC). It is held to
  // twice the single-point tolerance, i.e. 2e-2 for order 1 and 2e-3 otherwise.
  double worst = 0;
  for (size_t i = 0; i < p->rows.size(); i++)
    worst = std::max(worst, std::fabs(p->at("out", i).real() - (1 - std::exp(-p->ref[i] / RC))));
  EXPECT_LT(worst, 2 * tol);
  for (size_t i = 1; i < p->ref.size(); i++) ASSERT_GT(p->ref[i], p->ref[i - 1]);
  CKTstatistics* st = c.ckt()->CKTstat;
  // STATaccepted counts every pass through DCtran's accept block, including the one at time 0 that
  // uic keeps out of the plot, hence rows + 1.
  EXPECT_EQ(st->STATaccepted, static_cast<int>(p->rows.size()) + 1);
  EXPECT_GT(st->STATtranIter, 0);
}

// Names are case0 to case3 by position. case3 (trapezoidal limited to order 1) takes the looser
// tolerance.
INSTANTIATE_TEST_SUITE_P(Methods, RcCharging,
                         ::testing::Values(Method{TRAPEZOIDAL, 2}, Method{GEAR, 2}, Method{GEAR, 4},
                                           Method{TRAPEZOIDAL, 1}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The same two-stage RC ladder, ending in a diode, is run once with the Circuit flag false and
// once with it true. Points are compared by index within 1e-9, so both runs must also choose the
// same time points, not just a similar curve.
TEST(Transient, BothSolversGiveTheSameWaveform) {
  std::vector<double> wave[2];
  for (int klu = 0; klu < 2; klu++) {
    auto& rec = start();
    kit::Circuit c(klu != 0);
    c.vsource("v1", "in", "0", 1.0);
    c.resistor("r1", "in", "a", R);
    c.capacitor("c1", "a", "0", C);
    c.resistor("r2", "a", "out", R);
    c.capacitor("c2", "out", "0", C);
    c.diode("d1", "out", "0");
    JOB* j = harness::job(c, ANAL_TRAN, "tran1");
    harness::setReal(c, j, 2, 3 * RC);
    harness::setReal(c, j, 3, RC / 20);
    harness::setInt(c, j, 5, 1);
    testing::internal::CaptureStdout();
    int err = harness::run(c);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(err, 0) << rec.reports;
    for (size_t i = 0; i < rec.find("tran1")->rows.size(); i++) wave[klu].push_back(rec.find("tran1")->at("out", i).real());
  }
  ASSERT_EQ(wave[0].size(), wave[1].size());
  for (size_t i = 0; i < wave[0].size(); i++) EXPECT_NEAR(wave[0][i], wave[1][i], 1e-9) << "point " << i;
  // The second stage keeps charging, but the diode across it holds the end value below the 1 V
  // supply.
  EXPECT_GT(wave[0].back(), 0.3) << "the ladder charges towards the diode's forward voltage";
}

// On its first step with uic, DCtran calls CKTaddBreak at the print step (1e-5 here), so a step
// must end on that time to within 1e-18.
TEST(Transient, UicAddsABreakpointAtTheFirstPrintStep) {
  auto& rec = start();
  kit::Circuit c;
  rcCircuit(c, 1e-5, 1e-4);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("tran1");
  bool hit = false;
  for (double t : p->ref) hit |= std::fabs(t - 1e-5) < 1e-18;
  EXPECT_TRUE(hit) << "a time point lands exactly on tstep";
}

// uic is off, so the operating point is solved and the "Initial Transient Solution" table is
// printed. TSTART = RC keeps DCtran from dumping any point before RC. The source is DC and the
// operating point already charges c1 to 1 V, so every written value stays at 1.0.
TEST(Transient, OperatingPointStartAndTstart) {
  auto& rec = start();
  kit::Circuit c;
  JOB* j = rcCircuit(c, RC / 20, 2 * RC, false);
  ASSERT_EQ(harness::setReal(c, j, 1, RC), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Initial Transient Solution"), std::string::npos);
  harness::Plot* p = rec.find("tran1");
  ASSERT_FALSE(p->ref.empty());
  EXPECT_GE(p->ref.front(), RC) << "no point before tstart";
  for (size_t i = 0; i < p->rows.size(); i++) EXPECT_NEAR(p->at("out", i).real(), 1.0, 1e-9);
}

// The recorder is set to report a pause after five points, so the first run ends with E_PAUSE at a
// time past 0. The second call continues through DCtran's resume branch, which relinks the same
// plot. The test expects one plot, reopened once, still ending exactly at 2*RC, and strictly
// increasing across the pause.
TEST(Transient, PauseAndResumeContinueTheSamePlot) {
  auto& rec = start();
  kit::Circuit c;
  rcCircuit(c, RC / 50, 2 * RC);
  rec.pauseAfterPoints = 5;
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), E_PAUSE);
  double pausedAt = c.ckt()->CKTcurTime;
  EXPECT_GT(pausedAt, 0.0);
  ASSERT_EQ(harness::run(c, 0), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rec.plots.size(), 1u);
  EXPECT_EQ(rec.reopened, 1);
  harness::Plot* p = rec.find("tran1");
  EXPECT_DOUBLE_EQ(p->ref.back(), 2 * RC);
  for (size_t i = 1; i < p->ref.size(); i++) ASSERT_GT(p->ref[i], p->ref[i - 1]);
  EXPECT_NEAR(interpolate(*p, "out", RC), 1 - std::exp(-1.0), 1e-3);
}

// The buffer comes from TMALLOC because DCtran frees it with tfree. The count 2 covers both
// entries; DCtran turns only positive times into breakpoints.
int stopTimes(double** times) {
  *times = TMALLOC(double, 2);
  (*times)[0] = 3.3e-4;
  (*times)[1] = -1.0;  // not a time ahead: ignored
  return 2;
}

TEST(Transient, StopRequestTimesBecomeBreakpoints) {
  auto& rec = start();
  ANALhook.stopTimes = stopTimes;
  kit::Circuit c;
  rcCircuit(c, 1e-4, 1e-3);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  // The hook is cleared before the ASSERT so that a failed run cannot leave it set for the tests
  // that follow.
  ANALhook.stopTimes = nullptr;
  ASSERT_EQ(err, 0);
  bool hit = false;
  // Exact equality holds because the step is cut to end on the breakpoint value itself.
  for (double t : rec.find("tran1")->ref) hit |= t == 3.3e-4;
  EXPECT_TRUE(hit) << "a time point lands exactly on the stop request";
}

// Holds the table's original resistor load so the wrappers below can delegate to it. Each test
// sets it before swapping in its wrapper.
int (*plainResistorLoad)(GENmodel*, CKTcircuit*) = nullptr;
constexpr double kEventTime = 2.37e-4;
// A resistor that, like a code model with an event, asks for a time point at kEventTime
// when a step crosses it.
int eventResistorLoad(GENmodel* models, CKTcircuit* ckt) {
  // A request is raised only in transient mode, and only when the step just taken starts below
  // kEventTime (with a relative margin of 1e-9) and ends above it. For example, a step from 2.0e-4
  // to 3.0e-4 lowers breakpointCurrent to 2.37e-4, and DCtran retries the step to end there. The
  // next step then starts on kEventTime itself, so the margin stops it from asking again.
  if ((ckt->CKTmodeWord & MODETRAN) && ckt->CKTcurTime > kEventTime &&
      ckt->CKTcurTime - ckt->CKTcurStep < kEventTime * (1 - 1e-9))
    ckt->enh->breakpointCurrent = std::min(ckt->enh->breakpointCurrent, kEventTime);
  return plainResistorLoad(models, ckt);
}

TEST(Transient, CodeModelBreakpointCutsTheStep) {
  auto& rec = start();
  kit::Circuit c;
  rcCircuit(c, 1e-4, 1e-3);
  plainResistorLoad = DEVices[DEVKIND_Resistor]->DEVload;
  // The load is swapped in the global device table, so it must be restored before the ASSERT below
  // can return early.
  DEVices[DEVKIND_Resistor]->DEVload = eventResistorLoad;
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  DEVices[DEVKIND_Resistor]->DEVload = plainResistorLoad;
  ASSERT_EQ(err, 0);
  bool hit = false;
  for (double t : rec.find("tran1")->ref) hit |= std::fabs(t - kEventTime) < 1e-18;
  EXPECT_TRUE(hit) << "a time point lands on the requested time";
}

// Asks, at every step, for the time the step started from (already reached).
int stalePostLoad(GENmodel* models, CKTcircuit* ckt) {
  // The requested time equals the step's start. DCtran cuts a step only for a request strictly
  // inside it, so each step is accepted and the run must still reach 1e-3 instead of shrinking to
  // E_TIMESTEP.
  if ((ckt->CKTmodeWord & MODETRAN) && ckt->CKTcurTime > 0)
    ckt->enh->breakpointCurrent = std::min(ckt->enh->breakpointCurrent, ckt->CKTcurTime - ckt->CKTcurStep);
  return plainResistorLoad(models, ckt);
}

TEST(Transient, ARequestForAPassedTimeDoesNotStallTheRun) {
  auto& rec = start();
  kit::Circuit c;
  rcCircuit(c, 1e-4, 1e-3);
  plainResistorLoad = DEVices[DEVKIND_Resistor]->DEVload;
  DEVices[DEVKIND_Resistor]->DEVload = stalePostLoad;
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  DEVices[DEVKIND_Resistor]->DEVload = plainResistorLoad;
  ASSERT_EQ(err, 0) << (pendingErrorText ? pendingErrorText : "");
  EXPECT_DOUBLE_EQ(rec.find("tran1")->ref.back(), 1e-3);
}

// Counts calls to measDone. It is reset inside the test before the run.
int measChecks = 0;
bool hasMeas(const char*) { return true; }
// Reports done on the tenth call. DCtran calls it once per accepted point, the one at time 0
// included.
bool measDone(const char*) { return ++measChecks >= 10; }

// hasMeas returning true keeps DCtran from dropping autostop. The run must end early with the plot
// closed, before 5*RC, and print the autostop note. The variable and hooks are removed before the
// assertions.
TEST(Transient, AutostopEndsTheRunWhenMeasurementsAreDone) {
  auto& rec = start();
  fe_set_bool("autostop", true);
  ANALhook.hasMeasurements = hasMeas;
  ANALhook.measurementsDone = measDone;
  measChecks = 0;
  kit::Circuit c;
  rcCircuit(c, RC / 50, 5 * RC);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  std::string out = testing::internal::GetCapturedStdout();
  fe_remove("autostop");
  ANALhook.hasMeasurements = nullptr;
  ANALhook.measurementsDone = nullptr;
  ASSERT_EQ(err, 0);
  harness::Plot* p = rec.find("tran1");
  EXPECT_TRUE(p->closed);
  EXPECT_LT(p->ref.back(), 5 * RC);
  EXPECT_NE(out.find("Note: Autostop after"), std::string::npos) << out;
}

TEST(Transient, ParameterChecks) {
  start();
  kit::Circuit c;
  JOB* j = harness::job(c, ANAL_TRAN, "t");
  // On this failure TRANsetParm also sets the final time to 1.
  EXPECT_EQ(harness::setReal(c, j, 2, 0), E_PARMVAL);
  EXPECT_STREQ(pendingErrorText, "TSTOP is invalid, must be greater than zero.");
  EXPECT_EQ(harness::setReal(c, j, 3, -1), E_PARMVAL);
  EXPECT_EQ(harness::setReal(c, j, 2, 1e-3), 0);
  // TSTART 2e-3 is not below the TSTOP of 1e-3 set just above, so it is rejected. This is why
  // TSTOP must be set first.
  EXPECT_EQ(harness::setReal(c, j, 1, 2e-3), E_PARMVAL);
  EXPECT_EQ(harness::setReal(c, j, 3, 1e-6), 0);
  EXPECT_EQ(harness::setInt(c, j, 5, 1), 0);
  IFvalue v;
  ASSERT_EQ(CKTaskAnalQ(c.ckt(), j, 5, &v, nullptr), 0);
  EXPECT_EQ(v.iValue, 1);
  ASSERT_EQ(CKTaskAnalQ(c.ckt(), j, 3, &v, nullptr), 0);
  EXPECT_EQ(v.rValue, 1e-6);
  EXPECT_EQ(harness::setReal(c, j, 99, 1), E_BADPARM);
  // tmax derived from the print step when not given.
  ASSERT_EQ(TRANinit(c.ckt(), j), 0);
  // No tmax was given, so span = (1e-3 - 0) / 50 = 2e-5. TSTEP 1e-6 is smaller, so it becomes the
  // ceiling (assuming nostepsizelimit is unset), and minStep = 1e-11 * 1e-6 = 1e-17.
  EXPECT_DOUBLE_EQ(c.ckt()->CKTstepCeiling, 1e-6);
  EXPECT_DOUBLE_EQ(c.ckt()->CKTminStep, 1e-17);
  // Clears the text left by the rejected values so later tests start without it.
  setPendingErrorText(nullptr);
}

}  // namespace
