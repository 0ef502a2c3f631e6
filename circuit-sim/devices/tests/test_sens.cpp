// Device sensitivity operations called directly: parameter numbering, the derivative
// columns each device stamps into the sensitivity right-hand sides (checked by hand and by
// solving them against the circuit's own factored matrix), and the transient state
// updates of the charge-storing devices.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "devkit.h"
#include "bjtdefs.h"
#include "capdefs.h"
#include "diodefs.h"
#include "inddefs.h"
#include "niter.h"
#include "resdefs.h"
#include "sensinfo.h"
#include "sensrecord.h"

namespace {

using cplx = std::complex<double>;

using devkit::SensRecord;

class Sens : public ::testing::TestWithParam<bool> {};

// 10 V across r1 (in-out, 3k) and r2 (out-0, 1k); r3 in parallel without a request.
TEST_P(Sens, ResistorDividerColumnsAndSolvedDerivatives) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 10.0);
  GENinstance* r1 = c.add("Resistor", "r1", {"in", "out"});
  GENinstance* r2 = c.add("Resistor", "r2", {"out", "0"});
  GENinstance* r3 = c.add("Resistor", "r3", {"in", "0"});
  c.set(r1, "r", 3000.0);
  c.set(r2, "r", 1000.0);
  c.set(r3, "r", 500.0);
  ASSERT_EQ(c.setInt(r1, "sens_resist", 1), 0);
  ASSERT_EQ(c.setInt(r2, "sens_resist", 7), 0);  // any non-zero value asks
  SensRecord s(c, SEN_DC);
  ASSERT_EQ(s.number(), 0);
  EXPECT_EQ(s.info().SENparms, 2);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  s.allocate();
  ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
  int in = c.node("in"), out = c.node("out");
  // Numbers follow the instance list; the one without a request keeps 0.
  int p1 = reinterpret_cast<RESinstance*>(r1)->senParmNo, p2 = reinterpret_cast<RESinstance*>(r2)->senParmNo;
  EXPECT_EQ(reinterpret_cast<RESinstance*>(r3)->senParmNo, 0);
  ASSERT_EQ(std::min(p1, p2), 1);
  ASSERT_EQ(std::max(p1, p2), 2);
  double g1 = 1 / 3000.0, g2 = 1 / 1000.0;
  // G1^2 (Vin - Vout) at row in, its negative at row out.
  EXPECT_NEAR(s.rhs(in, p1), g1 * g1 * 7.5, 1e-15);
  EXPECT_NEAR(s.rhs(out, p1), -g1 * g1 * 7.5, 1e-15);
  EXPECT_NEAR(s.rhs(out, p2), g2 * g2 * 2.5, 1e-15);
  EXPECT_EQ(s.rhs(in, p2), 0.0);
  // Vout = 10 R2 / (R1 + R2).
  std::vector<double> d1 = s.solveReal(p1), d2 = s.solveReal(p2);
  EXPECT_NEAR(d1[out], -10 * 1000.0 / (4000.0 * 4000.0), 1e-12);
  EXPECT_NEAR(d2[out], 10 * 3000.0 / (4000.0 * 4000.0), 1e-12);
  EXPECT_NEAR(d1[in], 0.0, 1e-15);
}

// Each controlled source's gain column, solved and compared with the exact change of the
// output between two gains (the output is linear in the gain).
TEST_P(Sens, ControlledSourceGainsMatchTheSolvedChange) {
  struct Case {
    const char* kind;
    const char* flag;
  } cases[] = {{"VCCS", "sens_trans"}, {"VCVS", "sens_gain"}, {"CCCS", "sens_gain"}, {"CCVS", "sens_trans"}};
  for (const Case& k : cases) {
    auto build = [&](devkit::Circuit& c, double gain, bool ask) {
      GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
      c.set(v, "dc", 2.0);
      GENinstance* ra = c.add("Resistor", "ra", {"in", "a"});
      c.set(ra, "r", 100.0);
      c.set(c.add("Vsource", "vs", {"a", "0"}), "dc", 0.0);
      std::string kind = k.kind;
      GENinstance* x = kind == "VCCS" || kind == "VCVS" ? c.add(kind, "x1", {"out", "0", "in", "0"})
                                                       : c.add(kind, "x1", {"out", "0"});
      if (kind == "CCCS" || kind == "CCVS") c.setName(x, "control", "vs");
      c.set(x, "gain", gain);
      GENinstance* rl = c.add("Resistor", "rl", {"out", "0"});
      c.set(rl, "r", 250.0);
      if (ask) {
        EXPECT_EQ(c.setInt(x, k.flag, 1), 0) << k.kind;
      }
    };
    devkit::Circuit a(GetParam()), b(GetParam());
    build(a, 3.0, true);
    build(b, 5.0, false);
    SensRecord s(a, SEN_DC);
    ASSERT_EQ(s.number(), 0);
    ASSERT_EQ(s.info().SENparms, 1) << k.kind;
    ASSERT_EQ(a.setup(), 0);
    ASSERT_EQ(a.op(), 0);
    ASSERT_EQ(b.setup(), 0);
    ASSERT_EQ(b.op(), 0);
    s.allocate();
    ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
    double expect = (b.v("out") - a.v("out")) / 2.0;
    EXPECT_GT(std::fabs(expect), 1e-6) << k.kind;
    EXPECT_NEAR(s.solveReal(1)[a.node("out")], expect, 1e-9 * (1 + std::fabs(expect))) << k.kind;
  }
}

