// Linear controlled sources: gains of E, F, G and H on small circuits, multiplier rules,
// shorted sources and unknown controls.

#include <gtest/gtest.h>

#include "devkit.h"

namespace {

// Runs each parameterized test once with the circuit constructor flag false and once with it true.
class Controlled : public ::testing::TestWithParam<bool> {};

// vin drives 2 V into 1 kohm, so its branch current reads −2 mA; every output below follows from
// v(in) = 2 V or that current.
TEST_P(Controlled, GainsOfAllFourKinds) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "vin", {"in", "0"});
  c.set(v, "dc", 2.0);
  GENinstance* rin = c.add("Resistor", "rin", {"in", "0"});
  c.set(rin, "r", 1000.0);  // 2 mA through vin
  // E: 3 x v(in) = 6 V
  GENinstance* e = c.add("VCVS", "e1", {"eo", "0", "in", "0"});
  c.set(e, "gain", 3.0);
  GENinstance* re = c.add("Resistor", "re", {"eo", "0"});
  c.set(re, "r", 1000.0);
  // G: 1 mS x v(in) into a 1k load: current flows out of V+ through the source into V-,
  // so a load from go to ground sees -2 V.
  GENinstance* g = c.add("VCCS", "g1", {"go", "0", "in", "0"});
  c.set(g, "gain", 1e-3);
  GENinstance* rg = c.add("Resistor", "rg", {"go", "0"});
  c.set(rg, "r", 1000.0);
  // F: 5 x i(vin) into a 100 ohm load.
  GENinstance* f = c.add("CCCS", "f1", {"fo", "0"});
  c.set(f, "gain", 5.0);
  c.setName(f, "control", "vin");
  GENinstance* rf = c.add("Resistor", "rf", {"fo", "0"});
  c.set(rf, "r", 100.0);
  // H: 1k x i(vin).
  GENinstance* h = c.add("CCVS", "h1", {"ho", "0"});
  c.set(h, "gain", 1000.0);
  c.setName(h, "control", "vin");
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  double ivin = c.ask(v, "i");
  EXPECT_NEAR(ivin, -2e-3, 1e-12);
  EXPECT_NEAR(c.v("eo"), 6.0, 1e-9);
  EXPECT_NEAR(c.v("go"), -2.0, 1e-9);
  // With ivin = −2 mA, fo is expected at −5 × (−2 mA) × 100 = 1 V and ho at 1000 × (−2 mA) = −2 V.
  EXPECT_NEAR(c.v("fo"), -5 * ivin * 100.0, 1e-9);
  EXPECT_NEAR(c.v("ho"), 1000 * ivin, 1e-9);
  EXPECT_NEAR(c.ask(f, "i"), 5 * ivin, 1e-12) << "CCCS current is the controlling current times the gain";
  EXPECT_NEAR(c.ask(e, "v"), 6.0, 1e-9);
  // The VCVS reports as its current the solution entry of its own branch equation, found by the
  // name e1; the tolerance 0 demands the very same number.
  EXPECT_NEAR(c.ask(e, "i"), c.ckt()->CKTrhsOld[CKTfindBranch(c.ckt(), c.uid("e1"))], 0);
  // The controlling positive node is reported as the node number of in.
  EXPECT_EQ(c.ask(g, "cont_p_node"), c.node("in"));
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Controlled, ::testing::Values(false, true));

// Multiplier order matters: m set before gain scales the gain to 2 × 1 mS = 2 mS, while m set
// afterwards leaves the asked gain at 1 mS; both are asked before set-up.
TEST(Controlled, MultiplierBeforeGainScalesIt) {
  devkit::Circuit c;
  GENinstance* before = c.add("VCCS", "g1", {"a", "0", "b", "0"});
  c.set(before, "m", 2.0);
  c.set(before, "gain", 1e-3);
  GENinstance* after = c.add("VCCS", "g2", {"a", "0", "b", "0"});
  c.set(after, "gain", 1e-3);
  c.set(after, "m", 2.0);
  EXPECT_DOUBLE_EQ(c.ask(before, "gain"), 2e-3);
  EXPECT_DOUBLE_EQ(c.ask(after, "gain"), 1e-3);
}

TEST(Controlled, ShortedVcvsAndUnknownControlFailSetup) {
  {
    devkit::Circuit c;
    // Both output nodes are a, which set-up rejects with code 10 and a message naming the
    // instance.
    GENinstance* e = c.add("VCVS", "e1", {"a", "a", "b", "0"});
    c.set(e, "gain", 1.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.setup(), 10);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("instance e1 is a shorted VCVS"), std::string::npos) << err;
  }
  {
    devkit::Circuit c;
    GENinstance* l = c.add("Inductor", "l1", {"a", "0"});
    c.set(l, "inductance", 1e-6);
    GENinstance* f = c.add("CCCS", "f1", {"b", "0"});
    c.set(f, "gain", 1.0);
    c.setName(f, "control", "l1");  // inductors offer no branch lookup
    testing::internal::CaptureStderr();
    // An unresolved control name makes set-up return 7 and name both the instance and the control.
    EXPECT_EQ(c.setup(), 7);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("f1: unknown controlling source l1"), std::string::npos) << err;
  }
}

// e1 puts 2 × 1 V = 2 V across rb, delivering 2 mA; f1 names e1 as its control, so that branch
// must be found although the VCVS comes later in the device table than the CCCS.
TEST(Controlled, CccsFindsAVcvsBranchThatComesLaterInTheTable) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 1.0);
  GENinstance* e = c.add("VCVS", "e1", {"b", "0", "a", "0"});
  c.set(e, "gain", 2.0);
  GENinstance* rb = c.add("Resistor", "rb", {"b", "0"});
  c.set(rb, "r", 1000.0);
  GENinstance* f = c.add("CCCS", "f1", {"0", "c"});
  c.set(f, "gain", 1.0);
  c.setName(f, "control", "e1");
  GENinstance* rc = c.add("Resistor", "rc", {"c", "0"});
  c.set(rc, "r", 1000.0);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  // e1 delivers 2 mA (branch current -2 mA); f1 pushes that current from 0 to c... into c.
  EXPECT_NEAR(c.v("c"), -2.0, 1e-9);
}

}  // namespace

namespace {

TEST(Controlled, ListingNamesNodesAndCoefficient) {
  devkit::Circuit c;
  GENinstance* e = c.add("VCVS", "e1", {"o", "0", "i", "0"});
  c.set(e, "gain", 2.5);
  c.set(c.add("Vsource", "v1", {"i", "0"}), "dc", 1.0);
  c.set(c.add("Resistor", "r1", {"o", "0"}), "r", 1.0);
  ASSERT_EQ(c.setup(), 0);
  testing::internal::CaptureStdout();
  // Calls the VCVS kind's print routine directly on that kind's model list after set-up, which has
  // given e1 its branch equation named e1#branch.
  DEVices[c.kindOf("VCVS")]->DEVsenPrint(c.ckt()->CKTmodelHeads[c.kindOf("VCVS")], c.ckt());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("VOLTAGE CONTROLLED VOLTAGE SOURCES-----------------\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    Instance name:e1\n      Positive, negative nodes: o, "), std::string::npos) << out;
  EXPECT_NE(out.find("      Branch equation number: e1#branch\n      Coefficient: 2.500000\n"), std::string::npos)
      << out;
}

}  // namespace
