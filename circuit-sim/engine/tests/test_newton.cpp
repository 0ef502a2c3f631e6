// Newton iteration, small-signal solves and integration on real small circuits built from
// the test kit, on both solvers.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "kit.h"
#include "niter.h"

namespace {

// The bool parameter goes to kit::Circuit and picks the linear solver; the instantiation at the
// end names false "Sparse" and true "KLU", so each TEST_P runs once on each.
class Solver : public ::testing::TestWithParam<bool> {};

// Operating point: set up and iterate from junction initialisation.
int solveOp(kit::Circuit& c, int maxIter = 100) {
  CKTcircuit* ckt = c.ckt();
  // The mode is overwritten, so every call starts again from junction initialisation even on a
  // circuit solved before; the result is NIiterate's error code, 0 on convergence.
  ckt->CKTmodeWord = MODEDCOP | MODEINITJCT;
  return NIiterate(ckt, maxIter);
}

TEST_P(Solver, ResistiveDividerWithVoltageSource) {
  kit::Circuit c(GetParam());
  GENinstance* v1 = c.vsource("v1", "in", "0", 10.0);
  c.resistor("r1", "in", "mid", 1000);
  c.resistor("r2", "mid", "0", 3000);
  c.isource("i1", "0", "mid", 1e-3);  // 1 mA into mid
  ASSERT_EQ(c.setup(), 0);
  // Stdout is captured and thrown away so solver messages do not clutter the test log.
  testing::internal::CaptureStdout();
  ASSERT_EQ(solveOp(c), 0);
  testing::internal::GetCapturedStdout();
  // mid: (10 - v)/1k + 1m = v/3k -> v = 8.25
  EXPECT_NEAR(c.v("mid"), 8.25, 1e-9);
  EXPECT_NEAR(c.v("in"), 10.0, 1e-12);
  // Branch current: source delivers (10-8.25)/1k = 1.75 mA, negative by convention.
  EXPECT_NEAR(c.ckt()->CKTrhsOld[c.branch(v1)], -1.75e-3, 1e-12);
  // Looking the branch up by instance name must land on the same equation the kit returned when it
  // built the source.
  EXPECT_EQ(CKTfindBranch(c.ckt(), const_cast<char*>("v1")), c.branch(v1));
}

TEST_P(Solver, DiodeCircuitConvergesThroughInitialisationPhases) {
  kit::Circuit c(GetParam());
  c.vsource("v1", "in", "0", 5.0);
  c.resistor("r1", "in", "a", 1000);
  c.diode("d1", "a", "0", 1e-14);
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  ASSERT_EQ(solveOp(c), 0);
  // Only the INITF bits are compared, so the other mode flags may still hold MODEDCOP.
  EXPECT_EQ(ckt->CKTmodeWord & INITF, static_cast<unsigned>(MODEINITFLOAT)) << "ends in the float phase";
  double va = c.v("a");
  double id = (5.0 - va) / 1000;
  // A silicon-like forward drop is expected: with 5 V over 1 kΩ the current is a few mA, so va
  // must fall between 0.55 and 0.75 V.
  EXPECT_GT(va, 0.55);
  EXPECT_LT(va, 0.75);
  // Checks the resistor current against the ideal diode law, within 0.1% of the current itself;
  // for example va = 0.65 V gives id of about 4.35 mA.
  EXPECT_NEAR(id, 1e-14 * (std::exp(va / ckt->CKTthermalVolt) - 1), id * 1e-3);
  // More than three iterations shows the solve went through the initialisation phases before
  // converging.
  EXPECT_GT(ckt->CKTstat->STATnumIter, 3);
}

// Five sections: section i has a resistor of 100·(i+1) Ω from n_i to n_{i+1} and a diode from
// n_{i+1} to ground with saturation current 1e-15·(i+1), giving six node voltages n0..n5 to
// compare.
TEST(Newton, BothSolversAgreeOnDiodeLadder) {
  double results[2][6];
  // The loop index doubles as the solver choice: 0 is Sparse, 1 is KLU; results[klu] keeps each
  // run's voltages.
  for (int klu = 0; klu < 2; klu++) {
    kit::Circuit c(klu != 0);
    c.vsource("v1", "n0", "0", 3.0);
    for (int i = 0; i < 5; i++) {
      std::string a = "n" + std::to_string(i), b = "n" + std::to_string(i + 1);
      c.resistor("r" + std::to_string(i), a, b, 100.0 * (i + 1));
      c.diode("d" + std::to_string(i), b, "0", 1e-15 * (i + 1));
    }
    ASSERT_EQ(c.setup(), 0);
    ASSERT_EQ(solveOp(c), 0);
    for (int i = 0; i < 6; i++) results[klu][i] = c.v("n" + std::to_string(i));
  }
  for (int i = 0; i < 6; i++) EXPECT_NEAR(results[0][i], results[1][i], 1e-9) << "node n" << i;
}

// The nodeset value 1.0 equals the exact answer of the 2 V divider with equal resistors, so any
// extra iteration comes from enforcing the nodeset rather than from moving toward the solution.
TEST_P(Solver, NodesetNeedsOneMoreFloatIteration) {
  int iters[2];
  for (int withNodeset = 0; withNodeset < 2; withNodeset++) {
    kit::Circuit c(GetParam());
    c.vsource("v1", "in", "0", 2.0);
    c.resistor("r1", "in", "out", 1000);
    c.resistor("r2", "out", "0", 1000);
    ASSERT_EQ(c.setup(), 0);
    CKTcircuit* ckt = c.ckt();
    if (withNodeset) {
      CKTnodeEntry* n = CKTnum2nod(ckt, c.node("out"));
      IFvalue v;
      v.rValue = 1.0;
      // Parameter 1 sets a nodeset (parameter 2 in test_setup.cpp sets an initial condition);
      // CKTapplyIc must run afterwards so the load step can use it.
      CKTsetNodPm(ckt, n, 1, &v, nullptr);
      ASSERT_EQ(CKTapplyIc(ckt), 0);
    }
    // The counter is cleared so only this solve's iterations are compared.
    ckt->CKTstat->STATnumIter = 0;
    ASSERT_EQ(solveOp(c), 0);
    EXPECT_NEAR(c.v("out"), 1.0, 1e-9);
    iters[withNodeset] = ckt->CKTstat->STATnumIter;
  }
  EXPECT_EQ(iters[1], iters[0] + 1);
}

TEST_P(Solver, IterationLimitIsAtLeastHundred) {
  kit::Circuit c(GetParam());
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "0", 1.0);
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  // A circuit that never converges: a device that always reports nonconvergence.
  ckt->CKTmodeWord = MODEDCOP | MODEINITFLOAT;
  // loads is static because a captureless lambda is needed to convert to the plain function
  // pointer the device table holds.
  static int loads;
  loads = 0;
  // The resistor entry of the global device table is patched, so the hook must be restored before
  // the test ends or later tests would inherit it.
  SPICEdev* dev = DEVices[DEVKIND_Resistor];
  auto saved = dev->DEVconvTest;
  // Each call bumps CKTnonconCount, so every iteration reports nonconvergence and the solve can
  // only end at the iteration limit.
  dev->DEVconvTest = [](GENmodel*, CKTcircuit* k) {
    k->CKTnonconCount++;
    loads++;
    return 0;
  };
  ckt->CKTstat->STATnumIter = 0;
  EXPECT_EQ(NIiterate(ckt, 5), E_ITERLIM);
  dev->DEVconvTest = saved;
  // Although maxIter was 5, exactly 101 iterations ran, showing that the limit in use was at least
  // 100.
  EXPECT_EQ(ckt->CKTstat->STATnumIter, 101);
  // The pending error text belongs to the caller and is released with free.
  char* text = takePendingErrorText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Too many iterations without convergence");
  free(text);
}