// A band-pass with a coupled secondary. Each case asks for one parameter; its solved AC
// column must match the central difference of the AC solution at both outputs.
TEST_P(Sens, AcColumnsOfResistorCapacitorInductorsAndCouplingMatchTheSolution) {
  struct Case {
    const char* inst;
    const char* flag;
    const char* keyword;
    double value;
  } cases[] = {{"r1", "sens_resist", "r", 100.0},      {"c1", "sens_cap", "c", 1e-6},
               {"l1", "sens_ind", "inductance", 1e-2}, {"l2", "sens_ind", "inductance", 2e-2},
               {"k1", "sens_coeff", "k", 0.4}};
  const double freq = 1.3e3;
  for (const Case& k : cases) {
    // Builds the circuit with the case's parameter at VALUE; asks for it when ASK.
    auto build = [&](devkit::Circuit& c, double value, bool ask) {
      auto pick = [&](const char* name, double dflt) { return std::string(name) == k.inst ? value : dflt; };
      GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
      c.set(v, "acmag", 1.0);
      GENinstance* r1 = c.add("Resistor", "r1", {"in", "a"});
      c.set(r1, "r", pick("r1", 100.0));
      GENinstance* l1 = c.add("Inductor", "l1", {"a", "out"});
      c.set(l1, "inductance", pick("l1", 1e-2));
      GENinstance* c1 = c.add("Capacitor", "c1", {"out", "0"});
      c.set(c1, "c", pick("c1", 1e-6));
      GENinstance* rl = c.add("Resistor", "rl", {"out", "0"});
      c.set(rl, "r", 1000.0);
      GENinstance* l2 = c.add("Inductor", "l2", {"s", "0"});
      c.set(l2, "inductance", pick("l2", 2e-2));
      GENinstance* r2 = c.add("Resistor", "r2", {"s", "0"});
      c.set(r2, "r", 50.0);
      GENinstance* k1 = c.add("mutual", "k1", {});
      c.set(k1, "k", pick("k1", 0.4));
      c.setName(k1, "inductor1", "l1");
      c.setName(k1, "inductor2", "l2");
      GENinstance* chosen = std::string(k.inst) == "r1"   ? r1
                            : std::string(k.inst) == "c1" ? c1
                            : std::string(k.inst) == "l1" ? l1
                            : std::string(k.inst) == "l2" ? l2
                                                          : k1;
      if (ask) {
        EXPECT_EQ(c.setInt(chosen, k.flag, 1), 0) << k.inst;
      }
    };
    devkit::Circuit a(GetParam()), up(GetParam()), down(GetParam());
    double dp = k.value * 1e-5;
    build(a, k.value, true);
    build(up, k.value + dp, false);
    build(down, k.value - dp, false);
    SensRecord s(a, 3);
    ASSERT_EQ(s.number(), 0);
    ASSERT_EQ(s.info().SENparms, 1) << k.inst;
    for (devkit::Circuit* c : {&a, &up, &down}) {
      ASSERT_EQ(c->setup(), 0);
      ASSERT_EQ(c->ac(freq), 0);
    }
    s.allocate();
    ASSERT_EQ(s.each(&SPICEdev::DEVsenAcLoad), 0);
    std::vector<cplx> d = s.solveComplex(1);
    for (const char* node : {"out", "s", "a"}) {
      cplx hi(up.v(node), up.vi(node)), lo(down.v(node), down.vi(node));
      cplx expect = (hi - lo) / (2 * dp);
      cplx got = d[a.node(node)];
      EXPECT_GT(std::abs(expect), 1e-12) << k.inst << " at " << node;
      EXPECT_NEAR(std::abs(got - expect), 0.0, 1e-6 * std::abs(expect))
          << k.inst << " at " << node << ": expected " << expect << ", got " << got;
    }
  }
}

