// The bipolar transistor: closed-form DC currents, temperature, area and multiplier, the
// common-emitter gain, polarity, safe-operating-area warnings, and the device-model
// verifier over its model cards in every region and both polarities.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "jobrun.h"
#include "verifier.h"

namespace {

using Params = std::vector<std::pair<std::string, double>>;
// Boltzmann's constant over the electron charge, in V/K. kq * T is the thermal voltage, about
// 0.025865 V at 300.15 K.
constexpr double kq = 8.617330337217213e-5;

// Filled in by build(). The pointers stay null until it runs.
struct Bench {
  devkit::Circuit c;
  GENmodel* model = nullptr;
  GENinstance* q = nullptr;
  GENinstance* vb = nullptr;
  GENinstance* vc = nullptr;
};

// A transistor with its base and collector held by sources (emitter and substrate grounded),
// solved at its operating point.
int build(Bench& b, double vbe, double vce, const Params& model, const Params& inst = {}, bool pnp = false) {
  // The polarity flag is set before the card's parameters. Any failing setModel or set returns its
  // error at once; otherwise the result is setup's error, or else the operating point's.
  b.model = b.c.model("BJT", "qmod");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword(pnp ? "pnp" : "npn", &flag, b.c.ckt(), b.model->GENmodType, b.model);
  for (const auto& [k, v] : model)
    if (int err = b.c.setModel(b.model, k, v)) return err;
  b.vb = b.c.add("Vsource", "vb", {"b", "0"});
  b.c.set(b.vb, "dc", vbe);
  b.vc = b.c.add("Vsource", "vc", {"c", "0"});
  b.c.set(b.vc, "dc", vce);
  // Terminal order c, b, e, s grounds both emitter and substrate.
  b.q = b.c.add("BJT", "q1", {"c", "b", "0", "0"}, b.model);
  for (const auto& [k, v] : inst)
    if (int err = b.c.set(b.q, k, v)) return err;
  int err = b.c.setup();
  return err ? err : b.c.op();
}

// Is * (exp(Vbe / vt) - 1). At 0.7 V and 300.15 K, 0.7 / 0.025865 ≈ 27.06, so with Is = 1e-16 this
// gives about 5.67e-5 A, the ideal case below.
double idealIc(double is, double vbe, double temp = 300.15) { return is * (std::exp(vbe / (kq * temp)) - 1); }

TEST(Bjt, GummelPoonCurrentsAgainstClosedForms) {
  struct Case {
    const char* label;
    double vbe;
    Params model;
    double ic;
  };
  // For the Early case, vbc = 0.7 - 5 = -4.3 V, so qb = 1 + 4.3 / 50 = 1.086 and 5.67035e-5 *
  // 1.086 ≈ 6.158e-5.
  const Case cases[] = {
      {"ideal", 0.7, {{"is", 1e-16}, {"bf", 100}}, 5.67035e-05},
      {"forward Early voltage", 0.7, {{"is", 1e-16}, {"bf", 100}, {"vaf", 50}}, 6.15800e-05},
      {"knee current", 0.7921584, {{"is", 1e-16}, {"bf", 100}, {"ikf", 1e-3}}, 1.000e-3},
  };
  for (const Case& k : cases) {
    Bench b;
    ASSERT_EQ(build(b, k.vbe, 5.0, k.model), OK) << k.label;
    const double ic = b.c.ask(b.q, "ic"), ib = b.c.ask(b.q, "ib");
    // Relative tolerance is 1e-6 below 1 mA and 1e-4 for the knee case, whose vbe is given to
    // seven digits.
    EXPECT_NEAR(ic, k.ic, (k.ic < 1e-3 ? 1e-6 : 1e-4) * k.ic) << k.label;
    if (std::string(k.label) == "ideal") {
      EXPECT_NEAR(ic, idealIc(1e-16, 0.7), 1e-6 * ic);
      // With no leakage terms, ib is ic / bf.
      EXPECT_NEAR(ib, ic / 100, 1e-5 * ic / 100);
    }
    // The emitter also carries the substrate junction's gmin current (vsub = -5 V).
    EXPECT_NEAR(b.c.ask(b.q, "ie"), -(ic + ib) + 1e-12 * -5.0, 1e-9 * ic) << k.label;
  }
}

TEST(Bjt, SaturationCurrentFollowsTemperature) {
  Bench b;
  // 127 °C is 400.15 K, the t used below.
  ASSERT_EQ(build(b, 0.7, 5.0, {{"is", 1e-16}, {"xti", 3}, {"eg", 1.11}}, {{"temp", 127}}), OK);
  const double t = 400.15, tnom = 300.15, vt = kq * t;
  // IS(T) = IS * exp((T/Tnom - 1) * EG / vt) * (T/Tnom)^XTI, with vt taken at T.
  const double isT = 1e-16 * std::exp((t / tnom - 1) * 1.11 / vt + 3 * std::log(t / tnom));
  EXPECT_NEAR(b.c.ask(b.q, "ic"), idealIc(isT, 0.7, t), 1e-6 * idealIc(isT, 0.7, t));
  EXPECT_NEAR(b.c.ask(b.q, "temp"), 127.0, 1e-9);
}

TEST(Bjt, AreaAndMultiplierScale) {
  Bench one, area, mult;
  const Params card = {{"is", 1e-16}, {"vaf", 40}, {"cje", 1e-12}, {"rb", 50}};
  ASSERT_EQ(build(one, 0.65, 3.0, card), OK);
  ASSERT_EQ(build(area, 0.65, 3.0, card, {{"area", 2}}), OK);
  // m = 3 scales every current and conductance by 3, while the held vbe stays the same.
  ASSERT_EQ(build(mult, 0.65, 3.0, card, {{"m", 3}}), OK);
  const double ic = one.c.ask(one.q, "ic");
  EXPECT_NEAR(area.c.ask(area.q, "ic"), 2 * ic, 1e-3 * ic);  // the base resistance halves too
  for (const char* kw : {"ic", "ib", "gm", "gpi", "go", "gx"})
    EXPECT_NEAR(mult.c.ask(mult.q, kw), 3 * one.c.ask(one.q, kw), 1e-9 * std::fabs(3 * one.c.ask(one.q, kw)))
        << kw;
  EXPECT_NEAR(mult.c.ask(mult.q, "vbe"), one.c.ask(one.q, "vbe"), 1e-9);
}

TEST(Bjt, PnpMirrorNegatesCurrents) {
  // Both vertical, so the substrate junction sits at the collector in both.
  const Params card = {{"is", 1e-16}, {"vaf", 50}, {"ikf", 5e-3}, {"rb", 20}, {"re", 1}, {"subs", 1}};
  Bench n, p;
  ASSERT_EQ(build(n, 0.72, 4.0, card), OK);
  // The pnp gets the mirrored biases, so its currents come out negated.
  ASSERT_EQ(build(p, -0.72, -4.0, card, {}, true), OK);
  for (const char* kw : {"ic", "ib", "ie"}) {
    const double x = n.c.ask(n.q, kw);
    EXPECT_NEAR(p.c.ask(p.q, kw), -x, 1e-5 * std::fabs(x)) << kw;  // within Newton's tolerance
  }
  // gm is compared without negation: it keeps its sign under the mirror.
  EXPECT_NEAR(p.c.ask(p.q, "gm"), n.c.ask(n.q, "gm"), 1e-9 * n.c.ask(n.q, "gm"));
}

class BjtSolvers : public ::testing::TestWithParam<bool> {};

TEST_P(BjtSolvers, CommonEmitterGainIsMinusGmRl) {
  devkit::Circuit c(GetParam());  // Sparse, then KLU with its bindings
  GENmodel* m = c.model("BJT", "qmod");
  c.setModel(m, "is", 1e-16);
  c.setModel(m, "bf", 100);
  GENinstance* vin = c.add("Vsource", "vin", {"b", "0"});
  c.set(vin, "dc", 0.68);
  c.set(vin, "acmag", 1.0);
  c.set(c.add("Vsource", "vcc", {"vcc", "0"}), "dc", 10.0);
  const double rl = 1000;
  c.set(c.add("Resistor", "rl", {"vcc", "c"}), "r", rl);
  GENinstance* q = c.add("BJT", "q1", {"c", "b", "0", "0"}, m);
  ASSERT_EQ(c.setup(), OK);
  ASSERT_EQ(c.ac(10.0), OK);
  // expect is -gm over the total conductance at c.
  const double gm = c.ask(q, "gm"), go = c.ask(q, "go"), gmu = c.ask(q, "gmu");
  // The output node sees RL in parallel with the transistor's own (tiny) output conductance.
  const double expect = -gm / (1 / rl + go + gmu);
  EXPECT_NEAR(c.v("c"), expect, 1e-6 * std::fabs(expect));
  // A looser check against -gm * RL alone, which holds because go and gmu are small beside 1 / RL.
  EXPECT_NEAR(c.v("c"), -gm * rl, 1e-4 * gm * rl);
  EXPECT_NEAR(c.vi("c"), 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(SparseAndKlu, BjtSolvers, ::testing::Values(false, true));

TEST(Bjt, CommonEmitterOutputNoiseIsShotAndLoadNoise) {
  devkit::Circuit c;
  GENmodel* m = c.model("BJT", "qmod");
  c.setModel(m, "is", 1e-16);
  c.setModel(m, "bf", 100);
  // Inverts the ideal law for Ic = 1 mA: 0.025865 * ln(1e13 + 1) ≈ 0.7742 V.
  const double vt = kq * 300.15, vbe = vt * std::log(1e-3 / 1e-16 + 1);  // IC = 1 mA
  GENinstance* vin = c.add("Vsource", "vin", {"b", "0"});
  c.set(vin, "dc", vbe);
  c.set(vin, "acmag", 1.0);
  c.set(c.add("Vsource", "vcc", {"vcc", "0"}), "dc", 10.0);
  c.set(c.add("Resistor", "rl", {"vcc", "c"}), "r", 1000.0);
  GENinstance* q = c.add("BJT", "q1", {"c", "b", "0", "0"}, m);
  devkit::JobRun run(c, ANAL_NOISE);
  run.node(1, "c");
  run.uid(3, "vin");
  run.real(4, 1e3);
  run.real(5, 1e4);
  run.integer(6, 1);
  run.integer(7, 1);
  run.integer(8, 1);
  ASSERT_EQ(run.go(), 0);
  const devkit::Plot* p = nullptr;
  // The last plot with the matching name is kept. If none matches, p stays null and the assert
  // stops the test.
  for (const devkit::Plot& x : devkit::plots)
    if (x.name == "Noise Spectral Density Curves") p = &x;
  ASSERT_TRUE(p);
  EXPECT_NEAR(c.ask(q, "ic"), 1e-3, 1e-9);
  // Collector shot noise 2qIc and the load's 4kT/RL, both through RL (the base is held).
  EXPECT_NEAR(p->at("onoise_spectrum", 0).real(), 1.83579e-08, 1e-5 * 1.83579e-08);
  EXPECT_NEAR(p->at("onoise_q1_ic", 0).real(), std::sqrt(2 * 1.6021766208e-19 * 1e-3) * 1000, 1e-6 * 1.79e-8);
  // Both are expected to be exactly zero, since the base is held by an ideal source.
  EXPECT_EQ(p->at("onoise_q1_ib", 0).real(), 0.0);
  EXPECT_EQ(p->at("onoise_q1_1overf", 0).real(), 0.0);
}

TEST(Bjt, ZeroOnACardNeverReachesTheMatrix) {
  // Zero means "absent" for the Early voltages, knee currents and transit-time terms.
  for (const char* kw : {"vaf", "var", "ikf", "ikr", "vtf", "itf", "irb"}) {
    Bench b;
    ASSERT_EQ(build(b, 0.7, 5.0, {{"is", 1e-16}, {"tf", 1e-10}, {"xtf", 2}, {kw, 0.0}}), OK) << kw;
    EXPECT_NEAR(b.c.ask(b.q, "ic"), 5.67035e-05, 1e-6 * 5.67035e-05) << kw;
  }
  // The divisors of the equations are refused with the card's name.
  for (const char* kw : {"bf", "br", "nf", "nr", "ne", "nc", "ns", "vje", "vjc", "vjs"}) {
    devkit::Circuit c;
    GENmodel* m = c.model("BJT", "qbad");
    c.setModel(m, kw, 0.0);
    c.add("BJT", "q1", {"c", "b", "0", "0"}, m);
    EXPECT_EQ(c.setup(), E_PARMVAL) << kw;
    // May return null, hence the fallback to an empty string. The text is released with free.
    char* text = takePendingErrorText();
    const std::string said = text ? text : "";
    free(text);
    EXPECT_NE(said.find(std::string("BJT model qbad: parameter ") + kw + " = 0 must be positive"), std::string::npos)
        << kw << ": " << said;
  }
}

TEST(Bjt, CommonEmitterSecondHarmonicFromTheExponential) {
  devkit::Circuit c;
  GENmodel* m = c.model("BJT", "qmod");
  c.setModel(m, "is", 1e-16);
  c.setModel(m, "bf", 100);
  GENinstance* vin = c.add("Vsource", "vin", {"b", "0"});
  c.set(vin, "dc", 0.68);
  const double A = 1e-3;
  ASSERT_EQ(c.setVec(vin, "distof1", {A, 0.0}), 0);
  c.set(c.add("Vsource", "vcc", {"vcc", "0"}), "dc", 10.0);
  const double rl = 1000;
  c.set(c.add("Resistor", "rl", {"vcc", "c"}), "r", rl);
  GENinstance* q = c.add("BJT", "q1", {"c", "b", "0", "0"}, m);
  devkit::JobRun run(c, ANAL_DISTO);
  run.integer(3, 1);
  run.real(4, 1e3);
  run.real(5, 1e3);
  run.integer(6, 1);
  ASSERT_EQ(run.go(), 0);
  const devkit::Plot* p = nullptr;
  for (const devkit::Plot& x : devkit::plots)
    if (x.name == "DISTORTION - 2nd harmonic") p = &x;
  ASSERT_TRUE(p);
  // The collector current's second Taylor coefficient Ic / (2 vt^2) on the base drive (the
  // analysis takes half the given amplitude and reports twice the product).
  const double vt = kq * 300.15, ic = c.ask(q, "ic");
  // v1 is the half amplitude, 0.5 mV.
  const double g2 = ic / (2 * vt * vt), v1 = 0.5 * A;
  const double load = 1 / rl + c.ask(q, "go") + c.ask(q, "gmu");
  // The negative sign comes from the collector current pulling c down through RL. The current is
  // turned into voltage by the conductance at c, as in the gain test.
  const double expected = 2 * -(g2 * v1 * v1) / load;
  EXPECT_NEAR(p->at("c", 0).real(), expected, 1e-4 * std::fabs(expected));
  EXPECT_NEAR(p->at("c", 0).imag(), 0.0, 1e-6 * std::fabs(expected));
}

TEST(Bjt, SoaWarningsStopAtMaxwarns) {
  Bench b;
  ASSERT_EQ(build(b, 0.7, 5.0, {{"vce_max", 3}}), OK);
  CKTcircuit* ckt = b.c.ckt();
  // Vce of 5 V exceeds vce_max of 3, so each check would warn, but the limit caps the count at
  // two.
  ckt->CKTsoaWarnLimit = 2;
  SPICEdev* dev = DEVices[b.c.kindOf("BJT")];
  // Called with nulls, the check resets its count, as before an analysis.
  dev->DEVsoaCheck(nullptr, nullptr);
  GENmodel* head = ckt->CKTmodelHeads[b.c.kindOf("BJT")];
  testing::internal::CaptureStdout();
  for (int k = 0; k < 4; k++) dev->DEVsoaCheck(ckt, head);
  const std::string line = "Instance: q1 Model: qmod |Vce|=5 has exceeded Vce_max=3\n";
  // Four checks print only two warnings.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line);
  dev->DEVsoaCheck(nullptr, nullptr);  // the reset of the next analysis
  testing::internal::CaptureStdout();
  dev->DEVsoaCheck(ckt, head);
  // After another reset, one check warns again.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
}

// ---- the verifier over the model cards ------------------------------------------------------

struct Card {
  const char* label;
  Params model;
};

const Card cards[] = {
    {"defaults", {}},
    {"resistances and charges",
     {{"rb", 100}, {"rbm", 20}, {"re", 2}, {"rc", 15}, {"cje", 1e-12}, {"cjc", 5e-13}, {"xcjc", 0.6}, {"cjs", 2e-13},
      {"tf", 1e-10}, {"tr", 5e-9}, {"mjs", 0.4}}},
    {"Early, knee and leakage",
     {{"vaf", 60}, {"var", 8}, {"ikf", 2e-3}, {"ikr", 1e-4}, {"ise", 1e-14}, {"isc", 1e-13}, {"cje", 1e-12},
      {"tf", 2e-10}, {"xtf", 3}, {"vtf", 4}, {"itf", 5e-3}}},
    {"knee exponent", {{"ikf", 1e-3}, {"nkf", 0.7}, {"ikr", 1e-3}, {"vaf", 30}, {"cjc", 1e-12}}},
    {"substrate diode", {{"iss", 1e-15}, {"ns", 1.2}, {"cjs", 1e-12}, {"vjs", 0.6}, {"mjs", 0.5}, {"subs", -1}}},
    {"quasi-saturation", {{"rco", 50}, {"vo", 2}, {"gamma", 1e-9}, {"qco", 1e-12}, {"rc", 5}, {"cjc", 1e-12}}},
};

// Node voltages with the emitter at 0. They are multiplied by the polarity sign for pnp.
struct Bias {
  const char* region;
  double vb, vc, vs;  // emitter at 0
};
// Saturation forward-biases both junctions (vbc = 0.6). Reverse active has vbe = -0.6 and vbc =
// 0.7. Cut-off has vbe = -0.3 and vbc = -2.3. The substrate sits below the other nodes in every
// row.
const Bias biases[] = {
    {"forward active", 0.7, 3.0, -1.0},
    {"saturation", 0.75, 0.15, -1.0},
    {"reverse active", -0.6, -1.3, -2.0},
    {"cut-off", -0.3, 2.0, -1.0},
};

// Six cards, two polarities and four biases, less the two skipped quasi-saturation cut-off runs,
// give 46 circuits.
TEST(BjtVerifier, PassesOnEveryCardRegionAndPolarity) {
  for (const Card& card : cards)
    for (int type : {+1, -1})
      for (const Bias& b : biases) {
        // Without collector current the epitaxial region sits at vrci = 0, the seam where its
        // formula changes; the derivative there has no central difference.
        if (std::string(card.label) == "quasi-saturation" && std::string(b.region) == "cut-off") continue;
        devkit::Circuit c;
        GENmodel* m = c.model("BJT", "qmod");
        IFvalue flag;
        flag.iValue = 1;
        CKTsetModelParmByKeyword(type > 0 ? "npn" : "pnp", &flag, c.ckt(), m->GENmodType, m);
        for (const auto& [k, v] : card.model) ASSERT_EQ(c.setModel(m, k, v), OK) << k;
        // Each bias is multiplied by type, so the pnp sees the mirror of the npn.
        const std::map<std::string, double> bias = {{"b", type * b.vb}, {"c", type * b.vc}, {"s", type * b.vs}};
        for (const auto& [node, volts] : bias) c.set(c.add("Vsource", "v" + node, {node, "0"}), "dc", volts);
        c.add("BJT", "q1", {"c", "b", "0", "s"}, m);
        ASSERT_EQ(c.setup(), OK);
        ASSERT_EQ(c.op(), OK) << card.label << ", " << b.region;
        // check returns one line per failed check for the BJT instances. An empty list is a pass.
        auto bad = verifier::check(c, "BJT");
        std::string text;
        for (const auto& l : bad) text += "  " + l + "\n";
        EXPECT_TRUE(bad.empty()) << card.label << (type > 0 ? " npn, " : " pnp, ") << b.region << ":\n" << text;
      }
}

}  // namespace
