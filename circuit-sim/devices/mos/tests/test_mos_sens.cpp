// MOSFET length and width sensitivity: the columns the sensitivity loads stamp, solved
// against the circuit's factored matrix, compared with central differences of the solved
// circuit at perturbed geometry; the numbering and the restore of the instance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <utility>
#include <vector>

#include "devkit.h"
#include "mosdefs.h"
#include "moskit.h"
#include "sensinfo.h"
#include "sensrecord.h"

namespace {

using cplx = std::complex<double>;

using devkit::SensRecord;


// Common-source stage: vdd -- rd -- out, m1 (out, in, 0, 0), gate biased with an AC source.
struct Stage {
  GENinstance* m1;
};

// The width sensitivity takes the drain and source areas, perimeters and series conductances
// as growing with the width; WS is the relative width change applied to them here.
Stage build(devkit::Circuit& c, int level, double w, double l, bool pmos, bool askL, bool askW, double ws = 0,
            bool series = true) {
  double s = pmos ? -1 : 1;
  GENinstance* vdd = c.add("Vsource", "vdd", {"vdd", "0"});
  c.set(vdd, "dc", 5.0 * s);
  GENinstance* vin = c.add("Vsource", "vin", {"in", "0"});
  c.set(vin, "dc", 1.6 * s);
  c.set(vin, "acmag", 1.0);
  GENinstance* rd = c.add("Resistor", "rd", {"vdd", "out"});
  c.set(rd, "r", 5000.0);
  GENmodel* m = c.model(moskit::kindOf(level), "mm");
  IFvalue flag;
  flag.iValue = 1;
  EXPECT_EQ(CKTsetModelParmByKeyword(pmos ? "pmos" : "nmos", &flag, c.ckt(), m->GENmodType, m), 0);
  c.setModel(m, "vto", 0.8 * s);
  c.setModel(m, "kp", 5e-5);
  c.setModel(m, "lambda", 0.02);
  c.setModel(m, "tox", 2e-8);
  c.setModel(m, "cj", 2e-4);
  c.setModel(m, "cjsw", 1e-10);
  c.setModel(m, "cgso", 3e-10);
  c.setModel(m, "cgdo", 3e-10);
  if (series) {
    c.setModel(m, "rd", 40.0 / (1 + ws));
    c.setModel(m, "rs", 30.0 / (1 + ws));
  }
  GENinstance* m1 = c.add(moskit::kindOf(level), "m1", {"out", "in", "0", "0"}, m);
  c.set(m1, "w", w);
  c.set(m1, "l", l);
  c.set(m1, "ad", 2e-11 * (1 + ws));
  c.set(m1, "as", 2e-11 * (1 + ws));
  const double w0 = w / (1 + ws);
  c.set(m1, "pd", 2e-5 + (w - w0));
  c.set(m1, "ps", 2e-5 + (w - w0));
  if (askL) {
    EXPECT_EQ(c.setInt(m1, "sens_l", 1), 0);
  }
  if (askW) {
    EXPECT_EQ(c.setInt(m1, "sens_w", 1), 0);
  }
  return {m1};
}

struct Case {
  int level;
  bool pmos;
  bool series = true;  // drain and source resistances
};

class MosSens : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { moskit::install(); }
};