// Transient sensitivity of the charge-storing devices: two extra state slots per parameter,
// the history terms they add to the right-hand side, and the update of those slots.
TEST_P(Sens, TransientStatesLoadAndUpdateOfCapacitorAndInductor) {
  auto build = [](devkit::Circuit& c, bool ask) {
    GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
    c.set(v, "dc", 2.0);
    GENinstance* r1 = c.add("Resistor", "r1", {"in", "a"});
    c.set(r1, "r", 1000.0);
    GENinstance* c1 = c.add("Capacitor", "c1", {"a", "0"});
    c.set(c1, "c", 1e-6);
    GENinstance* l1 = c.add("Inductor", "l1", {"a", "b"});
    c.set(l1, "inductance", 1e-3);
    GENinstance* r2 = c.add("Resistor", "r2", {"b", "0"});
    c.set(r2, "r", 100.0);
    if (ask) {
      EXPECT_EQ(c.setInt(c1, "sens_cap", 1), 0);
      EXPECT_EQ(c.setInt(l1, "sens_ind", 1), 0);
    }
    return std::make_pair(reinterpret_cast<CAPinstance*>(c1), reinterpret_cast<INDinstance*>(l1));
  };
  devkit::Circuit plain(GetParam()), c(GetParam());
  build(plain, false);
  auto [cap, ind] = build(c, true);
  SensRecord s(c, SEN_TRAN);
  ASSERT_EQ(s.number(), 0);
  ASSERT_EQ(s.info().SENparms, 2);
  ASSERT_EQ(plain.setup(), 0);
  ASSERT_EQ(c.setup(), 0);
  // Two more slots per parameter for each of the two charge-storing instances.
  EXPECT_EQ(c.ckt()->CKTstateCount, plain.ckt()->CKTstateCount + 2 * 2 * 2);
  ASSERT_EQ(c.op(), 0);
  s.allocate();
  CKTcircuit* ckt = c.ckt();
  int a = c.node("a"), br = ind->branch;
  double va = 2.0 * 100 / 1100, il = va / 100;
  ASSERT_NEAR(ckt->CKTrhsOld[a], va, 1e-12);
  ASSERT_NEAR(ckt->CKTrhsOld[br], il, 1e-12);
  int q = cap->gen.GENstate, f = ind->gen.GENstate, pc = cap->senParmNo, pl = ind->senParmNo;
  ASSERT_EQ(pc + pl, 3);

  // History of the previous point: distinct values in every sensitivity slot.
  double* s1 = ckt->CKTstates[1];
  for (int k = 1; k <= 2; k++) {
    s1[q + 2 * k] = 0.1 * k, s1[q + 2 * k + 1] = 0.01 * k;
    s1[f + 2 * k] = 0.3 * k, s1[f + 2 * k + 1] = 0.07 * k;
  }
  ckt->CKTintegMethod = TRAPEZOIDAL;
  ckt->CKTintegOrder = 2;
  ckt->CKTintegCoeffs[0] = 4e5;
  ckt->CKTintegCoeffs[1] = 0.5;
  double a0 = 4e5, a1 = 0.5;
  // Nothing at the initial operating point, at the first transient point, or in DC mode.
  struct Quiet {
    unsigned mode;
    int senMode;
  } quiet[] = {{MODETRANOP | MODEINITFLOAT, SEN_TRAN}, {MODETRAN | MODEINITTRAN, SEN_TRAN}, {MODETRAN, SEN_DC}};
  for (const Quiet& qm : quiet) {
    ckt->CKTmodeWord = qm.mode;
    s.info().SENmode = qm.senMode;
    ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
    for (int k = 1; k <= 2; k++) EXPECT_EQ(s.rhs(a, k), 0.0) << std::hex << qm.mode;
  }
  s.info().SENmode = SEN_TRAN;
  ckt->CKTmodeWord = MODETRAN | MODEINITFLOAT;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
  for (int k = 1; k <= 2; k++) {
    double g = a0 * 0.1 * k + a1 * 0.01 * k - (k == pc ? a0 * va : 0.0);
    EXPECT_NEAR(s.rhs(a, k), g, 1e-9 * std::fabs(g)) << "capacitor column " << k;
    double h = -(a0 * 0.3 * k + a1 * 0.07 * k) + (k == pl ? a0 * il : 0.0);
    EXPECT_NEAR(s.rhs(br, k), h, 1e-9 * std::fabs(h)) << "inductor column " << k;
  }

  // Update from a given sensitivity solution, at time 0 and after a step (order 1).
  double** S = s.info().SEN_Sap;
  for (int k = 1; k <= 2; k++) S[a][k] = 0.2 * k, S[br][k] = -0.05 * k;
  ckt->CKTintegOrder = 1;
  ckt->CKTintegCoeffs[0] = 1e6;
  ckt->CKTintegCoeffs[1] = -1e6;
  for (double time : {0.0, 1e-6}) {
    ckt->CKTcurTime = time;
    ckt->CKTmodeWord = time == 0 ? (MODETRANOP | MODEINITFLOAT) : (MODETRAN | MODEINITFLOAT);
    ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
    const double* s0 = ckt->CKTstates[0];
    for (int k = 1; k <= 2; k++) {
      double qk = 1e-6 * 0.2 * k + (k == pc ? va : 0.0);
      double fk = 1e-3 * -0.05 * k + (k == pl ? il : 0.0);
      EXPECT_NEAR(s0[q + 2 * k], qk, 1e-15) << "charge sensitivity " << k;
      EXPECT_NEAR(s0[f + 2 * k], fk, 1e-15) << "flux sensitivity " << k;
      double ic = time == 0 ? 0.0 : 1e6 * (qk - s1[q + 2 * k]);
      double vl = time == 0 ? 0.0 : 1e6 * (fk - s1[f + 2 * k]);
      EXPECT_NEAR(s0[q + 2 * k + 1], ic, 1e-9 * (1 + std::fabs(ic))) << "at " << time;
      EXPECT_NEAR(s0[f + 2 * k + 1], vl, 1e-9 * (1 + std::fabs(vl))) << "at " << time;
    }
  }
}

