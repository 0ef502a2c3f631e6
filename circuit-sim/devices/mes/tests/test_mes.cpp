// The Statz MESFET: the default card's drain current in saturation and below the knee through
// corvane, the p-channel mirror, the queries every askable row answers, and the device-model
// verifier over its cards in every region and both polarities.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "mesdefs.h"
#include "testkit.h"
#include "verifier.h"

namespace {

using Params = std::vector<std::pair<std::string, double>>;
// Directory of the circuit files run by the corvane test.
const std::string kData = std::string(TEST_DATA_DIR) + "/data/";

TEST(Mes, DefaultCardThroughCorvane) {
  // Runs the card in batch mode and collects every printed @z1[cd] value; exactly two must appear.
  plat_run_result r = testkit::run("corvane", {"-b", kData + "default_card.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<double> cd;
  const std::regex re(R"(@z1\[cd\]\s*=\s*([-+0-9.eE]+))");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), re); it != std::sregex_iterator(); ++it)
    cd.push_back(std::stod((*it)[1]));
  ASSERT_EQ(cd.size(), 2u) << r.out;
  // beta vgst^2 / (1 + b vgst), times 1 - (1 - alpha vds / 3)^3 below 3 / alpha.
  EXPECT_NEAR(cd[0], 6.25e-3, 1e-9);
  // 5.46875e-3 is 0.875 of the saturated 6.25e-3. At the default alpha 2, 0.875 = 1 - 0.5^3 means
  // vds = 0.75 V.
  EXPECT_NEAR(cd[1], 5.46875e-3, 1e-9);
}

// One circuit with its MES model, the device, and the drain source whose current is measured.
struct Bench {
  devkit::Circuit c;
  GENmodel* model = nullptr;
  GENinstance* z = nullptr;
  GENinstance* vd = nullptr;
};

// Builds grounded gate and drain voltage sources and a device with its source at ground, then
// applies the card. Returns the first error from the model parameters, set-up or operating point.
int build(Bench& b, double vgs, double vds, const Params& model, bool pmf = false) {
  b.model = b.c.model("MES", "zm");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pmf ? "pmf" : "nmf", &flag, b.c.ckt(), b.model->GENmodType, b.model);
  for (const auto& [k, v] : model)
    if (int err = b.c.setModel(b.model, k, v)) return err;
  b.c.set(b.c.add("Vsource", "vg", {"g", "0"}), "dc", vgs);
  b.vd = b.c.add("Vsource", "vd", {"d", "0"});
  b.c.set(b.vd, "dc", vds);
  b.z = b.c.add("MES", "z1", {"d", "g", "0"}, b.model);
  int err = b.c.setup();
  return err ? err : b.c.op();
}

TEST(Mes, PChannelMirrorNegatesTerminalCurrents) {
  const Params card = {{"lambda", 0.05}, {"rd", 5}, {"rs", 3}, {"cgs", 1e-12}, {"cgd", 2e-13}};
  // The three drain biases cover saturation, the knee and reverse operation. The p-channel circuit
  // gets every bias negated and must return the negated current within a relative 1e-6.
  for (double vds : {4.0, 0.5, -0.6}) {
    Bench n, p;
    ASSERT_EQ(build(n, -0.5, vds, card), OK);
    ASSERT_EQ(build(p, 0.5, -vds, card, true), OK);
    const double i = n.c.ask(n.vd, "i");
    // A tiny current would make the relative comparison say nothing.
    EXPECT_GT(std::fabs(i), 1e-5);
    EXPECT_NEAR(p.c.ask(p.vd, "i"), -i, 1e-6 * std::fabs(i)) << "at vds " << vds;
  }
}

// The multiplier and the internal source node are listed as askable and are answered.
TEST(Mes, AskableRowsAreAnswered) {
  Bench b;
  // rs forces an internal source node; kf is set so that the model query can return it.
  ASSERT_EQ(build(b, 0, 5, {{"rs", 2}, {"kf", 1e-20}}), OK);
  int err = -1;
  EXPECT_EQ(b.c.ask(b.z, "m", &err), 1.0);
  EXPECT_EQ(err, OK);
  MESinstance* h = reinterpret_cast<MESinstance*>(b.z);
  EXPECT_EQ(b.c.ask(b.z, "sprimenode", &err), h->sourcePrime);
  EXPECT_EQ(err, OK);
  EXPECT_NE(h->sourcePrime, h->sourceNode);
  IFvalue v;
  const SPICEdev* d = DEVices[b.model->GENmodType];
  // The model query with id 115 must return exactly the kf value set above.
  ASSERT_EQ(d->DEVmodAsk(b.c.ckt(), b.model, 115, &v), OK);
  EXPECT_EQ(v.rValue, 1e-20);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

// Returns the verifier's complaints, or a single line naming the stage that failed; an empty
// result means pass.
std::vector<std::string> verify(const std::map<std::string, double>& bias, bool pmf, const Params& model) {
  devkit::Circuit c;
  GENmodel* m = c.model("MES", "mod");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pmf ? "pmf" : "nmf", &flag, c.ckt(), m->GENmodType, m);
  for (const auto& [k, v] : model)
    if (c.setModel(m, k, v)) return {"model parameter " + k + " refused"};
  for (const auto& [node, volts] : bias) c.set(c.add("Vsource", "v" + node, {node, "0"}), "dc", volts);
  c.add("MES", "x1", {"d", "g", "s"}, m);
  if (int err = c.setup()) return {"set-up failed with code " + std::to_string(err)};
  if (int err = c.op()) return {"operating point failed with code " + std::to_string(err)};
  verifier::Options o;
  o.transient = false;  // the gate charge is integrated from the previous point's voltages
  return verifier::check(c, "MES", o);
}

// Two cards, both polarities and five bias regions give twenty verifier runs; the p-channel biases
// are the n-channel ones times -1.
TEST(Mes, PassesTheVerifierInEveryRegionAndPolarity) {
  const Params cards[] = {
      {},
      {{"lambda", 0.05}, {"rd", 5}, {"rs", 3}, {"cgs", 1e-12}, {"cgd", 2e-13}, {"b", 0.5}, {"alpha", 3}},
  };
  struct Bias {
    const char* region;
    double vg, vd;
  };
  const Bias biases[] = {{"cut-off", -3, 2},        {"saturation", -0.7, 4}, {"knee", -0.3, 0.5},
                         {"inverse knee", -0.5, -0.4}, {"inverse saturation", -2.5, -2}};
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