TEST_P(MosSens, LengthAndWidthColumnsMatchTheSolvedCircuit) {
  const Case k = GetParam();
  const double w = 2e-5, l = 2e-6, rel = 1e-3;
  devkit::Circuit c;
  Stage st = build(c, k.level, w, l, k.pmos, true, true, 0, k.series);
  SensRecord s(c, SEN_DC);
  ASSERT_EQ(s.number(), 0);
  ASSERT_EQ(s.info().SENparms, 2);
  MOSinstance* h = reinterpret_cast<MOSinstance*>(st.m1);
  ASSERT_EQ(h->senParmNo, 1);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  s.allocate();
  CKTcircuit* ckt = c.ckt();
  std::vector<double> before(ckt->CKTstates[0], ckt->CKTstates[0] + ckt->CKTstateCount);
  const double id0 = h->id, gm0 = h->gm, wBefore = h->w, lBefore = h->l, adBefore = h->ad, cbd0 = h->cbd0;
  const int mode0 = h->mode;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
  EXPECT_EQ(s.info().SENstatus & SEN_PERTURB, 0u);
  for (int i = 0; i < ckt->CKTstateCount; i++)
    EXPECT_EQ(ckt->CKTstates[0][i], before[i]) << "state " << i << " changed by the sensitivity load";
  EXPECT_EQ(h->id, id0);
  EXPECT_EQ(h->gm, gm0);
  EXPECT_EQ(h->w, wBefore);
  EXPECT_EQ(h->l, lBefore);
  EXPECT_DOUBLE_EQ(h->ad, adBefore);
  EXPECT_EQ(h->cbd0, cbd0);
  EXPECT_EQ(h->mode, mode0);
  EXPECT_EQ(h->senPert, 0);

  const int out = c.node("out");
  std::vector<double> dl = s.solveReal(1), dw = s.solveReal(2);
  struct Geo {
    double w, l, ws;
  };
  auto solved = [&](Geo g, cplx* ac) {
    devkit::Circuit x;
    build(x, k.level, g.w, g.l, k.pmos, false, false, g.ws, k.series);
    EXPECT_EQ(x.setup(), 0);
    EXPECT_EQ(x.op(), 0);
    double v = x.v("out");
    if (ac) {
      EXPECT_EQ(x.ac(1e7), 0);
      *ac = cplx(x.v("out"), x.vi("out"));
    }
    return v;
  };
  cplx aLu, aLd, aWu, aWd;
  const double dL = l * rel, dW = w * rel;
  const double expectL = (solved({w, l + dL, 0}, &aLu) - solved({w, l - dL, 0}, &aLd)) / (2 * dL);
  const double expectW = (solved({w + dW, l, rel}, &aWu) - solved({w - dW, l, -rel}, &aWd)) / (2 * dW);
  ASSERT_GT(std::fabs(expectL), 1e3);
  ASSERT_GT(std::fabs(expectW), 1e-3);
  EXPECT_NEAR(dl[out], expectL, 5e-3 * std::fabs(expectL)) << "length, level " << k.level;
  EXPECT_NEAR(dw[out], expectW, 5e-3 * std::fabs(expectW)) << "width, level " << k.level;

  // AC at one frequency: the DC columns weight the operating-point shift.
  for (int r = 0; r <= ckt->CKTnextEqNumber; r++) {
    s.info().SEN_Sap[r][1] = dl[r];
    s.info().SEN_Sap[r][2] = dw[r];
  }
  // The ask operation reports the DC solution of each column at the selected row.
  for (auto [name, expect] : {std::pair{"sens_l_dc", dl[out]}, std::pair{"sens_w_dc", dw[out]}}) {
    IFvalue sel{}, val{};
    sel.iValue = out - 1;
    int id = -1;
    SPICEdev* dev = DEVices[st.m1->GENmodPtr->GENmodType];
    for (int i = 0; i < *dev->DEVpublic.numInstanceParms; i++)
      if (std::string(dev->DEVpublic.instanceParms[i].keyword) == name) id = dev->DEVpublic.instanceParms[i].id;
    ASSERT_GE(id, 0) << name;
    ASSERT_EQ(dev->DEVask(ckt, st.m1, id, &val, &sel), 0) << name;
    EXPECT_EQ(val.rValue, expect) << name;
  }
  ASSERT_EQ(c.ac(1e7), 0);
  s.clear();
  s.info().SENmode = 4;
  s.info().SENstatus = SEN_ACEVAL;
  std::vector<double> beforeAc(ckt->CKTstates[0], ckt->CKTstates[0] + ckt->CKTstateCount);
  ASSERT_EQ(s.each(&SPICEdev::DEVsenAcLoad), 0);
  for (int i = 0; i < ckt->CKTstateCount; i++) EXPECT_EQ(ckt->CKTstates[0][i], beforeAc[i]) << "state " << i;
  const cplx expectAcL = (aLu - aLd) / (2 * dL), expectAcW = (aWu - aWd) / (2 * dW);
  std::vector<cplx> gl = s.solveComplex(1), gw = s.solveComplex(2);
  EXPECT_LT(std::abs(gl[out] - expectAcL), 1e-2 * std::abs(expectAcL))
      << "AC length: expected " << expectAcL << ", got " << gl[out];
  EXPECT_LT(std::abs(gw[out] - expectAcW), 1e-2 * std::abs(expectAcW))
      << "AC width: expected " << expectAcW << ", got " << gw[out];
  // With the evaluation bit off the kept values give the same columns.
  const double keptL = s.rhs(out, 1), keptW = s.irhs(out, 2);
  s.clear();
  s.info().SENstatus = 0;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenAcLoad), 0);
  EXPECT_DOUBLE_EQ(s.rhs(out, 1), keptL);
  EXPECT_DOUBLE_EQ(s.irhs(out, 2), keptW);
}