TEST_P(Solver, TransientOpWithUicLoadsOnceWithoutSolve) {
  kit::Circuit c(GetParam());
  GENinstance* v1 = c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "0", 1.0);
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  ckt->CKTmodeWord = MODETRANOP | MODEUIC | MODEINITJCT;
  // The pointer is saved, not the contents: after the call this buffer must be CKTrhsOld, which
  // shows the two vectors were swapped.
  double* before = ckt->CKTrhs;
  EXPECT_EQ(NIiterate(ckt, 10), 0);
  EXPECT_EQ(ckt->CKTrhsOld, before) << "vectors swapped, then one load";
  // The branch row of the freshly loaded rhs holds the source value 1.0 exactly, which shows a
  // load happened and no solve replaced it.
  EXPECT_EQ(ckt->CKTrhs[c.branch(v1)], 1.0);
}

TEST_P(Solver, SingularCircuitReportsNodes) {
  kit::Circuit c(GetParam());
  c.capacitor("c1", "float", "0", 1e-12);  // no conductance at DC: an all-zero row
  c.resistor("r1", "a", "0", 1.0);
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  // With gmin at zero there is no shunt conductance on the capacitor node, so its row stays all
  // zero and the factorisation must fail.
  ckt->CKTgminValue = 0;
  // Clears the count that limits how many singular-matrix warnings are printed, so this run's
  // warning is not suppressed.
  NIresetSingularCount();
  testing::internal::CaptureStderr();
  int err = solveOp(c);
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, E_SINGULAR);
  EXPECT_NE(text.find("Warning: singular matrix:  check node float"), std::string::npos) << text;
}

