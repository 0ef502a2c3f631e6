// Levels 2, 3, 6 and 9 against level 1 in the limits where their equations reduce to the
// square law, level 9 against level 3 above one micron, and the level-specific
// temperature rules.
#include <gtest/gtest.h>

#include <cmath>

#include "moskit.h"

namespace {

// One operating point as gate, drain and bulk voltages relative to the source. With vto 1, kBiases
// covers saturation (vds 5 above vgs-vto 1), triode, nonzero vbs, a negative vds that swaps the
// drain and source roles, and a gate below threshold.
struct Bias {
  double vgs, vds, vbs;
};
const Bias kBiases[] = {{2, 5, 0}, {2, 0.5, 0}, {3, 1, -1}, {1.5, 0.2, -0.5}, {2.5, -0.7, 0}, {0.5, 2, 0}};

// Compares id, gm and gds within a relative tolerance of 1e-9. The 1e-15 floor lets two cutoff
// currents of zero still match. A failed ASSERT on err only leaves this helper, so the caller's
// loop goes on to the next bias.
void expectSame(const moskit::Op& a, const moskit::Op& b, const std::string& what) {
  ASSERT_EQ(a.err, 0) << what;
  ASSERT_EQ(b.err, 0) << what;
  auto close = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y)) + 1e-15; };
  EXPECT_TRUE(close(a.id, b.id)) << what << ": id " << a.id << " vs " << b.id;
  EXPECT_TRUE(close(a.gm, b.gm)) << what << ": gm " << a.gm << " vs " << b.gm;
  EXPECT_TRUE(close(a.gds, b.gds)) << what << ": gds " << a.gds << " vs " << b.gds;
}

// Only vto and kp are given, so this holds only if level 2's other parameters default to values
// where its equations reduce to level 1's.
TEST(Levels, Level2ReducesToLevel1WithoutItsExtraEffects) {
  const std::map<std::string, double> m = {{"vto", 1.0}, {"kp", 2e-5}};
  for (const Bias& b : kBiases)
    expectSame(moskit::fixedBias(2, m, 10e-6, 1e-6, b.vgs, b.vds, b.vbs),
               moskit::fixedBias(1, m, 10e-6, 1e-6, b.vgs, b.vds, b.vbs),
               "level 2 at vgs " + std::to_string(b.vgs) + " vds " + std::to_string(b.vds));
}

// Same reduction for level 3, from the same two parameters and the same biases.
TEST(Levels, Level3ReducesToLevel1WithoutItsExtraEffects) {
  const std::map<std::string, double> m = {{"vto", 1.0}, {"kp", 2e-5}};
  for (const Bias& b : kBiases)
    expectSame(moskit::fixedBias(3, m, 10e-6, 1e-6, b.vgs, b.vds, b.vbs),
               moskit::fixedBias(1, m, 10e-6, 1e-6, b.vgs, b.vds, b.vbs),
               "level 3 at vgs " + std::to_string(b.vgs) + " vds " + std::to_string(b.vds));
}

TEST(Levels, Level6WithSquareLawExponentsIsLevel1) {
  // kv = nv = 1 and nc = 2 make vdsat = Vgt and Idsat = kc W/L Vgt^2: level 1 with kp = 2 kc.
  const std::map<std::string, double> l6 = {{"vto", 1.0}, {"kc", 1e-5}, {"kv", 1.0}, {"nv", 1.0}, {"nc", 2.0},
                                            {"lambda", 0.02}};
  // kp is twice the level-6 kc. lambda is equal on both sides so channel-length modulation enters
  // identically.
  const std::map<std::string, double> l1 = {{"vto", 1.0}, {"kp", 2e-5}, {"lambda", 0.02}};
  for (const Bias& b : kBiases)
    expectSame(moskit::fixedBias(6, l6, 10e-6, 1e-6, b.vgs, b.vds, b.vbs),
               moskit::fixedBias(1, l1, 10e-6, 1e-6, b.vgs, b.vds, b.vbs),
               "level 6 at vgs " + std::to_string(b.vgs) + " vds " + std::to_string(b.vds));
}

