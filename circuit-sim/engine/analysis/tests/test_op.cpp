// Operating point: the OP analysis on a divider, the fall-back chain on a circuit that a
// plain Newton run cannot solve, and the plot handling after a failure.

#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"

namespace {

using harness::start;

class OpSolver : public ::testing::TestWithParam<bool> {};

TEST_P(OpSolver, DividerOperatingPointIsOnePointOfEveryEquation) {
  auto& rec = start();
  kit::Circuit c(GetParam());
  c.vsource("v1", "in", "0", 9.0);
  c.resistor("r1", "in", "out", 2000);
  c.resistor("r2", "out", "0", 1000);
  harness::job(c, ANAL_OP, "op1");
  // Stdout is captured only to keep the run's printing out of the test log, and the captured text
  // is then thrown away.
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("op1");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->closed);
  ASSERT_EQ(p->rows.size(), 1u);
  // Nine volts across 2 kΩ in series with 1 kΩ puts 9 × 1000 / 3000 = 3 V on out.
  EXPECT_NEAR(p->at("out", 0).real(), 3.0, 1e-9);
  EXPECT_NEAR(p->at("in", 0).real(), 9.0, 1e-12);
  // The loop current is 9 / 3000 = 3 mA, and it is expected with a negative sign in the source's
  // branch column.
  EXPECT_NEAR(p->at("v1#branch", 0).real(), -9.0 / 3000, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, OpSolver, ::testing::Values(false, true));

// 50 V through 1 ohm into a diode without junction limiting: a plain Newton run creeps
// down from the first overshoot by about one thermal voltage per iteration and gives up.
void hardCircuit(kit::Circuit& c) {
  c.vsource("v1", "in", "0", 50.0);
  c.resistor("r1", "in", "a", 1.0);
  // The diode has a saturation current of 1e-14 A, the same figure diodeSolutionCheck divides by.
  harness::rawDiode(c, "d1", "a", "0", 1e-14);
}

// Distance in volts of the diode voltage from the exact solution of the loop.
double diodeSolutionCheck(kit::Circuit& c) {
  double va = c.v("a");
  double vt = c.ckt()->CKTthermalVolt;
  // The starting guess only has to be somewhere near the answer, because the iteration below
  // converges from anywhere in the loop's range.
  double exact = 0.8;
  // Solves v = vt·ln((50 − v)/Is + 1), where the 1 Ω loop current 50 − v equals the diode current.
  // The slope of the right side is about vt/(50 − v), roughly 5e-4, so each pass shrinks the error
  // by that factor and 100 passes is far more than needed. With vt ≈ 25.9 mV the result is near
  // 0.93 V.
  for (int i = 0; i < 100; i++) exact = vt * std::log((50.0 - exact) / 1e-14 + 1);
  return std::fabs(va - exact);
}

TEST(OperatingPoint, PlainNewtonFailsOnTheHardCircuit) {
  auto& rec = start();
  kit::Circuit c;
  hardCircuit(c);
  // Zero gmin steps and zero source steps switch off both fall-backs, so only the plain Newton
  // attempt is left to fail.
  c.task()->TSKnumGminSteps = 0;
  c.task()->TSKnumSrcSteps = 0;
  harness::job(c, ANAL_OP, "op");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int err = harness::run(c);
  std::string out = testing::internal::GetCapturedStdout();
  std::string errs = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, E_ITERLIM);
  EXPECT_NE(out.find("DC solution failed -"), std::string::npos) << out;
  // On failure the run prints a table of the last node voltages as well as the failure line.
  EXPECT_NE(out.find("Last Node Voltages"), std::string::npos);
  EXPECT_NE(errs.find("The operating point could not be simulated successfully."), std::string::npos) << errs;
  // The failed run writes no point and still closes its plot.
  harness::Plot* p = rec.find("op");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->rows.size(), 0u);
  EXPECT_TRUE(p->closed);
}

// Sets the fall-back counts for one variant, together with a substring that must appear in the
// recorder's reports.
struct Chain {
  int gminsteps;
  int srcsteps;
  const char* expectNote;
};

class FallBack : public ::testing::TestWithParam<Chain> {};

// Each variant enables a different fall-back on the circuit that plain Newton cannot solve. The
// run must succeed and print the expected note. The diode voltage must land within 5 mV of the
// fixed point, and the source scale must end at exactly 1, so source stepping finishes at full
// supplies.
TEST_P(FallBack, SteppingRescuesTheHardCircuit) {
  auto& rec = start();
  kit::Circuit c;
  hardCircuit(c);
  c.task()->TSKnumGminSteps = GetParam().gminsteps;
  c.task()->TSKnumSrcSteps = GetParam().srcsteps;
  harness::job(c, ANAL_OP, "op");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(err, 0) << rec.reports;
  EXPECT_NE(rec.reports.find(GetParam().expectNote), std::string::npos) << rec.reports;
  EXPECT_LT(diodeSolutionCheck(c), 5e-3) << "volts off the exact diode voltage";
  EXPECT_EQ(c.ckt()->CKTsourceScale, 1.0);
  ASSERT_EQ(rec.find("op")->rows.size(), 1u);
}

