// The VDMOS: the default card's drain current and gate-drain capacitance, the body diode in
// reverse and self-heating through corvane; the p-channel mirror, the type word, a second
// set-up of a thermal instance, grading coefficient 1, the safe-operating-area warnings, and
// the device-model verifier over its cards in every region and both polarities.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testkit.h"
#include "vdmosdefs.h"
#include "verifier.h"

namespace {

using Params = std::vector<std::pair<std::string, double>>;
const std::string kData = std::string(TEST_DATA_DIR) + "/data/";
constexpr double kq = 8.617330337217213e-5;

std::vector<double> printed(const std::string& out, const std::string& name) {
  std::vector<double> v;
  const std::regex re(std::regex_replace(name, std::regex(R"([\[\]@()])"), R"(\$&)") + R"(\s*=\s*([-+0-9.eE]+))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod((*it)[1]));
  return v;
}

TEST(Vdmos, DefaultCardThroughCorvane) {
  plat_run_result r = testkit::run("corvane", {"-b", kData + "default_card.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto id = printed(r.out, "@m1[id]"), cgd = printed(r.out, "@m1[cgd]"), ivd = printed(r.out, "i(vd)");
  ASSERT_EQ(id.size(), 1u) << r.out;
  ASSERT_EQ(cgd.size(), 1u) << r.out;
  ASSERT_EQ(ivd.size(), 1u) << r.out;
  // kp (vgs - vto)^2 / 2 with kp 35, vto 3; the subthreshold smoothing adds 0.1 ln(1 + e^-20).
  EXPECT_NEAR(id[0], 70.0, 1e-6);
  // At vgd = 0: cgdmax - (cgdmax - cgdmin) / (1 + pi/2).
  EXPECT_NEAR(cgd[0], 2e-9 - (2e-9 - 2e-11) / (1 + M_PI / 2), 1e-15);  // printed to 7 digits
  // The body diode conducts in reverse: source 0 V, drain -1 V (the source vd delivers it).
  const double vt = kq * 300.15;
  EXPECT_NEAR(ivd[0], 1e-14 * (std::exp(1.0 / vt) - 1), 1e-6 * ivd[0]);
}

// The junction node sits at the ambient plus the power times both thermal resistances; a
// second operating point of the same circuit gives the same answer.
TEST(Vdmos, SelfHeatingRaisesTheJunctionByPowerTimesThermalResistance) {
  plat_run_result r = testkit::run("corvane", {"-b", kData + "self_heating.cir"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto p = printed(r.out, "@m1[p]"), tj = printed(r.out, "v(tj)"), tc = printed(r.out, "v(tc)");
  ASSERT_EQ(p.size(), 2u) << r.out;
  ASSERT_EQ(tj.size(), 2u) << r.out;
  ASSERT_EQ(tc.size(), 1u) << r.out;
  EXPECT_GT(p[0], 0.5);
  EXPECT_NEAR(tj[0], p[0] * (2 + 5), 1e-6 * tj[0]);
  EXPECT_NEAR(tc[0], p[0] * 5, 1e-6 * tc[0]);
  EXPECT_NEAR(tj[1], tj[0], 1e-9 * tj[0]);
  EXPECT_NEAR(p[1], p[0], 1e-9 * p[0]);
}

struct Bench {
  devkit::Circuit c;
  GENmodel* model = nullptr;
  GENinstance* m1 = nullptr;
  GENinstance* vg = nullptr;
  GENinstance* vd = nullptr;
};

int build(Bench& b, double vgs, double vds, const Params& model, const char* typeFlag = "vdmosn") {
  b.model = b.c.model("VDMOS", "vm");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(typeFlag, &flag, b.c.ckt(), b.model->GENmodType, b.model);
  for (const auto& [k, v] : model)
    if (int err = b.c.setModel(b.model, k, v)) return err;
  b.vg = b.c.add("Vsource", "vg", {"g", "0"});
  b.c.set(b.vg, "dc", vgs);
  b.vd = b.c.add("Vsource", "vd", {"d", "0"});
  b.c.set(b.vd, "dc", vds);
  b.m1 = b.c.add("VDMOS", "m1", {"d", "g", "0", "0", "0"}, b.model);
  int err = b.c.setup();
  return err ? err : b.c.op();
}

TEST(Vdmos, PChannelMirrorNegatesCurrents) {
  const Params card = {{"vto", 2}, {"kp", 5}, {"lambda", 0.01}, {"rd", 0.05}, {"rs", 0.02}, {"rq", 0.1}, {"vq", 2},
                       {"theta", 0.1}};
  for (double vds : {10.0, 0.3, -0.5}) {
    Bench n, p;
    ASSERT_EQ(build(n, 4, vds, card), OK);
    Params pc = card;
    pc[0].second = -2;
    ASSERT_EQ(build(p, -4, -vds, pc, "vdmosp"), OK);
    const double idn = n.c.ask(n.vd, "i");
    EXPECT_GT(std::fabs(idn), 1e-3);
    EXPECT_NEAR(p.c.ask(p.vd, "i"), -idn, 1e-6 * std::fabs(idn)) << "at vds " << vds;
  }
}

// The plain type word is a real row: 1.0 selects the n-channel type.
TEST(Vdmos, TypeWordIsReadAsAReal) {
  devkit::Circuit c;
  GENmodel* m = c.model("VDMOS", "vm");
  IFvalue flag;
  flag.iValue = 1;
  ASSERT_EQ(CKTsetModelParmByKeyword("vdmosp", &flag, c.ckt(), m->GENmodType, m), OK);
  ASSERT_EQ(c.setModel(m, "vdmos", 1.0), OK);
  EXPECT_EQ(reinterpret_cast<VDMOSmodel*>(m)->type, 1);
}

// A second set-up after unsetup makes the same nodes again, the thermal ones included.
TEST(Vdmos, UnsetupRemovesEveryNodeItMade) {
  devkit::Circuit c;
  GENmodel* m = c.model("VDMOS", "vm");
  c.setModel(m, "rthjc", 1);
  c.setModel(m, "rd", 0.1);
  c.set(c.add("Vsource", "vd", {"d", "0"}), "dc", 5);
  c.set(c.add("Vsource", "vg", {"g", "0"}), "dc", 4);
  GENinstance* inst = c.add("VDMOS", "m1", {"d", "g", "0", "tj", "tc"}, m);
  c.setInt(inst, "thermal", 1);
  VDMOSinstance* h = reinterpret_cast<VDMOSinstance*>(inst);
  // Unconnected thermal terminals, as the reader leaves them.
  h->tempNode = -1;
  h->tcaseNode = -1;
  ASSERT_EQ(c.setup(), OK);
  const int nodes = c.ckt()->CKTnextEqNumber;
  EXPECT_GT(h->tempNode, 0);
  EXPECT_GT(h->tNodeAmb, 0);
  ASSERT_EQ(DEVices[m->GENmodType]->DEVunsetup(m, c.ckt()), OK);
  EXPECT_EQ(h->tempNode, -1);
  EXPECT_EQ(h->tcaseNode, -1);
  EXPECT_EQ(h->tNodeAmb, 0);
  EXPECT_EQ(h->vcktTbranch, 0);
  EXPECT_EQ(h->dNodePrime, 0);
  int states = 0;
  ASSERT_EQ(DEVices[m->GENmodType]->DEVsetup(c.ckt()->CKTsolver, m, c.ckt(), &states), OK);
  EXPECT_EQ(c.ckt()->CKTnextEqNumber, nodes);
}

// A grading coefficient of 1 gives a finite depletion charge (the logarithmic limit).
TEST(Vdmos, UnitGradingCoefficientKeepsTheChargeFinite) {
  Bench b;
  ASSERT_EQ(build(b, 0, 5, {{"m", 1}, {"cjo", 1e-9}, {"vj", 0.7}}), OK);
  VDMOSinstance* h = reinterpret_cast<VDMOSinstance*>(b.m1);
  EXPECT_TRUE(std::isfinite(h->tF1));
  const double* s0 = b.c.ckt()->CKTstates[0] + b.m1->GENstate;
  int steps = 0;
  ASSERT_EQ(b.c.tran(1e-7, 1e-8, [&](double) { steps++; }), OK);
  EXPECT_GT(steps, 0);
  // vd = -5 across the body diode: q = -vj cj ln(1 + 5/vj).
  EXPECT_NEAR(s0[VDMOSqdio], -0.7 * h->tCj * std::log(1 + 5 / 0.7), 1e-3 * 0.7 * h->tCj);
}

TEST(Vdmos, SafeOperatingAreaWarnsUpToTheLimit) {
  Bench b;
  ASSERT_EQ(build(b, 0, 10, {{"vds_max", 5}, {"id_max", 1e-12}}), OK);
  CKTcircuit* ckt = b.c.ckt();
  ckt->CKTsoaWarnLimit = 2;
  SPICEdev* d = DEVices[b.model->GENmodType];
  d->DEVsoaCheck(nullptr, nullptr);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; i++) d->DEVsoaCheck(ckt, b.model);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t vds = 0;
  for (size_t at = out.find("Vds=10 has exceeded Vds_max=5"); at != std::string::npos;
       at = out.find("Vds=10 has exceeded Vds_max=5", at + 1))
    vds++;
  EXPECT_EQ(vds, 2u) << out;
  EXPECT_EQ(out.find("Id="), std::string::npos) << out;  // the channel is off: only leakage flows
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

std::vector<std::string> verify(const std::map<std::string, double>& bias, bool pchan, const Params& model) {
  devkit::Circuit c;
  GENmodel* m = c.model("VDMOS", "mod");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pchan ? "vdmosp" : "vdmosn", &flag, c.ckt(), m->GENmodType, m);
  for (const auto& [k, v] : model)
    if (c.setModel(m, k, (pchan && k == "vto") ? -v : v)) return {"model parameter " + k + " refused"};
  for (const auto& [node, volts] : bias) c.set(c.add("Vsource", "v" + node, {node, "0"}), "dc", volts);
  c.add("VDMOS", "x1", {"d", "g", "s", "0", "0"}, m);
  if (int err = c.setup()) return {"set-up failed with code " + std::to_string(err)};
  if (int err = c.op()) return {"operating point failed with code " + std::to_string(err)};
  verifier::Options o;
  o.atol = 1e-9;
  return verifier::check(c, "VDMOS", o);
}

TEST(Vdmos, PassesTheVerifierInEveryRegionAndPolarity) {
  const Params cards[] = {
      {{"vto", 2.5}, {"kp", 2}},
      {{"vto", 2}, {"kp", 4}, {"lambda", 0.02}, {"theta", 0.2}, {"rd", 0.1}, {"rs", 0.05}, {"rg", 3}, {"rb", 0.2},
       {"mtriode", 1.3}, {"ksubthres", 0.15}, {"tt", 1e-8}},
  };
  struct Bias {
    const char* region;
    double vg, vd;  // source at 0
  };
  const Bias biases[] = {{"off", 0.5, 8},      {"subthreshold", 2.2, 6}, {"saturation", 4, 8},
                         {"triode", 6, 0.4},   {"reverse channel", 6, -0.3}, {"body diode", 0, -0.6}};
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