// Diode area: the DC column (series resistance and junction) and the AC column (which also
// carries the shift of the operating point through the DC sensitivity solution) against
// central differences of the solved circuit.
TEST_P(Sens, DiodeAreaColumnsMatchTheSolvedCircuit) {
  const double area = 2.0, freq = 2e7;
  auto build = [&](devkit::Circuit& c, double a, bool ask) {
    GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
    c.set(v, "dc", 1.0);
    c.set(v, "acmag", 1.0);
    GENinstance* r = c.add("Resistor", "r1", {"in", "a"});
    c.set(r, "r", 200.0);
    GENmodel* m = c.model("Diode", "dm");
    c.setModel(m, "is", 1e-14);
    c.setModel(m, "rs", 20.0);
    c.setModel(m, "cjo", 2e-12);
    c.setModel(m, "tt", 5e-9);
    GENinstance* d = c.add("Diode", "d1", {"a", "0"}, m);
    c.set(d, "area", a);
    if (ask) {
      EXPECT_EQ(c.setInt(d, "sens_area", 1), 0);
    }
  };
  double dA = area * 1e-3;
  devkit::Circuit c(GetParam()), up(GetParam()), down(GetParam());
  build(c, area, true);
  build(up, area + dA, false);
  build(down, area - dA, false);
  SensRecord s(c, SEN_DC);
  ASSERT_EQ(s.number(), 0);
  ASSERT_EQ(s.info().SENparms, 1);
  for (devkit::Circuit* k : {&c, &up, &down}) {
    ASSERT_EQ(k->setup(), 0);
    ASSERT_EQ(k->op(), 0);
  }
  s.allocate();
  std::vector<double> before(c.ckt()->CKTstates[0], c.ckt()->CKTstates[0] + c.ckt()->CKTstateCount);
  ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
  EXPECT_EQ(s.info().SENstatus & SEN_PERTURB, 0u);
  for (int k = 0; k < c.ckt()->CKTstateCount; k++)
    EXPECT_EQ(c.ckt()->CKTstates[0][k], before[k]) << "state " << k << " changed by the sensitivity load";
  std::vector<double> d = s.solveReal(1);
  double expectA = (up.v("a") - down.v("a")) / (2 * dA);
  ASSERT_GT(std::fabs(expectA), 1e-4);
  EXPECT_NEAR(d[c.node("a")], expectA, 2e-3 * std::fabs(expectA));
  // The loads left the operating point intact.
  double va = c.v("a");
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("a"), va, 1e-9);

  // AC: the DC solution above is the weight of the voltage perturbation.
  for (int r = 0; r <= c.ckt()->CKTnextEqNumber; r++) s.info().SEN_Sap[r][1] = d[r];
  for (devkit::Circuit* k : {&c, &up, &down}) ASSERT_EQ(k->ac(freq), 0);
  s.clear();
  s.info().SENmode = 3;
  s.info().SENstatus = SEN_ACEVAL;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenAcLoad), 0);
  std::vector<cplx> g = s.solveComplex(1);
  cplx hi(up.v("a"), up.vi("a")), lo(down.v("a"), down.vi("a"));
  cplx expect = (hi - lo) / (2 * dA);
  ASSERT_GT(std::abs(expect), 1e-6);
  EXPECT_NEAR(std::abs(g[c.node("a")] - expect), 0.0, 2e-3 * std::abs(expect))
      << "expected " << expect << ", got " << g[c.node("a")];
  // With the evaluation bit off the kept values give the same column.
  std::vector<double> first(s.info().SEN_RHS[c.node("a")], s.info().SEN_RHS[c.node("a")] + 2);
  s.clear();
  s.info().SENstatus = 0;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenAcLoad), 0);
  EXPECT_DOUBLE_EQ(s.rhs(c.node("a"), 1), first[1]);
}