TEST_P(Solver, AcSolveOfRcLowPass) {
  kit::Circuit c(GetParam());
  // The fifth argument is the AC magnitude 1, so the output node voltage equals the transfer
  // function.
  c.vsource("v1", "in", "0", 0.0, 1.0);
  c.resistor("r1", "in", "out", 1000);
  c.capacitor("c1", "out", "0", 1e-6);
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  ASSERT_EQ(solveOp(c), 0);
  // With KLU, each device kind present in the circuit binds its complex matrix entries before
  // complex solves; Sparse needs no binding.
  if (CKTuseKLU(ckt))
    for (int k = 0; k < CKTkinds(ckt); k++)
      if (DEVices[k]->DEVbindCSCComplex && ckt->CKTmodelHeads[k]) DEVices[k]->DEVbindCSCComplex(ckt->CKTmodelHeads[k], ckt);
  SMPsetKLUcomplex(ckt->CKTsolver, true);
  ckt->CKTmodeWord = MODEAC;
  // RC = 1 ms puts the corner at 1/(2π·1e-3) ≈ 159.15 Hz, where ωRC = 1 and H = (1 − j)/2; the
  // other two frequencies lie well below and well above it.
  for (double f : {10.0, 159.15494309189535, 10000.0}) {
    ckt->CKTangularFreq = 2 * M_PI * f;
    ASSERT_EQ(NIacIterate(ckt), 0);
    // The real and imaginary parts of the solution come from CKTrhsOld and CKTirhsOld.
    std::complex<double> h(ckt->CKTrhsOld[c.node("out")], ckt->CKTirhsOld[c.node("out")]);
    std::complex<double> expect = 1.0 / (1.0 + std::complex<double>(0, ckt->CKTangularFreq * 1e-3));
    EXPECT_NEAR(std::abs(h - expect), 0.0, 1e-12) << "f = " << f;
  }
  EXPECT_FALSE(ckt->CKTnewtonFlags & NIACSHOULDREORDER) << "later frequencies refactor";
}