TEST(Levels, Level9EqualsLevel3AboveOneMicron) {
  // One parameter set feeds both levels, including ld, nfs and vmax, so the equality covers the
  // short-channel and weak-inversion terms too.
  const std::map<std::string, double> m = {{"vto", 0.8}, {"tox", 2e-8},  {"nsub", 1e16}, {"xj", 2e-7},
                                           {"vmax", 1e5}, {"theta", 0.1}, {"eta", 0.5},   {"kappa", 0.3},
                                           {"nfs", 1e11}, {"delta", 0.5}, {"ld", 1e-7},   {"u0", 500}};
  // vgs 0.7 sits just below vto 0.8, where nfs gives weak-inversion current. The set also holds a
  // reversed vds of -2 and a small vds of 0.05.
  const Bias biases[] = {{2, 5, 0}, {2, 0.5, -1}, {0.7, 1, 0}, {3, -2, -0.5}, {1.2, 0.05, 0}};
  for (double l : {1.5e-6, 2e-6}) {
    for (const Bias& b : biases) {
      moskit::Op l3 = moskit::fixedBias(3, m, 5e-6, l, b.vgs, b.vds, b.vbs);
      moskit::Op l9 = moskit::fixedBias(9, m, 5e-6, l, b.vgs, b.vds, b.vbs);
      std::string what = "L " + std::to_string(l) + " vgs " + std::to_string(b.vgs) + " vds " + std::to_string(b.vds);
      expectSame(l3, l9, what);
      // Equality alone would pass if both sides were NaN or zero, hence the finiteness and nonzero
      // checks on the level-3 result.
      EXPECT_TRUE(std::isfinite(l3.id) && std::isfinite(l3.gm) && std::isfinite(l3.gds)) << what;
      EXPECT_NE(l3.id, 0.0) << what;
    }
  }
}

// Each feature is switched on alone over the base model at vgs 2, vds 5, vbs 0 and W/L 10, and
// compared with the base current.
TEST(Levels, Level3FeaturesChangeTheCurrentInTheExpectedDirection) {
  const std::map<std::string, double> base = {{"vto", 1.0}, {"kp", 2e-5}};
  double id0 = moskit::fixedBias(3, base, 10e-6, 1e-6, 2, 5, 0).id;
  // Copies base so each call differs from id0 in exactly one keyword.
  auto with = [&](const char* k, double v) {
    auto m = base;
    m[k] = v;
    return moskit::fixedBias(3, m, 10e-6, 1e-6, 2, 5, 0).id;
  };
  EXPECT_LT(with("theta", 0.2), id0) << "mobility reduction lowers the current";
  EXPECT_LT(with("vmax", 5e4), id0) << "velocity saturation lowers the current";
  EXPECT_GT(with("eta", 1.0), id0) << "drain feedback lowers the threshold";
}

// With vto 1, both gate voltages 0.9 and 0.8 are below threshold; nfs and tox are set for the
// weak-inversion path.
TEST(Levels, Level2SubthresholdConductsBelowThreshold) {
  const std::map<std::string, double> m = {{"vto", 1.0}, {"kp", 2e-5}, {"nfs", 1e11}, {"tox", 2e-8}};
  moskit::Op below = moskit::fixedBias(2, m, 10e-6, 1e-6, 0.9, 2, 0);
  moskit::Op lower = moskit::fixedBias(2, m, 10e-6, 1e-6, 0.8, 2, 0);
  ASSERT_EQ(below.err, 0);
  EXPECT_GT(below.id, 0.0);
  // The current at 0.9 V must exceed twice the current at 0.8 V.
  EXPECT_GT(below.id, lower.id * 2) << "weak inversion is exponential in the gate voltage";
  EXPECT_GT(below.gm, 0.0);
}