// Transistor area: the DC column (junction currents, the area-scaled base, collector and
// emitter resistances, the knee current) against central differences of the solved
// circuit, for both polarities and a multiplied instance. A second transistor sharing the
// nodes asks for nothing and must be left alone.
TEST_P(Sens, TransistorAreaColumnMatchesTheSolvedCircuit) {
  struct Case {
    const char* label;
    double type, m;
  } cases[] = {{"npn", 1, 1}, {"pnp", -1, 1}, {"npn m=2", 1, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    const double area = 1.5, dA = area * 1e-3;
    auto build = [&](devkit::Circuit& c, double a, bool ask) {
      GENinstance* v = c.add("Vsource", "vcc", {"vcc", "0"});
      c.set(v, "dc", 10.0 * k.type);
      v = c.add("Vsource", "vin", {"in", "0"});
      c.set(v, "dc", 1.6 * k.type);
      c.set(v, "acmag", 1.0);
      c.set(c.add("Resistor", "rc", {"vcc", "c"}), "r", 2000.0);
      c.set(c.add("Resistor", "rb", {"in", "b"}), "r", 10000.0);
      c.set(c.add("Resistor", "re", {"e", "0"}), "r", 500.0);
      c.set(c.add("Resistor", "rc2", {"vcc", "c2"}), "r", 3000.0);
      GENmodel* m = c.model("BJT", "qm");
      IFvalue flag;
      flag.iValue = 1;
      CKTsetModelParmByKeyword(k.type > 0 ? "npn" : "pnp", &flag, c.ckt(), m->GENmodType, m);
      for (auto [key, val] : std::initializer_list<std::pair<const char*, double>>{
               {"is", 1e-15}, {"bf", 80}, {"vaf", 40}, {"ikf", 2e-3}, {"ise", 1e-13}, {"ne", 1.8},
               {"rb", 200}, {"rbm", 50}, {"irb", 1e-4}, {"rc", 30}, {"re", 5}, {"cje", 2e-12},
               {"cjc", 1e-12}, {"xcjc", 0.6}, {"cjs", 1.5e-12}, {"tf", 3e-10}, {"ptf", 20}})
        EXPECT_EQ(c.setModel(m, key, val), 0) << key;
      GENinstance* q = c.add("BJT", "q1", {"c", "b", "e", "0"}, m);
      c.set(q, "area", a);
      c.set(q, "m", k.m);
      if (ask) {
        EXPECT_EQ(c.setInt(q, "sens_area", 1), 0);
      }
      c.add("BJT", "q2", {"c2", "b", "e", "0"}, m);
    };
    devkit::Circuit c(GetParam()), up(GetParam()), down(GetParam());
    build(c, area, true);
    build(up, area + dA, false);
    build(down, area - dA, false);
    SensRecord s(c, SEN_DC);
    ASSERT_EQ(s.number(), 0);
    ASSERT_EQ(s.info().SENparms, 1);
    for (devkit::Circuit* x : {&c, &up, &down}) {
      ASSERT_EQ(x->setup(), 0);
      ASSERT_EQ(x->op(), 0);
    }
    s.allocate();
    std::vector<double> before(c.ckt()->CKTstates[0], c.ckt()->CKTstates[0] + c.ckt()->CKTstateCount);
    ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
    EXPECT_EQ(s.info().SENstatus & SEN_PERTURB, 0u);
    for (int i = 0; i < c.ckt()->CKTstateCount; i++)
      EXPECT_EQ(c.ckt()->CKTstates[0][i], before[i]) << "state " << i << " changed by the sensitivity load";
    std::vector<double> d = s.solveReal(1);
    for (const char* node : {"c", "b", "e", "c2"}) {
      double expect = (up.v(node) - down.v(node)) / (2 * dA);
      ASSERT_GT(std::fabs(expect), 1e-4) << node;
      EXPECT_NEAR(d[c.node(node)], expect, 3e-3 * std::fabs(expect)) << node;
    }
    double vc = c.v("c");
    ASSERT_EQ(c.op(), 0);
    EXPECT_NEAR(c.v("c"), vc, 1e-9);

    // AC: the DC solution above weighs the junction-voltage perturbations.
    for (int r = 0; r <= c.ckt()->CKTnextEqNumber; r++) s.info().SEN_Sap[r][1] = d[r];
    const double freq = 5e7;
    for (devkit::Circuit* x : {&c, &up, &down}) ASSERT_EQ(x->ac(freq), 0);
    s.clear();
    s.info().SENmode = 3;
    s.info().SENstatus = SEN_ACEVAL;
    ASSERT_EQ(s.each(&SPICEdev::DEVsenAcLoad), 0);
    EXPECT_EQ(s.info().SENstatus & SEN_PERTURB, 0u);
    std::vector<cplx> g = s.solveComplex(1);
    for (const char* node : {"c", "b", "c2"}) {
      cplx expect = (cplx(up.v(node), up.vi(node)) - cplx(down.v(node), down.vi(node))) / (2 * dA);
      ASSERT_GT(std::abs(expect), 1e-5) << node;
      EXPECT_NEAR(std::abs(g[c.node(node)] - expect), 0.0, 5e-3 * std::abs(expect))
          << node << ": expected " << expect << ", got " << g[c.node(node)];
    }
    // Without the evaluation bit the kept columns give the same right-hand side.
    const double first = s.rhs(c.node("c"), 1);
    s.clear();
    s.info().SENstatus = 0;
    ASSERT_EQ(s.each(&SPICEdev::DEVsenAcLoad), 0);
    EXPECT_DOUBLE_EQ(s.rhs(c.node("c"), 1), first);
  }
}

// Transient sensitivity: the diode's extra state slots and their update from the DC
// sensitivity solution.
TEST(SensDiode, TransientStatesAndUpdate) {
  auto build = [](devkit::Circuit& c, bool ask) {
    GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
    c.set(v, "dc", 1.0);
    GENinstance* r = c.add("Resistor", "r1", {"in", "a"});
    c.set(r, "r", 200.0);
    GENmodel* m = c.model("Diode", "dm");
    c.setModel(m, "cjo", 2e-12);
    GENinstance* d = c.add("Diode", "d1", {"a", "0"}, m);
    if (ask) {
      EXPECT_EQ(c.setInt(d, "sens_area", 1), 0);
    }
    return reinterpret_cast<DIOinstance*>(d);
  };
  devkit::Circuit plain, c;
  build(plain, false);
  DIOinstance* h = build(c, true);
  SensRecord s(c, SEN_TRAN);
  ASSERT_EQ(s.number(), 0);
  ASSERT_EQ(plain.setup(), 0);
  ASSERT_EQ(c.setup(), 0);
  EXPECT_EQ(c.ckt()->CKTstateCount, plain.ckt()->CKTstateCount + 2);
  ASSERT_EQ(c.op(), 0);
  s.allocate();
  CKTcircuit* ckt = c.ckt();
  int a = c.node("a"), slot = h->gen.GENstate + DIO_NUMSTATES;
  s.info().SEN_Sap[a][1] = 0.25;
  h->capd = 3e-12;
  h->sen[DIO_SEN_DQDA] = 1e-13;
  ckt->CKTintegMethod = TRAPEZOIDAL;
  ckt->CKTintegOrder = 1;
  ckt->CKTintegCoeffs[0] = 1e9;
  ckt->CKTintegCoeffs[1] = -1e9;
  // Nothing at time 0.
  ckt->CKTcurTime = 0;
  ckt->CKTstates[0][slot] = -1;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
  EXPECT_EQ(ckt->CKTstates[0][slot], -1);
  // The first point also seeds the previous slots.
  ckt->CKTcurTime = 1e-9;
  ckt->CKTmodeWord = MODETRAN | MODEINITTRAN;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
  double sxp = 0.25 * 3e-12 + 1e-13;
  EXPECT_DOUBLE_EQ(ckt->CKTstates[0][slot], sxp);
  EXPECT_DOUBLE_EQ(ckt->CKTstates[1][slot], sxp);
  EXPECT_EQ(ckt->CKTstates[1][slot + 1], 0.0);
  // A later point integrates the charge sensitivity.
  ckt->CKTmodeWord = MODETRAN | MODEINITFLOAT;
  s.info().SEN_Sap[a][1] = 0.5;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
  double sxp2 = 0.5 * 3e-12 + 1e-13;
  EXPECT_DOUBLE_EQ(ckt->CKTstates[0][slot], sxp2);
  EXPECT_NEAR(ckt->CKTstates[0][slot + 1], 1e9 * (sxp2 - sxp), 1e-9 * 1e9 * sxp);
}

// The sensitivity outputs of the ask operations read the record at the selected row:
// every device kind with its own output identifiers.
// Transient sensitivity of a transistor: eight extra slots per parameter, the charge
// sensitivities stored and integrated by the update, and the history currents the load
// adds at the base, collector, emitter and substrate (checked on an instance that is not
// itself perturbed, so only the history reaches its nodes).
TEST(SensTransistor, TransientStatesUpdateAndHistory) {
  devkit::Circuit plain, c;
  auto build = [](devkit::Circuit& k, bool ask) {
    GENmodel* m = k.model("BJT", "qm");
    k.setModel(m, "cje", 1e-12);
    k.setModel(m, "cjc", 1e-12);
    const char* names[][4] = {{"c1", "b1", "e1", "s1"}, {"c2", "b2", "e2", "s2"}};
    for (auto& n : names) {
      k.set(k.add("Vsource", std::string("vb") + n[1], {n[1], "0"}), "dc", 0.7);
      k.set(k.add("Vsource", std::string("vc") + n[0], {n[0], "0"}), "dc", 3.0);
      k.set(k.add("Resistor", std::string("re") + n[2], {n[2], "0"}), "r", 100.0);
      k.set(k.add("Resistor", std::string("rs") + n[3], {n[3], "0"}), "r", 100.0);
    }
    GENinstance* q1 = k.add("BJT", "q1", {"c1", "b1", "e1", "s1"}, m);
    if (ask) {
      EXPECT_EQ(k.setInt(q1, "sens_area", 1), 0);
    }
    return reinterpret_cast<BJTinstance*>(k.add("BJT", "q2", {"c2", "b2", "e2", "s2"}, m));
  };
  build(plain, false);
  BJTinstance* h = build(c, true);
  SensRecord s(c, SEN_TRAN);
  ASSERT_EQ(s.number(), 0);
  ASSERT_EQ(plain.setup(), 0);
  ASSERT_EQ(c.setup(), 0);
  EXPECT_EQ(c.ckt()->CKTstateCount, plain.ckt()->CKTstateCount + 2 * 8);
  ASSERT_EQ(c.op(), 0);
  s.allocate();
  CKTcircuit* ckt = c.ckt();
  const int B = c.node("b2"), C = c.node("c2"), E = c.node("e2"), S = c.node("s2");
  const int slot = h->gen.GENstate + BJTnumStates;
  s.info().SEN_Sap[B][1] = 0.5, s.info().SEN_Sap[C][1] = -2, s.info().SEN_Sap[E][1] = 0.25;
  s.info().SEN_Sap[S][1] = 1;
  h->cpi = 1e-12, h->cmu = 2e-12, h->csub = 3e-12, h->cbx = 4e-12;
  ckt->CKTintegMethod = TRAPEZOIDAL;
  ckt->CKTintegOrder = 1;
  ckt->CKTintegCoeffs[0] = 1e9;
  ckt->CKTintegCoeffs[1] = -1e9;
  ckt->CKTcurTime = 1e-9;
  ckt->CKTmodeWord = MODETRAN | MODEINITTRAN;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
  const double x[4] = {(0.5 - 0.25) * 1e-12, (0.5 + 2) * 2e-12, (1 + 2) * 3e-12, (0.5 + 2) * 4e-12};
  for (int j = 0; j < 4; j++) {
    EXPECT_DOUBLE_EQ(ckt->CKTstates[0][slot + 2 * j], x[j]) << j;
    EXPECT_DOUBLE_EQ(ckt->CKTstates[1][slot + 2 * j], x[j]) << j;
    EXPECT_EQ(ckt->CKTstates[1][slot + 2 * j + 1], 0.0) << j;
  }
  // Second order: both previous slots enter the history.
  const double i1[4] = {1e-6, 2e-6, 3e-6, 4e-6};
  for (int j = 0; j < 4; j++) ckt->CKTstates[1][slot + 2 * j + 1] = i1[j];
  ckt->CKTintegOrder = 2;
  ckt->CKTintegCoeffs[1] = 0.5;
  ckt->CKTmodeWord = MODETRAN | MODEINITFLOAT;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
  double t[4];
  for (int j = 0; j < 4; j++) t[j] = 1e9 * x[j] + 0.5 * i1[j];
  EXPECT_NEAR(s.rhs(B, 1), t[0] + t[1] + t[3], 1e-15);
  EXPECT_NEAR(s.rhs(C, 1), -(t[1] + t[2] + t[3]), 1e-15);
  EXPECT_NEAR(s.rhs(E, 1), -t[0], 1e-15);
  EXPECT_NEAR(s.rhs(S, 1), t[2], 1e-15);
}

TEST(SensAsk, OutputsReadTheRecordAtTheSelectedRow) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 1.0);
  GENinstance* r = c.add("Resistor", "r1", {"in", "out"});
  c.set(r, "r", 100.0);
  GENinstance* l1 = c.add("Inductor", "l1", {"out", "0"});
  c.set(l1, "inductance", 1e-3);
  GENinstance* l2 = c.add("Inductor", "l2", {"s", "0"});
  c.set(l2, "inductance", 1e-3);
  GENinstance* k = c.add("mutual", "k1", {});
  c.set(k, "k", 0.5);
  c.setName(k, "inductor1", "l1");
  c.setName(k, "inductor2", "l2");
  GENinstance* d = c.add("Diode", "d1", {"s", "0"});
  struct Case {
    GENinstance* inst;
    const char* flag;
    int firstId;  // the id of the real part; the others follow as imag, mag, phase, complex, dc
  } cases[] = {{r, "sens_resist", 201}, {l2, "sens_ind", 201}, {k, "sens_coeff", 601}, {d, "sens_area", 12}};
  for (const Case& cs : cases) ASSERT_EQ(c.setInt(cs.inst, cs.flag, 1), 0) << cs.flag;
  auto ask = [&](GENinstance* inst, int id, int row, IFvalue* out) {
    IFvalue sel{};
    sel.iValue = row - 1;
    int kind = inst->GENmodPtr->GENmodType;
    return DEVices[kind]->DEVask(c.ckt(), inst, id, out, &sel);
  };
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  int out = c.node("out");
  // No record yet: the value stays as it was.
  IFvalue val{};
  val.rValue = 42;
  EXPECT_EQ(ask(r, 206, out, &val), 0);
  EXPECT_EQ(val.rValue, 42);

  SensRecord s(c, SEN_DC);
  ASSERT_EQ(s.number(), 0);
  ASSERT_EQ(s.info().SENparms, 4);
  s.allocate();
  CKTcircuit* ckt = c.ckt();
  ckt->CKTrhsOld[out] = 3, ckt->CKTirhsOld[out] = 4;
  for (const Case& cs : cases) {
    int p = cs.firstId == 12 ? reinterpret_cast<DIOinstance*>(cs.inst)->senParmNo
            : cs.firstId == 601 ? reinterpret_cast<MUTinstance*>(cs.inst)->senParmNo
            : cs.inst == r ? reinterpret_cast<RESinstance*>(cs.inst)->senParmNo
                           : reinterpret_cast<INDinstance*>(cs.inst)->senParmNo;
    ASSERT_GE(p, 1);
    s.info().SEN_RHS[out][p] = 0.5 * p, s.info().SEN_iRHS[out][p] = -0.25 * p, s.info().SEN_Sap[out][p] = 7.0 * p;
    double sr = 0.5 * p, si = -0.25 * p;
    double expect[5] = {sr, si, (3 * sr + 4 * si) / 5, (3 * si - 4 * sr) / 25, 7.0 * p};
    for (int j = 0; j < 4; j++) {
      ASSERT_EQ(ask(cs.inst, cs.firstId + j, out, &val), 0) << cs.flag << " output " << j;
      EXPECT_DOUBLE_EQ(val.rValue, expect[j]) << cs.flag << " output " << j;
    }
    ASSERT_EQ(ask(cs.inst, cs.firstId + 4, out, &val), 0);
    EXPECT_DOUBLE_EQ(val.cValue.real, sr);
    EXPECT_DOUBLE_EQ(val.cValue.imag, si);
    ASSERT_EQ(ask(cs.inst, cs.firstId + 5, out, &val), 0);
    EXPECT_DOUBLE_EQ(val.rValue, expect[4]) << cs.flag;
    // A row past the equations is refused instead of read.
    EXPECT_EQ(ask(cs.inst, cs.firstId, ckt->CKTnextEqNumber + 5, &val), E_BADPARM) << cs.flag;
  }
  // Magnitude and phase are 0 where the solution is 0.
  ckt->CKTrhsOld[out] = ckt->CKTirhsOld[out] = 0;
  ASSERT_EQ(ask(r, 203, out, &val), 0);
  EXPECT_EQ(val.rValue, 0.0);
  ASSERT_EQ(ask(r, 204, out, &val), 0);
  EXPECT_EQ(val.rValue, 0.0);
}

