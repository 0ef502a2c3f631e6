// The HFET1 heterostructure FET: derived defaults against their closed forms, a netlist
// through corvane, the history the predictor extrapolates from, the convergence test of an
// instance loaded after another, and the device-model verifier in every region, both
// polarities and both gate models.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "hfet1defs.h"
#include "testkit.h"
#include "verifier.h"

namespace {

using Params = std::vector<std::pair<std::string, double>>;
const std::string kData = std::string(TEST_DATA_DIR) + "/data/";

GENmodel* hfetModel(devkit::Circuit& c, const std::string& name, bool p, const Params& card) {
  GENmodel* m = c.model("HFET1", name);
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(p ? "phfet" : "nhfet", &flag, c.ckt(), m->GENmodType, m);
  for (const auto& [k, v] : card) EXPECT_EQ(c.setModel(m, k, v), OK) << k;
  return m;
}

double modelAsk(devkit::Circuit& c, GENmodel* m, int id) {
  IFvalue v;
  EXPECT_EQ(DEVices[m->GENmodType]->DEVmodAsk(c.ckt(), m, id, &v), OK);
  return v.rValue;
}

// vt1 = VTO + q nmax di / epsi with the default card; a p-channel card without vt0 gets
// vt0 = -0.15, so VTO = +0.15 and the same vt1, while vt0 itself stays -0.15.
TEST(Hfet1, DefaultThresholdsFollowTheChargeControlClosedForm) {
  for (bool p : {false, true}) {
    devkit::Circuit c;
    GENmodel* m = hfetModel(c, "zh", p, {});
    c.add("HFET1", "z1", {"d", "g", "0"}, m);
    ASSERT_EQ(c.setup(), OK);
    const double q = 1.6021766208e-19, epsi = 12.244 * 8.85418e-12;
    EXPECT_NEAR(modelAsk(c, m, 155), 0.15 + q * 2e16 * 4e-8 / epsi, 1e-12);
    EXPECT_NEAR(modelAsk(c, m, 155), 1.3323027767, 1e-10);
    EXPECT_EQ(modelAsk(c, m, 101), p ? -0.15 : 0.15);
    EXPECT_EQ(modelAsk(c, m, 158), 0.15);
  }
}

TEST(Hfet1, NetlistRunsThroughCorvane) {
  plat_run_result r = testkit::run("corvane", {"-b", kData + "default_card.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::regex re(R"(@z1\[cd\]\s*=\s*([-+0-9.eE]+))"), ri(R"(i\(vd\)\s*=\s*([-+0-9.eE]+))");
  std::smatch a, b;
  ASSERT_TRUE(std::regex_search(r.out, a, re)) << r.out;
  ASSERT_TRUE(std::regex_search(r.out, b, ri)) << r.out;
  const double cd = std::stod(a[1]);
  EXPECT_GT(cd, 1e-4);
  // The drain source delivers the drain current into the device.
  EXPECT_NEAR(std::stod(b[1]), -cd, 1e-5 * std::fabs(cd));
}

struct Bench {
  devkit::Circuit c;
  GENmodel* model = nullptr;
  GENinstance* z = nullptr;
};

int build(Bench& b, double vgs, double vds, const Params& card) {
  b.model = hfetModel(b.c, "zm", false, card);
  b.c.set(b.c.add("Vsource", "vg", {"g", "0"}), "dc", vgs);
  b.c.set(b.c.add("Vsource", "vd", {"d", "0"}), "dc", vds);
  b.z = b.c.add("HFET1", "z1", {"d", "g", "0"}, b.model);
  int err = b.c.setup();
  return err ? err : b.c.op();
}

// The predicted gate voltages extrapolate over the present step from the last two points:
// slope over the previous step, not over the one before it.
TEST(Hfet1, PredictorExtrapolatesOverThePreviousStep) {
  Bench b;
  ASSERT_EQ(build(b, 0.5, 1, {}), OK);
  CKTcircuit* ckt = b.c.ckt();
  const int base = b.z->GENstate;
  double* s1 = ckt->CKTstates[1] + base;
  double* s2 = ckt->CKTstates[2] + base;
  std::copy(ckt->CKTstates[0] + base, ckt->CKTstates[0] + base + HFET1numStates, s1);
  std::copy(s1, s1 + HFET1numStates, s2);
  s1[HFET1vgs] = 0.50, s2[HFET1vgs] = 0.48;
  s1[HFET1vgd] = -0.50, s2[HFET1vgd] = -0.48;
  ckt->CKTcurStep = 1e-9;
  ckt->CKTpastSteps[0] = 1e-9;
  ckt->CKTpastSteps[1] = 2e-9;
  ckt->CKTpastSteps[2] = 8e-9;
  ckt->CKTmodeWord = MODETRAN | MODEINITPRED;
  ckt->CKTbypassOn = 0;
  ASSERT_EQ(DEVices[b.model->GENmodType]->DEVload(b.model, ckt), OK);
  const double* s0 = ckt->CKTstates[0] + base;
  EXPECT_NEAR(s0[HFET1vgs], 0.50 + 0.5 * 0.02, 1e-12);
  EXPECT_NEAR(s0[HFET1vgd], -0.50 - 0.5 * 0.02, 1e-12);
}

// An instance whose bias comes from its off flag is judged by its own currents, never by the
// prediction of the instance loaded before it.
TEST(Hfet1, ConvergenceTestUsesTheInstancesOwnValues) {
  devkit::Circuit c;
  GENmodel* m = hfetModel(c, "zm", false, {});
  c.set(c.add("Vsource", "vg", {"g", "0"}), "dc", 0.5);
  c.set(c.add("Vsource", "vd", {"d", "0"}), "dc", 1);
  GENinstance* on = c.add("HFET1", "zon", {"d", "g", "0"}, m);
  GENinstance* off = c.add("HFET1", "zoff", {"0", "0", "0"}, m);
  ASSERT_EQ(c.setInt(off, "off", 1), OK);
  ASSERT_EQ(c.setup(), OK);
  ASSERT_EQ(c.op(), OK);
  ASSERT_GT(std::fabs(c.ask(on, "cd")), 1e-5);
  CKTcircuit* ckt = c.ckt();
  for (int pass = 0; pass < 2; pass++) {
    ckt->CKTmodeWord = MODEDCOP | MODEINITFIX;
    ckt->CKTnonconCount = 0;
    ckt->CKTblameInstance = nullptr;
    ASSERT_EQ(DEVices[m->GENmodType]->DEVload(m, ckt), OK);
    EXPECT_NE(ckt->CKTblameInstance, off) << "pass " << pass;
  }
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

std::vector<std::string> verify(const std::map<std::string, double>& bias, bool p, const Params& card,
                                bool smallSignal) {
  devkit::Circuit c;
  GENmodel* m = hfetModel(c, "mod", p, card);
  for (const auto& [node, volts] : bias) c.set(c.add("Vsource", "v" + node, {node, "0"}), "dc", volts);
  c.add("HFET1", "x1", {"d", "g", "s"}, m);
  if (int err = c.setup()) return {"set-up failed with code " + std::to_string(err)};
  if (int err = c.op()) return {"operating point failed with code " + std::to_string(err)};
  verifier::Options o;
  o.transient = false;  // the charges are integrated from the previous point's voltages
  o.smallSignal = smallSignal;
  return verifier::check(c, "HFET1", o);
}

TEST(Hfet1, PassesTheVerifierInEveryRegionAndPolarity) {
  struct Card {
    Params params;
    bool smallSignal;  // the small-signal stamps leave out the thermionic gmg and gmd
  };
  const Card cards[] = {
      {{}, true},
      {{{"rd", 5}, {"rs", 3}, {"rg", 2}, {"rf", 7}, {"ri", 4}, {"rdi", 1}, {"rsi", 2}, {"cds", 1e-14}}, true},
      {{{"gatemod", 1}, {"rd", 5}, {"rs", 3}, {"a1", 0.1}, {"a2", 0.2}, {"ck2", 0.1}, {"cm2", 0.1}}, false},
  };
  struct Bias {
    const char* region;
    double vg, vd;
  };
  const Bias biases[] = {{"cut-off", -1, 1}, {"saturation", 0.5, 2}, {"knee", 0.4, 0.1}, {"reverse", 0.3, -0.2}};
  int idx = 0;
  for (const Card& card : cards) {
    for (int type : {1, -1})
      for (const Bias& bi : biases) {
        auto bad = verify({{"d", type * bi.vd}, {"g", type * bi.vg}, {"s", 0.0}}, type < 0, card.params,
                          card.smallSignal);
        EXPECT_TRUE(bad.empty()) << "card " << idx << (type > 0 ? " n" : " p") << "-channel, " << bi.region
                                 << ":\n"
                                 << joined(bad);
      }
    idx++;
  }
}

}  // namespace
