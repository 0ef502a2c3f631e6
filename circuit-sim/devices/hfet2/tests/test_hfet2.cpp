// The HFET2 heterostructure FET: derived defaults against their closed forms, a netlist
// through corvane, the history the predictor extrapolates from, and the device-model verifier
// in every region and both polarities.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "hfet2defs.h"
#include "testkit.h"
#include "verifier.h"

namespace {

using Params = std::vector<std::pair<std::string, double>>;
// Data netlists are read from the data folder under TEST_DATA_DIR.
const std::string kData = std::string(TEST_DATA_DIR) + "/data/";

// Sets the polarity keyword to 1 before applying the card, so every card parameter lands on a
// model of known type. Each card entry must return OK, and a failure reports its keyword.
GENmodel* hfetModel(devkit::Circuit& c, const std::string& name, bool p, const Params& card) {
  GENmodel* m = c.model("HFET2", name);
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(p ? "phfet" : "nhfet", &flag, c.ckt(), m->GENmodType, m);
  for (const auto& [k, v] : card) EXPECT_EQ(c.setModel(m, k, v), OK) << k;
  return m;
}

// The ask must succeed; the test reads only the real field of the result.
double modelAsk(devkit::Circuit& c, GENmodel* m, int id) {
  IFvalue v;
  EXPECT_EQ(DEVices[m->GENmodType]->DEVmodAsk(c.ckt(), m, id, &v), OK);
  return v.rValue;
}

// vt1 = vt0 + q nmax di / epsi and vt2 = vt0, both from vt0 as given; vcrit = vt ln(vt / (1e-11
// sqrt 2)) at the circuit temperature.
TEST(Hfet2, DefaultsFollowTheirClosedForms) {
  // Both polarities run through the same checks on a fresh circuit with an empty card, so every
  // value checked is a default.
  for (bool p : {false, true}) {
    devkit::Circuit c;
    GENmodel* m = hfetModel(c, "zh", p, {});
    GENinstance* z = c.add("HFET2", "z1", {"d", "g", "0"}, m);
    ASSERT_EQ(c.setup(), OK);
    const double q = 1.6021766208e-19, epsi = 12.244 * 8.85418e-12, vt0 = p ? -0.15 : 0.15;
    EXPECT_NEAR(modelAsk(c, m, 135), vt0 + q * 2e16 * 4e-8 / epsi, 1e-12);
    EXPECT_EQ(modelAsk(c, m, 136), vt0);
    const HFET2instance* h = reinterpret_cast<const HFET2instance*>(z);
    const double vt = 8.617330337217213e-05 * c.ckt()->CKTcircTemp;
    EXPECT_NEAR(h->vcrit, vt * std::log(vt / (1e-11 * std::sqrt(2.0))), 1e-12);
    // The sign of tVto does not depend on polarity, because tVto multiplies vt0 by the type: for
    // p-channel, -1 times -0.15 gives 0.15.
    EXPECT_NEAR(h->tVto, 0.15, 1e-15);
  }
}

TEST(Hfet2, NetlistRunsThroughCorvane) {
  // Runs the simulator in batch mode and pulls two values from its output: the drain current
  // reported for z1 and the current of the source vd.
  plat_run_result r = testkit::run("corvane", {"-b", kData + "default_card.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::regex re(R"(@z1\[cd\]\s*=\s*([-+0-9.eE]+))"), ri(R"(i\(vd\)\s*=\s*([-+0-9.eE]+))");
  std::smatch a, b;
  ASSERT_TRUE(std::regex_search(r.out, a, re)) << r.out;
  ASSERT_TRUE(std::regex_search(r.out, b, ri)) << r.out;
  const double cd = std::stod(a[1]);
  EXPECT_GT(cd, 1e-4);
  // The current through vd must equal minus the device drain current, to within a relative 1e-5.
  EXPECT_NEAR(std::stod(b[1]), -cd, 1e-5 * std::fabs(cd));
}

// The predicted gate voltages extrapolate over the present step from the last two points:
// slope over the previous step, not over the one before it.
TEST(Hfet2, PredictorExtrapolatesOverThePreviousStep) {
  devkit::Circuit c;
  GENmodel* m = hfetModel(c, "zm", false, {});
  c.set(c.add("Vsource", "vg", {"g", "0"}), "dc", 0.5);
  c.set(c.add("Vsource", "vd", {"d", "0"}), "dc", 1);
  GENinstance* z = c.add("HFET2", "z1", {"d", "g", "0"}, m);
  ASSERT_EQ(c.setup(), OK);
  ASSERT_EQ(c.op(), OK);
  CKTcircuit* ckt = c.ckt();
  const int base = z->GENstate;
  double* s1 = ckt->CKTstates[1] + base;
  double* s2 = ckt->CKTstates[2] + base;
  // Both history slots are first copied from the converged state so every other slot holds a
  // consistent value. Only the gate voltages are then changed.
  std::copy(ckt->CKTstates[0] + base, ckt->CKTstates[0] + base + HFET2numStates, s1);
  std::copy(s1, s1 + HFET2numStates, s2);
  s1[HFET2vgs] = 0.50, s2[HFET2vgs] = 0.48;
  s1[HFET2vgd] = -0.50, s2[HFET2vgd] = -0.48;
  ckt->CKTcurStep = 1e-9;
  ckt->CKTpastSteps[0] = 1e-9;
  ckt->CKTpastSteps[1] = 2e-9;
  ckt->CKTpastSteps[2] = 8e-9;
  ckt->CKTmodeWord = MODETRAN | MODEINITPRED;
  ckt->CKTbypassOn = 0;
  ASSERT_EQ(DEVices[m->GENmodType]->DEVload(m, ckt), OK);
  const double* s0 = ckt->CKTstates[0] + base;
  // Worked example: the slope is (0.50 - 0.48) / CKTpastSteps[1] = 0.02 / 2e-9 = 1e7 V/s. Times
  // CKTcurStep 1e-9 this adds 0.01, which is 0.5 * 0.02. Using CKTpastSteps[2] = 8e-9 instead
  // would add only 0.0025, so the two cases differ.
  EXPECT_NEAR(s0[HFET2vgs], 0.50 + 0.5 * 0.02, 1e-12);
  EXPECT_NEAR(s0[HFET2vgd], -0.50 - 0.5 * 0.02, 1e-12);
}

// Indents each verifier message for the failure report.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

// Drives each bias node with its own DC source, then runs setup and the operating point. An empty
// result means a pass, and a set-up or operating-point failure comes back as a single message.
std::vector<std::string> verify(const std::map<std::string, double>& bias, bool p, const Params& card) {
  devkit::Circuit c;
  GENmodel* m = hfetModel(c, "mod", p, card);
  for (const auto& [node, volts] : bias) c.set(c.add("Vsource", "v" + node, {node, "0"}), "dc", volts);
  c.add("HFET2", "x1", {"d", "g", "s"}, m);
  if (int err = c.setup()) return {"set-up failed with code " + std::to_string(err)};
  if (int err = c.op()) return {"operating point failed with code " + std::to_string(err)};
  verifier::Options o;
  o.transient = false;  // the charges are integrated from the previous point's voltages
  return verifier::check(c, "HFET2", o);
}

TEST(Hfet2, PassesTheVerifierInEveryRegionAndPolarity) {
  // The first card keeps every default. The second adds series and intrinsic resistances, leakage,
  // gate-recombination, a fringe capacitance and an nmax temperature slope.
  const Params cards[] = {
      {},
      {{"rd", 5}, {"rs", 3}, {"rdi", 1}, {"rsi", 2}, {"js", 1e3}, {"ggr", 40}, {"cf", 1e-15}, {"knmax", 1e13}},
  };
  struct Bias {
    const char* region;
    double vg, vd;
  };
  const Bias biases[] = {{"cut-off", -1, 1}, {"saturation", 0.5, 2}, {"knee", 0.4, 0.1}, {"reverse", 0.3, -0.2}};
  int idx = 0;
  for (const Params& card : cards) {
    for (int type : {1, -1})
      for (const Bias& bi : biases) {
        // For p-channel every bias is negated, so each region is reached with mirrored voltages.
        auto bad = verify({{"d", type * bi.vd}, {"g", type * bi.vg}, {"s", 0.0}}, type < 0, card);
        EXPECT_TRUE(bad.empty()) << "card " << idx << (type > 0 ? " n" : " p") << "-channel, " << bi.region
                                 << ":\n"
                                 << joined(bad);
      }
    // idx numbers the cards, not the bias combinations.
    idx++;
  }
}

}  // namespace
