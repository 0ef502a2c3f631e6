// The Parker-Skellern JFET: the default card's drain current through corvane, the exchanged
// device, the drain-feedback default, and the device-model verifier over its cards in every
// region and both polarities.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "jfet2defs.h"
#include "testkit.h"
#include "verifier.h"

namespace {

using Params = std::vector<std::pair<std::string, double>>;
// Card files are read from the data folder under TEST_DATA_DIR.
const std::string kData = std::string(TEST_DATA_DIR) + "/data/";

TEST(Jfet2, DefaultCardThroughCorvane) {
  // Runs the simulator in batch mode. A nonzero exit shows stderr, and the id value is parsed from
  // the printed @j1[id] line.
  plat_run_result r = testkit::run("corvane", {"-b", kData + "default_card.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch mm;
  ASSERT_TRUE(std::regex_search(r.out, mm, std::regex(R"(@j1\[id\]\s*=\s*([-+0-9.eE]+))"))) << r.out;
  // With xi = 1000 and z = 1 the velocity saturation lowers the square law's 4e-4 a little.
  EXPECT_NEAR(std::stod(mm[1]), 3.9932250847e-4, 5e-10);
}

// One independent circuit per bench; the handles are kept so results can be read after op().
struct Bench {
  devkit::Circuit c;
  GENmodel* model = nullptr;
  GENinstance* j = nullptr;
  GENinstance* vd = nullptr;
};

// Sets the njf or pjf flag first, then each card entry, stopping at the first refused one. Builds
// vg on the gate, vd on the drain and j1 with its source grounded, then returns the first nonzero
// code from setup or op.
int build(Bench& b, double vgs, double vds, const Params& model, bool pjf = false) {
  b.model = b.c.model("JFET2", "jm");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pjf ? "pjf" : "njf", &flag, b.c.ckt(), b.model->GENmodType, b.model);
  for (const auto& [k, v] : model)
    if (int err = b.c.setModel(b.model, k, v)) return err;
  b.c.set(b.c.add("Vsource", "vg", {"g", "0"}), "dc", vgs);
  b.vd = b.c.add("Vsource", "vd", {"d", "0"});
  b.c.set(b.vd, "dc", vds);
  b.j = b.c.add("JFET2", "j1", {"d", "g", "0"}, b.model);
  int err = b.c.setup();
  return err ? err : b.c.op();
}

TEST(Jfet2, DefaultCardClosedForm) {
  Bench b;
  // Both sources are fixed, so the result should match the corvane number once 1e-12*5 + 1e-14 =
  // 5.00001e-12 is removed.
  ASSERT_EQ(build(b, 0, 5, {}), OK);
  // The drain terminal also carries the reverse gate-drain junction: gmin * 5 V plus is.
  EXPECT_NEAR(b.c.ask(b.j, "id") - (1e-12 * 5 + 1e-14), 3.9932250847e-4, 1e-13);
}

TEST(Jfet2, HighFrequencyFeedbackDefaultsToTheLowFrequencyOne) {
  Bench b;
  ASSERT_EQ(build(b, -0.5, 3, {{"lfgam", 0.1}}), OK);
  EXPECT_DOUBLE_EQ(reinterpret_cast<JFET2model*>(b.model)->hfgam, 0.1);
}

// For each vds, an n-channel bench at (vgs, vds) and a p-channel bench at (-vgs, -vds) must give
// opposite vd currents within a relative 1e-6. The |i| > 1e-6 check stops near-zero currents from
// passing trivially, and vds = -0.7 covers reverse drain bias.
TEST(Jfet2, PChannelMirrorNegatesTerminalCurrents) {
  const Params card = {{"lambda", 0.02}, {"rd", 10}, {"rs", 5}, {"cgs", 1e-12}, {"vst", 0.05}, {"delta", 0.1}};
  for (double vds : {4.0, 0.6, -0.7}) {
    Bench n, p;
    ASSERT_EQ(build(n, -0.5, vds, card), OK);
    ASSERT_EQ(build(p, 0.5, -vds, card, true), OK);
    const double i = n.c.ask(n.vd, "i");
    EXPECT_GT(std::fabs(i), 1e-6);
    EXPECT_NEAR(p.c.ask(p.vd, "i"), -i, 1e-6 * std::fabs(i)) << "at vds " << vds;
  }
}

// Indents each verifier message for the failure output.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

// An empty result means success. A refused parameter, a failed set-up or a failed operating point
// each come back as one message, without running the verifier.
std::vector<std::string> verify(const std::map<std::string, double>& bias, bool pjf, const Params& model) {
  devkit::Circuit c;
  GENmodel* m = c.model("JFET2", "mod");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pjf ? "pjf" : "njf", &flag, c.ckt(), m->GENmodType, m);
  for (const auto& [k, v] : model)
    if (c.setModel(m, k, v)) return {"model parameter " + k + " refused"};
  for (const auto& [node, volts] : bias) c.set(c.add("Vsource", "v" + node, {node, "0"}), "dc", volts);
  c.add("JFET2", "x1", {"d", "g", "s"}, m);
  if (int err = c.setup()) return {"set-up failed with code " + std::to_string(err)};
  if (int err = c.op()) return {"operating point failed with code " + std::to_string(err)};
  verifier::Options o;
  o.transient = false;  // the trapping filters make the transient companion history-dependent
  o.smallSignal = false;  // the small-signal admittance is frequency-dependent by design
  return verifier::check(c, "JFET2", o);
}

// Two cards × two polarities × four regions gives 16 verifier runs. For p-channel, type = -1
// negates every bias voltage.
TEST(Jfet2, PassesTheVerifierInEveryRegionAndPolarity) {
  const Params cards[] = {
      {},
      {{"lambda", 0.04}, {"rd", 20}, {"rs", 10}, {"vst", 0.05}, {"mvst", 0.1}, {"p", 2.2}, {"q", 1.8}, {"xi", 4},
       {"mxi", 0.1}, {"delta", 0.2}, {"ibd", 1e-9}},
  };
  struct Bias {
    const char* region;
    double vg, vd;
  };
  // Voltages are relative to the grounded source; cut-off uses vg = -3, below the default vt0 of
  // -2.
  const Bias biases[] = {{"cut-off", -3, 2}, {"saturation", -0.7, 4}, {"linear", -0.3, 0.5}, {"inverse", -0.5, -0.8}};
  int idx = 0;
  for (const Params& card : cards) {
    for (int type : {1, -1})
      for (const Bias& bi : biases) {
        auto bad = verify({{"d", type * bi.vd}, {"g", type * bi.vg}, {"s", 0.0}}, type < 0, card);
        EXPECT_TRUE(bad.empty()) << "card " << idx << (type > 0 ? " n" : " p") << "-channel, " << bi.region << ":\n"
                                 << joined(bad);
      }
    idx++;
  }
}

}  // namespace