// One setup case: the level, model keywords, drawn length and width, the expected setup return
// code, and a substring expected in the printed output, or nullptr when none is checked.
struct TempCase {
  int level;
  std::map<std::string, double> model;
  double l, w;
  int code;
  const char* message;
};

TEST(LevelsTemperature, FatalParameterErrors) {
  // The code-0 rows are controls: a 0.5 µm level-3 device is accepted where level 9 rejects the
  // same length, and level 1 accepts nsub 1e9 when tox is absent.
  const TempCase cases[] = {
      {1, {{"phi", -0.1}}, 1e-6, 1e-6, 7, "Phi is not positive."},
      {1, {{"tox", 1e-8}, {"nsub", 1e9}}, 1e-6, 1e-6, 7, "Nsub < Ni"},
      {2, {{"nsub", 1e9}}, 1e-6, 1e-6, 7, "Nsub < Ni"},
      {3, {{"nsub", 1e9}}, 1e-6, 1e-6, 7, "Nsub < Ni "},
      {3, {{"ld", 6e-7}}, 1e-6, 1e-6, 11, "effective channel length less than zero"},
      {3, {{"wd", 6e-7}}, 1e-6, 1e-6, 11, "effective channel width less than zero"},
      {9, {}, 5e-7, 1e-6, 11, "effective channel length less than zero"},
      {3, {}, 5e-7, 1e-6, 0, nullptr},
      {9, {}, 1e-6, 1e-6, 0, nullptr},
      {1, {{"tox", 1e-8}, {"nsub", 1e9}, {"vto", 1}}, 1e-6, 1e-6, 7, "Nsub < Ni"},
      {1, {{"nsub", 1e9}}, 1e-6, 1e-6, 0, nullptr},  // without tox the doping is not used
  };
  // Each case installs the kit and builds a fresh circuit holding one model and one instance, so
  // no case sees another's model values.
  for (const TempCase& k : cases) {
    moskit::install();
    devkit::Circuit c;
    GENmodel* m = c.model(moskit::kindOf(k.level), "mod");
    for (const auto& [kw, v] : k.model) c.setModel(m, kw, v);
    GENinstance* i = c.add(moskit::kindOf(k.level), "m1", {"d", "g", "0", "0"}, m);
    c.set(i, "l", k.l);
    c.set(i, "w", k.w);
    // Both streams are captured around setup because the message may go to either; the check
    // searches their concatenation.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int err = c.setup();
    std::string text = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, k.code) << "level " << k.level << " " << text;
    if (k.message) {
      EXPECT_NE(text.find(k.message), std::string::npos) << "expected '" << k.message << "' in: " << text;
    }
  }
}