INSTANTIATE_TEST_SUITE_P(Levels, MosSens,
                         ::testing::Values(Case{1, false}, Case{1, true}, Case{1, false, false}, Case{2, false},
                                           Case{2, true, false}, Case{3, false}, Case{3, true}, Case{9, false}));

// Level 6 takes no part in sensitivity.
TEST(MosSensSetup, LevelSixHasNoSensitivitySlots) {
  moskit::install();
  devkit::Circuit c;
  SPICEdev* dev = DEVices[c.kindOf("Mos6")];
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->DEVsenSetup, nullptr);
  EXPECT_EQ(dev->DEVsenLoad, nullptr);
  EXPECT_EQ(dev->DEVsenUpdate, nullptr);
  EXPECT_EQ(dev->DEVsenAcLoad, nullptr);
  EXPECT_EQ(dev->DEVsenPrint, nullptr);
  EXPECT_EQ(dev->DEVsenTrunc, nullptr);
  SPICEdev* one = DEVices[c.kindOf("Mos1")];
  EXPECT_NE(one->DEVsenLoad, nullptr);
  EXPECT_EQ(one->DEVsenTrunc, nullptr);
}

// Numbering: length only, both, none; the count continues across calls.
TEST(MosSensSetup, NumbersFollowTheFlags) {
  moskit::install();
  devkit::Circuit c;
  GENinstance* a = c.add("Mos1", "ma", {"d", "g", "0", "0"});
  GENinstance* b = c.add("Mos1", "mb", {"d", "g", "0", "0"});
  GENinstance* n = c.add("Mos1", "mc", {"d", "g", "0", "0"});
  ASSERT_EQ(c.setInt(a, "sens_l", 1), 0);
  ASSERT_EQ(c.setInt(b, "sens_l", 1), 0);
  ASSERT_EQ(c.setInt(b, "sens_w", 1), 0);
  SensRecord s(c, SEN_DC);
  ASSERT_EQ(s.number(), 0);
  EXPECT_EQ(s.info().SENparms, 3);
  // The instance list order decides which of the two asking instances comes first.
  int pa = reinterpret_cast<MOSinstance*>(a)->senParmNo, pb = reinterpret_cast<MOSinstance*>(b)->senParmNo;
  EXPECT_EQ(reinterpret_cast<MOSinstance*>(n)->senParmNo, 0);
  EXPECT_TRUE((pa == 1 && pb == 2) || (pb == 1 && pa == 3)) << "a " << pa << ", b " << pb;
}

// Transient sensitivity: ten extra slots per parameter, and the update of a time point.
TEST(MosSensTransient, StateSlotsAndUpdate) {
  moskit::install();
  devkit::Circuit plain, c;
  build(plain, 1, 2e-5, 2e-6, false, false, false);
  Stage st = build(c, 1, 2e-5, 2e-6, false, true, true);
  SensRecord s(c, SEN_TRAN);
  ASSERT_EQ(s.number(), 0);
  ASSERT_EQ(plain.setup(), 0);
  ASSERT_EQ(c.setup(), 0);
  EXPECT_EQ(c.ckt()->CKTstateCount, plain.ckt()->CKTstateCount + 10 * 2);
  ASSERT_EQ(c.op(), 0);
  s.allocate();
  CKTcircuit* ckt = c.ckt();
  MOSinstance* h = reinterpret_cast<MOSinstance*>(st.m1);
  const int b = h->gen.GENstate + MOSnumStates + 10;  // parameter 2
  const int in = c.node("in");
  s.info().SEN_Sap[in][2] = 0.5;
  h->senCgs = 1e-13, h->senCgd = 2e-14, h->senCgb = 3e-15;
  for (int i = 0; i < 5; i++) h->senWork[MOS_SEN_DQW + i] = 1e-9 * (i + 1);
  ckt->CKTintegMethod = TRAPEZOIDAL;
  ckt->CKTintegOrder = 1;
  ckt->CKTintegCoeffs[0] = 1e9;
  ckt->CKTintegCoeffs[1] = -1e9;
  ckt->CKTcurTime = 0;
  ckt->CKTstates[0][b] = -1;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
  EXPECT_EQ(ckt->CKTstates[0][b], -1);
  ckt->CKTcurTime = 1e-9;
  ckt->CKTmodeWord = MODETRAN | MODEINITTRAN;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
  // The gate sits on node in; the rest of the stage's nodes carry no sensitivity here.
  const double sgs = 0.5 * 1e-13 + 1e-9, sgd = 0.5 * 2e-14 + 2e-9, sgb = 0.5 * 3e-15 + 3e-9;
  EXPECT_DOUBLE_EQ(ckt->CKTstates[1][b], sgs);
  EXPECT_DOUBLE_EQ(ckt->CKTstates[1][b + 2], sgd);
  EXPECT_DOUBLE_EQ(ckt->CKTstates[1][b + 4], sgb);
  EXPECT_EQ(ckt->CKTstates[1][b + 1], 0.0);
  ckt->CKTmodeWord = MODETRAN | MODEINITFLOAT;
  s.info().SEN_Sap[in][2] = 1.0;
  ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
  const double sgs2 = 1e-13 + 1e-9;
  EXPECT_DOUBLE_EQ(ckt->CKTstates[0][b], sgs2);
  EXPECT_NEAR(ckt->CKTstates[0][b + 1], 1e9 * (sgs2 - sgs), 1e-6 * 1e9 * sgs);
}

