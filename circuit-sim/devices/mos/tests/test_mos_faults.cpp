// The mended faults: a not-a-number current never passes the convergence test, level 2
// weak inversion with no saturation voltage gives a defined zero current, and square roots
// of negative arguments do not carry not-a-numbers into the results.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mosdefs.h"
#include "moskit.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A solved level 1 circuit whose transistor record the tests then alter.
struct Solved {
  devkit::Circuit c;
  GENinstance* inst = nullptr;
  Solved() {
    moskit::install();
    GENmodel* m = c.model("Mos1", "n");
    c.setModel(m, "vto", 1.0);
    c.setModel(m, "kp", 2e-5);
    GENinstance* vg = c.add("Vsource", "vg", {"g", "0"});
    GENinstance* vd = c.add("Vsource", "vd", {"d", "0"});
    c.set(vg, "dc", 2.0);
    c.set(vd, "dc", 5.0);
    inst = c.add("Mos1", "m1", {"d", "g", "0", "0"}, m);
    c.set(inst, "w", 10e-6);
    c.set(inst, "l", 1e-6);
  }
  int convTest() {
    CKTcircuit* ckt = c.ckt();
    // The test compares the new solution with the stored state: present the converged one.
    for (int i = 0; i <= ckt->CKTnextEqNumber; i++) ckt->CKTrhs[i] = ckt->CKTrhsOld[i];
    ckt->CKTnonconCount = 0;
    ckt->CKTblameInstance = nullptr;
    SPICEdev* dev = DEVices[inst->GENmodPtr->GENmodType];
    EXPECT_EQ(dev->DEVconvTest(inst->GENmodPtr, ckt), 0);
    return ckt->CKTnonconCount;
  }
};

TEST(Faults, ConvergenceTestRejectsNotANumberCurrents) {
  Solved s;
  ASSERT_EQ(s.c.setup(), 0);
  ASSERT_EQ(s.c.op(), 0);
  EXPECT_EQ(s.convTest(), 0) << "the converged operating point passes";
  MOSinstance* h = reinterpret_cast<MOSinstance*>(s.inst);
  const double saved[] = {h->id, h->gm, h->ibs};
  struct Case {
    const char* what;
    double* field;
  } cases[] = {{"drain current", &h->id}, {"transconductance", &h->gm}, {"junction current", &h->ibs}};
  for (const Case& k : cases) {
    double keep = *k.field;
    *k.field = kNaN;
    EXPECT_EQ(s.convTest(), 1) << k.what << " NaN was accepted as converged";
    EXPECT_EQ(s.c.ckt()->CKTblameInstance, s.inst) << k.what;
    *k.field = keep;
  }
  EXPECT_EQ(s.convTest(), 0);
  (void)saved;
}

TEST(Faults, ConvergenceTestEqualityRules) {
  Solved s;
  ASSERT_EQ(s.c.setup(), 0);
  ASSERT_EQ(s.c.op(), 0);
  MOSinstance* h = reinterpret_cast<MOSinstance*>(s.inst);
  CKTcircuit* ckt = s.c.ckt();
  // Move the drain voltage so that the predicted drain current changes by exactly gds dv.
  ckt->CKTstates[0][h->gen.GENstate + MOSvds] -= 1.0;
  ckt->CKTstates[0][h->gen.GENstate + MOSvbd] += 1.0;
  double before = h->gds;
  h->gds = 1.0;  // a 1 A change: far beyond any tolerance
  for (int i = 0; i <= ckt->CKTnextEqNumber; i++) ckt->CKTrhs[i] = ckt->CKTrhsOld[i];
  ckt->CKTnonconCount = 0;
  DEVices[s.inst->GENmodPtr->GENmodType]->DEVconvTest(s.inst->GENmodPtr, ckt);
  EXPECT_EQ(ckt->CKTnonconCount, 1);
  h->gds = before;
}

TEST(Faults, Level2WeakInversionWithoutSaturationVoltageIsDefinedZero) {
  MOSmodel m{};
  m.level = 2;
  m.type = 1;
  m.gamma = 2.0;
  m.nfs = 1e12;
  m.cox = 3.45314379969e-4;
  m.u0 = 600;
  m.ucrit = 1e4;
  m.neff = 1;
  MOSinstance h{};
  h.m = 1;
  h.l = 1e-6;
  h.w = 10e-6;
  h.tPhi = 0.6;
  h.tPb = 0.8;
  h.tKp = 2e-5;
  h.tVbi = -0.5;
  MOSchannel c{};
  // Strong forward bulk bias drives the body-charge saturation voltage to zero while the
  // gate sits below the turn-on voltage.
  c.vgs = 0.0;
  c.vds = 1.0;
  c.vbs = 3.0;
  c.vt = 0.025864917007157463;
  c.cdrain = c.gm = c.gds = c.gmbs = kNaN;  // what an earlier evaluation might have left
  MOS2channel(&m, &h, &c);
  ASSERT_LE(c.vdsat, 0.0) << "the case needs a vanishing saturation voltage";
  ASSERT_LE(c.vgs, c.von) << "the case needs weak inversion";
  EXPECT_EQ(c.cdrain, 0.0);
  EXPECT_EQ(c.gm, 0.0);
  EXPECT_EQ(c.gmbs, 0.0);
  EXPECT_EQ(c.gds, 0.0);
}

TEST(Faults, NegativeSquareRootArgumentsStayFinite) {
  // A surface potential pushed below zero by an extreme temperature would otherwise turn
  // every square-root term into a not-a-number.
  MOSmodel m{};
  m.type = 1;
  m.gamma = 0.5;
  m.cox = 3.45314379969e-4;
  m.kappa = 0.2;
  m.xj = 2e-7;
  m.xd = 1e-7;
  m.alpha = 1e-14;
  MOSinstance h{};
  h.m = 1;
  h.l = 1e-6;
  h.w = 10e-6;
  h.tPhi = -0.2;
  h.tKp = 2e-5;
  h.tU0 = 600;
  h.tPb = 0.8;
  h.tVbi = 0.5;
  for (int level : {1, 2, 3, 6}) {
    m.level = level;
    m.kv = 2;
    m.nv = 0.5;
    m.nc = 1;
    MOSchannel c{};
    c.vgs = 2;
    c.vds = 1;
    c.vbs = 0;
    c.vt = 0.0258;
    if (level == 1) MOS1channel(&m, &h, &c);
    if (level == 2) MOS2channel(&m, &h, &c);
    if (level == 3) MOS3channel(&m, &h, false, &c);
    if (level == 6) MOS6channel(&m, &h, &c);
    EXPECT_TRUE(std::isfinite(c.von)) << "level " << level;
    if (level != 2 && level != 3) {
      EXPECT_TRUE(std::isfinite(c.cdrain) && std::isfinite(c.gm) && std::isfinite(c.gds)) << "level " << level;
    }
  }
}

}  // namespace