// Setup computes derived model values. The test reads them back by keyword, as a user query would.
TEST(LevelsTemperature, DerivedProcessParameters) {
  moskit::install();
  devkit::Circuit c;
  GENmodel* m1 = c.model("Mos1", "a");
  c.setModel(m1, "tox", 1e-8);
  GENmodel* m2 = c.model("Mos2", "b");
  GENmodel* m3 = c.model("Mos3", "c");
  c.setModel(m3, "delta", 0.5);
  c.setModel(m3, "nsub", 1e16);
  c.add("Mos1", "ma", {"d", "g", "0", "0"}, m1);
  c.add("Mos2", "mb", {"d", "g", "0", "0"}, m2);
  c.add("Mos3", "mc", {"d", "g", "0", "0"}, m3);
  ASSERT_EQ(c.setup(), 0);
  // Finds the keyword's id in the device's public model table and asks through CKTmodAsk. An
  // unknown keyword records a failure and yields 0.
  auto ask = [&](GENmodel* m, const char* kw) {
    const IFdevice& pub = DEVices[m->GENmodType]->DEVpublic;
    for (int i = 0; i < *pub.numModelParms; i++)
      if (std::string(kw) == pub.modelParms[i].keyword) {
        IFvalue v{};
        EXPECT_EQ(CKTmodAsk(c.ckt(), m, pub.modelParms[i].id, &v, nullptr), 0) << kw;
        return v.rValue;
      }
    ADD_FAILURE() << "no keyword " << kw;
    return 0.0;
  };
  // Level 1 sets tox but no kp, so kp must come out as u0 600 times a constant over tox 1e-8,
  // scaled by 1e-4.
  EXPECT_NEAR(ask(m1, "kp"), 600 * 3.45314379969e-11 / 1e-8 * 1e-4, 1e-12);
  // Level 2 with nothing set reports tox 1e-7 and u0 600, and its kp is derived from them.
  EXPECT_DOUBLE_EQ(ask(m2, "tox"), 1e-7);
  EXPECT_DOUBLE_EQ(ask(m2, "u0"), 600);
  EXPECT_NEAR(ask(m2, "kp"), 1e-4 * 600 * 3.45314379969e-4, 1e-15);
  // input_delta keeps the delta as given, while delta holds the value computed from it.
  EXPECT_DOUBLE_EQ(ask(m3, "input_delta"), 0.5);
  EXPECT_NEAR(ask(m3, "delta"), 0.5 * 0.5 * 3.141592653589793 * 1.0359431399069999e-10 / 3.45314379969e-4, 1e-12);
  // nsub is given per cm^3 and is scaled by 1e6 here; xd must equal the square root of alpha.
  double alpha = 2.0718862798139998e-10 / (1e16 * 1.6021766208e-19 * 1e6);
  EXPECT_NEAR(ask(m3, "alpha"), alpha, alpha * 1e-12);
  EXPECT_NEAR(ask(m3, "xd"), std::sqrt(alpha), std::sqrt(alpha) * 1e-12);
}

}  // namespace

namespace {

// Every level mirrors: a p-channel device with negated threshold and terminal voltages
// carries the n-channel current in channel polarity, in both orientations.
TEST(Levels, PmosMirrorsNmosOnEveryLevel) {
  // Level 6 gets no nfs or vmax; only levels 2, 3 and 9 take them.
  for (int level : {1, 2, 3, 6, 9}) {
    std::map<std::string, double> n = {{"vto", 0.8}, {"gamma", 0.4}, {"tox", 2e-8}};
    std::map<std::string, double> p = {{"vto", -0.8}, {"gamma", 0.4}, {"tox", 2e-8}};
    if (level == 2 || level == 3 || level == 9) {
      n["nfs"] = p["nfs"] = 1e11;
      n["vmax"] = p["vmax"] = 1e5;
    }
    for (const Bias& b : {Bias{2, 3, -0.5}, Bias{1.5, -0.4, -0.2}}) {
      // The last argument selects p-channel. The p device gets negated vgs, vds, vbs and vto, yet
      // must report the same id and gm, with von and vd negated. The second bias has a negative
      // vds, which tests the reversed orientation.
      moskit::Op on = moskit::fixedBias(level, n, 4e-6, 2e-6, b.vgs, b.vds, b.vbs, false);
      moskit::Op op = moskit::fixedBias(level, p, 4e-6, 2e-6, -b.vgs, -b.vds, -b.vbs, true);
      ASSERT_EQ(on.err, 0);
      ASSERT_EQ(op.err, 0);
      std::string what = "level " + std::to_string(level) + " vds " + std::to_string(b.vds);
      EXPECT_NEAR(op.id, on.id, 1e-12 + 1e-9 * std::fabs(on.id)) << what;
      EXPECT_NEAR(op.gm, on.gm, 1e-12 + 1e-9 * std::fabs(on.gm)) << what;
      EXPECT_NEAR(op.von, -on.von, 1e-9) << what;
      EXPECT_NEAR(op.vd, -on.vd, 1e-12) << what;
      EXPECT_NE(on.id, 0.0) << what;
    }
  }
}

}  // namespace