// A transient-sensitivity run over the kit's fixed-step transient: the gate of the stage is
// charged through a large resistor from zero, so the gate and junction charges and their
// history terms carry the response. The width and length columns at each point against
// central differences of the same transient.
TEST(MosSensTransient, ChargingGateFollowsTheSolvedTransient) {
  moskit::install();
  const double w = 2e-5, l = 2e-6, rel = 1e-3, tstop = 3e-7, step = 1e-9;
  auto stage = [&](devkit::Circuit& c, double wx, double lx, double ws, bool ask) {
    Stage st = build(c, 1, wx, lx, false, ask, ask, ws);
    // Move the source from the gate to a resistor in front of it.
    GENinstance* rg = c.add("Resistor", "rg", {"drive", "in"});
    c.set(rg, "r", 1e6);
    GENinstance* vg = c.add("Vsource", "vg", {"drive", "0"});
    c.set(vg, "dc", 1.6);
    return st;
  };
  auto run = [&](double wx, double lx, double ws) {
    devkit::Circuit c;
    stage(c, wx, lx, ws, false);
    EXPECT_EQ(c.setup(), 0);
    std::vector<double> out;
    EXPECT_EQ(c.tran(tstop, step, [&](double t) { if (t > 0) out.push_back(c.v("out")); }, true), 0);
    return out;
  };
  devkit::Circuit c;
  stage(c, w, l, 0, true);
  SensRecord s(c, SEN_TRAN);
  ASSERT_EQ(s.number(), 0);
  ASSERT_EQ(c.setup(), 0);
  s.allocate();
  CKTcircuit* ckt = c.ckt();
  const int out = c.node("out");
  std::vector<double> gotL, gotW;
  int err = c.tran(tstop, step, [&](double t) {
    if (t == 0) return;
    s.clear();
    ASSERT_EQ(s.each(&SPICEdev::DEVsenLoad), 0);
    std::vector<double> a = s.solveReal(1), b = s.solveReal(2);
    for (int r = 0; r <= ckt->CKTnextEqNumber; r++) s.info().SEN_Sap[r][1] = a[r], s.info().SEN_Sap[r][2] = b[r];
    ASSERT_EQ(s.each(&SPICEdev::DEVsenUpdate), 0);
    gotL.push_back(a[out]);
    gotW.push_back(b[out]);
  }, true);
  ASSERT_EQ(err, 0);
  std::vector<double> lu = run(w, l * (1 + rel), 0), ld = run(w, l * (1 - rel), 0);
  std::vector<double> wu = run(w * (1 + rel), l, rel), wd = run(w * (1 - rel), l, -rel);
  ASSERT_EQ(gotL.size(), lu.size());
  ASSERT_GT(gotL.size(), 200u);
  double peakL = 0, peakW = 0;
  for (size_t i = 0; i < gotL.size(); i++) {
    peakL = std::max(peakL, std::fabs(lu[i] - ld[i]) / (2 * l * rel));
    peakW = std::max(peakW, std::fabs(wu[i] - wd[i]) / (2 * w * rel));
  }
  ASSERT_GT(peakL, 1e3);
  ASSERT_GT(peakW, 1e2);
  // The first point carries no explicit term, so compare after the gate has settled into
  // its charging curve (about one gate time constant).
  for (size_t i = 80; i < gotL.size(); i += 10) {
    const double eL = (lu[i] - ld[i]) / (2 * l * rel), eW = (wu[i] - wd[i]) / (2 * w * rel);
    EXPECT_NEAR(gotL[i], eL, 2e-2 * peakL) << "length at point " << i;
    EXPECT_NEAR(gotW[i], eW, 2e-2 * peakW) << "width at point " << i;
  }
}

}  // namespace