TEST_P(Solver, NoiseSolveIsTheAdjointSystem) {
  kit::Circuit c(GetParam());
  c.resistor("r1", "a", "b", 1000);
  c.resistor("r2", "b", "0", 500);
  c.resistor("r3", "a", "0", 2000);
  // The 0 V source adds a branch row and column whose stamps are not mirror images, so A differs
  // from A^T and a plain solve would not pass the check.
  c.vsource("v1", "x", "a", 0.0);  // nonsymmetric stamps
  c.resistor("r4", "x", "0", 10);
  ASSERT_EQ(c.setup(), 0);
  CKTcircuit* ckt = c.ckt();
  ASSERT_EQ(solveOp(c), 0);
  if (CKTuseKLU(ckt))
    for (int k = 0; k < CKTkinds(ckt); k++)
      if (DEVices[k]->DEVbindCSCComplex && ckt->CKTmodelHeads[k]) DEVices[k]->DEVbindCSCComplex(ckt->CKTmodelHeads[k], ckt);
  SMPsetKLUcomplex(ckt->CKTsolver, true);
  ckt->CKTmodeWord = MODEAC;
  ckt->CKTangularFreq = 1.0;
  ASSERT_EQ(NIacFactor(ckt), 0);
  int b = c.node("b");
  // The adjoint solution for unit excitation at node b is left in CKTrhs and copied out before the
  // unit solves below reuse the factors.
  NInoiseSolve(ckt, b, 0);
  std::vector<double> adj(ckt->CKTrhs, ckt->CKTrhs + ckt->CKTnextEqNumber);
  // Check A^T y = e_b by forming A column by column with unit solves: y . (A e_j) = delta_bj.
  int n = ckt->CKTnextEqNumber - 1;
  for (int j = 1; j <= n; j++) {
    // Column j of A from A * x with x = A^-1 e_j: instead verify y^T A^-1 = e_b^T A^-1 A^-T ...
    // Simpler: y = A^-T e_b means  y_j = (A^-1)_{b j}; solve A x = e_j and compare x_b.
    std::vector<double> re(ckt->CKTnextEqNumber + 1, 0.0), im(re.size(), 0.0);
    re[j] = 1.0;
    SMPsolveComplex(ckt->CKTsolver, re.data(), im.data(), nullptr, nullptr);
    EXPECT_NEAR(adj[j], re[b], 1e-12) << "equation " << j;
  }
}

TEST_P(Solver, RcTransientTrapezoidalAndGear) {
  for (int method : {TRAPEZOIDAL, GEAR}) {
    for (int order : {1, 2}) {
      kit::Circuit c(GetParam());
      // 1 mA into 1 kΩ ∥ 1 µF charges toward 1 V with τ = 1 ms; after 200 steps of 10 µs, t = 2 ms
      // and v = 1 − e^-2 ≈ 0.8647.
      c.isource("i1", "0", "out", 1e-3);
      c.resistor("r1", "out", "0", 1000);
      c.capacitor("c1", "out", "0", 1e-6);
      ASSERT_EQ(c.setup(), 0);
      CKTcircuit* ckt = c.ckt();
      // Start from 0 V (use initial conditions): v(t) = 1 - exp(-t/1ms).
      double h = 1e-5;
      ckt->CKTintegMethod = method;
      ckt->CKTintegOrder = 1;
      // Filling every past step with h makes the coefficients those of a uniform step.
      for (double& p : ckt->CKTpastSteps) p = h;
      ckt->CKTcurStep = h;
      ckt->CKTcurTime = 0;
      for (int i = 0; i <= ckt->CKTnextEqNumber; i++) ckt->CKTrhsOld[i] = 0;
      int steps = 200;
      for (int s = 0; s < steps; s++) {
        ckt->CKTcurTime += h;
        // The first step is forced to order 1 because there is no earlier point yet for a
        // second-order formula.
        ckt->CKTintegOrder = (s == 0) ? 1 : order;
        ASSERT_EQ(NIcomputeCoefficients(ckt), 0);
        ckt->CKTmodeWord = MODETRAN | (s == 0 ? MODEINITTRAN : MODEINITPRED);
        if (s == 0) {
          // The first point starts from the zero state.
          ckt->CKTstates[1][0] = ckt->CKTstates[1][1] = 0;
        }
        ASSERT_EQ(NIiterate(ckt, 10), 0) << "step " << s;
        // Accept: rotate the state vectors.
        int count = 0;
        while (count < CKT_MAX_STATES && ckt->CKTstates[count]) count++;
        double* t = ckt->CKTstates[count - 1];
        // Rotates the vectors: each moves one place older and the oldest buffer is reused as the
        // new states[0].
        for (int k = count - 1; k > 0; k--) ckt->CKTstates[k] = ckt->CKTstates[k - 1];
        ckt->CKTstates[0] = t;
        // The accepted point is copied into the new current vector as the starting guess for the
        // next step.
        for (int k = 0; k < ckt->CKTstateCount; k++) ckt->CKTstates[0][k] = ckt->CKTstates[1][k];
      }
      double expect = 1.0 - std::exp(-ckt->CKTcurTime / 1e-3);
      // The first-order formulas carry a larger truncation error, so they get a looser tolerance
      // than order 2.
      double tol = order == 1 ? 3e-3 : 1e-4;
      EXPECT_NEAR(c.v("out"), expect, tol) << "method " << method << " order " << order;
    }
  }
}