// Case 0 uses one source step and case 1 uses twenty, both without gmin. Case 2 allows one of
// each, and its note is only "stepping completed", which matches whichever stepping finishes the
// job.
INSTANTIATE_TEST_SUITE_P(Variants, FallBack,
                         ::testing::Values(Chain{0, 1, "Note: Source stepping completed"},
                                           Chain{0, 20, "Note: Starting source stepping"},
                                           Chain{1, 1, "stepping completed"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// No step counts are set, so the task's defaults decide the chain. Dynamic gmin stepping has to be
// reported first.
TEST(OperatingPoint, DefaultChainTriesGminStepsBeforeSources) {
  auto& rec = start();
  kit::Circuit c;
  hardCircuit(c);
  harness::job(c, ANAL_OP, "op");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  size_t dyn = rec.reports.find("Starting dynamic gmin stepping");
  ASSERT_NE(dyn, std::string::npos) << rec.reports;
  size_t done = rec.reports.find("completed");
  ASSERT_NE(done, std::string::npos);
  // Comparing positions proves that the first "completed" comes after the gmin stepping start, not
  // from an earlier step.
  EXPECT_GT(done, dyn);
}

TEST(OperatingPoint, NoopiterWithoutSteppingTriesNothing) {
  auto& rec = start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "0", 1.0);
  // With this flag the plain Newton attempt is skipped, and with both step counts at zero nothing
  // else is tried. The run therefore returns 1 and writes no row, even for a 1 Ω resistor.
  c.task()->TSKflags |= TSK_NOOPITER;
  c.task()->TSKnumGminSteps = 0;
  c.task()->TSKnumSrcSteps = 0;
  harness::job(c, ANAL_OP, "op");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, 1) << "no attempt made, the transient fall-back being off";
  EXPECT_EQ(rec.find("op")->rows.size(), 0u);
}

// Forces a solution vector by hand and checks the table printed for a non-converged run. A node
// whose new value differs from its old one gets a trailing '*'.
TEST(OperatingPoint, NonConvergenceTableMarksMovingNodes) {
  start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "mid", 1.0);
  c.resistor("r2", "mid", "0", 1.0);
  // Setup has to run first so that node numbers and the CKTrhs/CKTrhsOld vectors exist.
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  ckt->CKTrhsOld[c.node("in")] = 1.0;
  ckt->CKTrhs[c.node("in")] = 1.0;
  ckt->CKTrhsOld[c.node("mid")] = 0.5;
  // Here mid moves from 0.5 to 0.25 while in stays at 1.0, so only mid should be marked.
  ckt->CKTrhs[c.node("mid")] = 0.25;
  testing::internal::CaptureStdout();
  CKTreportNonConvergence(ckt);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Last Node Voltages\n------------------\n\n"), std::string::npos);
  // Finds the line that starts with the node name followed by a space, and returns that line
  // without its newline. It returns an empty string if no such line exists.
  auto line = [&](const std::string& node) {
    size_t at = out.find("\n" + node + " ");
    return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  };
  EXPECT_EQ(line("mid").back(), '*') << line("mid");
  EXPECT_NE(line("in").back(), '*') << line("in");
  // The source's branch unknown also gets a row in the table.
  EXPECT_FALSE(line("v1#branch").empty());
}

}  // namespace

namespace {

// These are global counters because the hook is a plain function pointer with no context argument.
int soaResets = 0, soaChecks = 0;
// A call with a null circuit counts as a reset, and any other call counts as a check.
int countSoa(CKTcircuit* ckt, GENmodel*) {
  (ckt ? soaChecks : soaResets)++;
  return 0;
}

TEST(OperatingPoint, SafeOperatingAreaIsResetThenChecked) {
  auto& rec = harness::start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "0", 1.0);
  // The SOA flag is set so that the operating-point run calls the device hook at all.
  c.ckt()->CKTsoaEnabled = 1;
  // This replaces the resistor kind's SOA hook in the process-wide device table for the rest of
  // this test.
  DEVices[DEVKIND_Resistor]->DEVsoaCheck = countSoa;
  soaResets = soaChecks = 0;
  harness::job(c, ANAL_OP, "op");
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  // The hook is cleared before the first ASSERT, so an early return cannot leave it installed for
  // later tests.
  DEVices[DEVKIND_Resistor]->DEVsoaCheck = nullptr;
  ASSERT_EQ(err, 0) << rec.reports;
  EXPECT_EQ(soaResets, 1);
  // Only the counts are checked, one reset and one check; the order between them is not.
  EXPECT_EQ(soaChecks, 1);
}

}  // namespace