// A small transient-sensitivity driver over the kit's fixed-step transient: at each accepted
// point the devices load the sensitivity right-hand side, the column is solved against the
// point's factored matrix, and the devices update their sensitivity states. RC charging
// (with respect to C) and RL charging (with respect to L) against the closed forms.
TEST(SensTransient, RcAndRlChargingFollowTheClosedForms) {
  struct Case {
    const char* kind;
    const char* flag;
    const char* keyword;
    double value;
  } cases[] = {{"Capacitor", "sens_cap", "c", 1e-6}, {"Inductor", "sens_ind", "inductance", 1.0}};
  for (const Case& k : cases) {
    devkit::Circuit c;
    GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
    c.set(v, "dc", 1.0);
    bool rc = std::string(k.kind) == "Capacitor";
    // RC: r1 in-out, c1 out-0 (Vout = 1 - e^-t/RC). RL: l1 in-out, r1 out-0 (Vout = 1 - e^-tR/L).
    GENinstance* r = c.add("Resistor", "r1", rc ? std::vector<std::string>{"in", "out"} : std::vector<std::string>{"out", "0"});
    c.set(r, "r", 1000.0);
    GENinstance* x = c.add(k.kind, "x1", rc ? std::vector<std::string>{"out", "0"} : std::vector<std::string>{"in", "out"});
    c.set(x, k.keyword, k.value);
    c.set(x, "ic", 0.0);
    ASSERT_EQ(c.setInt(x, k.flag, 1), 0);
    SensRecord s(c, SEN_TRAN);
    ASSERT_EQ(s.number(), 0);
    ASSERT_EQ(c.setup(), 0);
    s.allocate();
    CKTcircuit* ckt = c.ckt();
    int out = c.node("out");
    double tau = 1e-3;
    std::vector<std::pair<double, double>> seen;  // time, dVout/dparameter
    int err = c.tran(2 * tau, 2e-6, [&](double t) {
      if (t == 0) return;
      s.clear();
      ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
      std::vector<double> col = s.solveReal(1);
      for (int row = 0; row <= ckt->CKTnextEqNumber; row++) s.info().SEN_Sap[row][1] = col[row];
      ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
      seen.emplace_back(t, col[out]);
    }, true);
    ASSERT_EQ(err, 0);
    ASSERT_GT(seen.size(), 500u);
    for (auto [t, got] : seen) {
      if (t < 0.2 * tau) continue;
      // Vout = 1 - exp(-t/tau) with tau = RC or L/R; d/dp = -(t/tau) exp(-t/tau) / p.
      double expect = -(t / tau) * std::exp(-t / tau) / k.value;
      ASSERT_NEAR(got, expect, 1e-2 * std::fabs(expect)) << k.kind << " at t = " << t;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Sens, ::testing::Values(false, true));

}  // namespace