TEST_P(Solver, SingularReportsAreLimitedBetweenRuns) {
  kit::Circuit c(GetParam());
  c.capacitor("c1", "float", "0", 1e-12);
  c.resistor("r1", "a", "0", 1.0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStdout();
  c.ckt()->CKTgminValue = 0;
  NIresetSingularCount();
  testing::internal::CaptureStderr();
  // Eight failing runs produce only six warnings, so printing stops after six until the count is
  // reset.
  for (int run = 0; run < 8; run++) EXPECT_EQ(solveOp(c), E_SINGULAR);
  std::string text = testing::internal::GetCapturedStderr();
  size_t count = 0;
  // Counts every occurrence of the message by restarting the search one character past the last
  // match.
  for (size_t p = text.find("singular matrix:"); p != std::string::npos; p = text.find("singular matrix:", p + 1)) count++;
  EXPECT_EQ(count, 6u) << text;
  NIresetSingularCount();
  testing::internal::CaptureStderr();
  EXPECT_EQ(solveOp(c), E_SINGULAR);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("singular matrix:"), std::string::npos) << "reset before a run";
}

TEST_P(Solver, TransientPhaseReordersOnFirstTwoIterations) {
  kit::Circuit c(GetParam());
  c.isource("i1", "0", "a", 1e-3);
  c.resistor("r1", "a", "0", 1000);
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStdout();
  CKTcircuit* ckt = c.ckt();
  ckt->CKTmodeWord = MODEDCOP | MODEINITJCT;
  ASSERT_EQ(NIiterate(ckt, 100), 0);
  EXPECT_FALSE(ckt->CKTnewtonFlags & NISHOULDREORDER);
  // A transient point: iteration 1 factors with reordering and asks for it once more.
  ckt->CKTmodeWord = MODETRAN | MODEINITTRAN;
  ckt->CKTstat->STATnumIter = 0;
  ASSERT_EQ(NIiterate(ckt, 10), 0);
  EXPECT_EQ(ckt->CKTmodeWord & INITF, static_cast<unsigned>(MODEINITFLOAT));
  EXPECT_FALSE(ckt->CKTnewtonFlags & NISHOULDREORDER) << "the second iteration's full factorisation clears it";
  // Exactly two iterations: the first factors with reordering, and the second refactors fully and
  // converges.
  EXPECT_EQ(ckt->CKTstat->STATnumIter, 2);
}

INSTANTIATE_TEST_SUITE_P(Solvers, Solver, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "KLU" : "Sparse"; });

// ---- integration coefficients ----------------------------------------------------------------

struct IntegCase {
  int method, order;
  double xmu;
  std::vector<double> ag;  // times h
  // The error NIcomputeCoefficients must return; cases that expect an error list no coefficients.
  int err;
};

TEST(Integration, Coefficients) {
  const double h = 1e-3;
  IntegCase cases[] = {
      {TRAPEZOIDAL, 1, 0.5, {1, -1}, 0},
      {TRAPEZOIDAL, 2, 0.5, {2, 1.0 * h}, 0},  // ag[1] = xmu/(1-xmu) has no 1/h
      {GEAR, 1, 0.5, {1, -1}, 0},
      {GEAR, 2, 0.5, {1.5, -2, 0.5}, 0},
      {GEAR, 3, 0.5, {11.0 / 6, -3, 1.5, -1.0 / 3}, 0},
      {GEAR, 7, 0.5, {}, E_ORDER},
      {TRAPEZOIDAL, 3, 0.5, {}, E_ORDER},
      {3, 1, 0.5, {}, E_METHOD},
  };
  kit::install();
  CKTcircuit* ckt = nullptr;
  CKTinit(&ckt);
  for (const IntegCase& c : cases) {
    ckt->CKTintegMethod = c.method;
    ckt->CKTintegOrder = c.order;
    ckt->CKTtrapMix = c.xmu;
    ckt->CKTcurStep = h;
    for (double& p : ckt->CKTpastSteps) p = h;
    ASSERT_EQ(NIcomputeCoefficients(ckt), c.err) << "method " << c.method << " order " << c.order;
    for (size_t i = 0; i < c.ag.size(); i++) {
      // The table stores coefficients multiplied by h, so each is divided by h before comparing;
      // for example Gear order 2 gives 1.5/1e-3 = 1500.
      double expect = c.ag[i] / h;
      // Trapezoidal order 2 with xmu = 0.5 has ag[1] = xmu/(1−xmu) = 1, which does not scale with
      // h.
      if (c.method == TRAPEZOIDAL && c.order == 2 && i == 1) expect = 1.0;
      // The tolerance is relative (1e-12) with a 1e-9 floor so that coefficients near zero still
      // compare.
      EXPECT_NEAR(ckt->CKTintegCoeffs[i], expect, std::fabs(expect) * 1e-12 + 1e-9)
          << "method " << c.method << " order " << c.order << " ag[" << i << "]";
    }
  }
  CKTdestroy(ckt);
}

TEST(Integration, IntegrateStateAndErrors) {
  kit::install();
  CKTcircuit* ckt = nullptr;
  CKTinit(&ckt);
  // Index 0 of each array is the charge and index 1 the current; q0 = 2 nC, q1 = 1 nC, i1 = 1 µA.
  double s0[2] = {2e-9, 0}, s1[2] = {1e-9, 1e-6}, s2[2] = {0.5e-9, 0};
  ckt->CKTstates[0] = s0;
  ckt->CKTstates[1] = s1;
  ckt->CKTstates[2] = s2;
  ckt->CKTcurStep = 1e-3;
  ckt->CKTintegMethod = TRAPEZOIDAL;
  ckt->CKTintegOrder = 2;
  ASSERT_EQ(NIcomputeCoefficients(ckt), 0);
  double geq = 0, ceq = 0;
  ASSERT_EQ(NIintegrateState(ckt, &geq, &ceq, 0.0, 0), 0);
  // With h = 1 ms: 2·(2e-9 − 1e-9)/1e-3 − 1e-6 = 2e-6 − 1e-6 = 1e-6 A written into s0[1].
  EXPECT_NEAR(s0[1], 2 * (2e-9 - 1e-9) / 1e-3 - 1e-6, 1e-18) << "2(q0-q1)/h - i1";
  EXPECT_EQ(geq, 0.0) << "zero capacitance";
  ckt->CKTintegMethod = 3;
  EXPECT_EQ(NIintegrateState(ckt, &geq, &ceq, 1.0, 0), E_METHOD);
  char* text = takePendingErrorText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Unknown integration method");
  free(text);
  ckt->CKTintegMethod = TRAPEZOIDAL;
  ckt->CKTintegOrder = 3;
  EXPECT_EQ(NIintegrateState(ckt, &geq, &ceq, 1.0, 0), E_ORDER);
  text = takePendingErrorText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Illegal integration order");
  free(text);
  // The stack arrays are detached before CKTdestroy because they belong to this function.
  for (double*& s : ckt->CKTstates) s = nullptr;
  CKTdestroy(ckt);
}

}  // namespace
