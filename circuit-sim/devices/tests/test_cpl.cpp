// Coupled multiconductor lines: DC as independent series resistances, a single conductor
// against the single lossy line, two coupled conductors settling at their DC values, and
// set-up errors that fail the run with a message.

#include <gtest/gtest.h>

#include <cmath>

#include "devkit.h"

namespace {

// Kept by the caller and passed by reference, so the name pointers gathered in inp and outp, whose
// arrays are handed to the node-list parameters, outlive those calls.
struct Names {
  std::vector<std::string> in, out;
  std::vector<char*> inp, outp;
};

// Creates the instance with no nodes of its own, then gives it its two ends as name vectors and
// finally its conductor count; numValue tells the setter to read n names, so in and out need at
// least n entries each.
GENinstance* addCpl(devkit::Circuit& c, GENmodel* m, Names& names, int n) {
  GENinstance* x = c.add("CplLines", "p1", {}, m);
  for (auto& s : names.in) names.inp.push_back(c.uid(s));
  for (auto& s : names.out) names.outp.push_back(c.uid(s));
  IFvalue v;
  v.v.numValue = n;
  v.v.vec.sVec = names.inp.data();
  EXPECT_EQ(CKTsetInstanceParmByKeyword("pos_nodes", &v, c.ckt(), m->GENmodType, x), 0);
  v.v.vec.sVec = names.outp.data();
  EXPECT_EQ(CKTsetInstanceParmByKeyword("neg_nodes", &v, c.ckt(), m->GENmodType, x), 0);
  c.setInt(x, "dimension", n);
  return x;
}

// Passes the values as a real vector with its length; for two conductors the tests give three
// values, the two diagonal per-length terms with the coupling term between them.
int setModelVec(devkit::Circuit& c, GENmodel* m, const char* kw, std::vector<double> vals) {
  IFvalue v;
  v.v.numValue = static_cast<int>(vals.size());
  v.v.vec.rVec = vals.data();
  return CKTsetModelParmByKeyword(kw, &v, c.ckt(), m->GENmodType, m);
}

// Per-length values times the 0.2 length give each conductor 10 × 0.2 = 2 ohm in series at DC; the
// middle r and g terms are zero, so only l and c couple the lines.
GENmodel* twoLineModel(devkit::Circuit& c) {
  GENmodel* m = c.model("CplLines", "cmod");
  setModelVec(c, m, "r", {10.0, 0.0, 10.0});
  setModelVec(c, m, "l", {250e-9, 50e-9, 250e-9});
  setModelVec(c, m, "c", {100e-12, -10e-12, 100e-12});
  setModelVec(c, m, "g", {0.0, 0.0, 0.0});
  c.setModel(m, "length", 0.2);
  return m;
}

TEST(Cpl, DcIsIndependentSeriesResistances) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a1", "0"});
  c.set(v, "dc", 1.0);
  c.set(c.add("Resistor", "ra", {"a1", "a2"}), "r", 1e9);  // a2 floats near 0 without it
  c.set(c.add("Resistor", "r1", {"b1", "0"}), "r", 98.0);
  c.set(c.add("Resistor", "r2", {"b2", "0"}), "r", 98.0);
  c.set(c.add("Resistor", "r3", {"a2", "0"}), "r", 1.0);
  Names names{{"a1", "a2"}, {"b1", "b2"}, {}, {}};
  addCpl(c, twoLineModel(c), names, 2);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("b1"), 0.98, 1e-6) << "2 ohm of line 1 against 98 ohm";
  EXPECT_NEAR(c.v("b2"), 0.0, 1e-6) << "no coupling in DC";
}

// Runs the same line twice, once as the single lossy line and once as a one-conductor coupled
// line, and compares the far-end voltage b; sqrt(250n / 100p) = 50 ohm matches the 50 ohm source
// and load.
TEST(Cpl, SingleConductorAgreesWithTheSingleLossyLine) {
  // NAN until a time point records a value, so a run that never reaches 3 ns fails the
  // comparisons.
  double far[2] = {NAN, NAN};
  double mid[2] = {NAN, NAN};
  for (int kind = 0; kind < 2; kind++) {
    devkit::Circuit c;
    GENinstance* v = c.add("Vsource", "v1", {"s", "0"});
    // A step from 0 to 1 V with 0.1 ns edges whose 1 s width outlasts the 20 ns run.
    c.setVec(v, "pulse", {0, 1, 0, 0.1e-9, 0.1e-9, 1, 2});
    c.set(c.add("Resistor", "rs", {"s", "a"}), "r", 50.0);
    c.set(c.add("Resistor", "rl", {"b", "0"}), "r", 50.0);
    Names names{{"a"}, {"b"}, {}, {}};
    if (kind == 0) {
      GENmodel* m = c.model("TransLine", "tmod");
      c.setModel(m, "r", 10.0);
      c.setModel(m, "l", 250e-9);
      c.setModel(m, "c", 100e-12);
      c.setModel(m, "g", 0.0);
      c.setModel(m, "length", 0.2);
      c.add("TransLine", "t1", {"a", "b"}, m);
    } else {
      GENmodel* m = c.model("CplLines", "cmod");
      setModelVec(c, m, "r", {10.0});
      setModelVec(c, m, "l", {250e-9});
      setModelVec(c, m, "c", {100e-12});
      setModelVec(c, m, "g", {0.0});
      c.setModel(m, "length", 0.2);
      addCpl(c, m, names, 1);
    }
    ASSERT_EQ(c.setup(), 0) << "kind " << kind;
    ASSERT_EQ(c.tran(20e-9, 0.05e-9,
                     [&](double t) {
                       // The delay is sqrt(250n × 100p) × 0.2 = 1 ns, so at 3 ns the step has
                       // crossed; a value is kept only if an accepted point lies within 1 ps of 3
                       // ns.
                       if (std::fabs(t - 3e-9) < 1e-12) mid[kind] = c.v("b");
                       far[kind] = c.v("b");
                     }),
              0)
        << "kind " << kind;
  }
  // 1 V over the 50 ohm source, 2 ohm line and 50 ohm load: 50 / 102 ≈ 0.49 V.
  EXPECT_NEAR(far[1], 50.0 / 102.0, 0.01) << "settles at the DC divider";
  EXPECT_GT(mid[0], 0.3) << "the step has arrived";
  EXPECT_NEAR(mid[1], mid[0], 0.02) << "after the delay the two models agree";
}

TEST(Cpl, CoupledPairSettlesAtItsDcValues) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"s", "0"});
  c.setVec(v, "pulse", {0, 1, 0, 0.1e-9, 0.1e-9, 1, 2});
  c.set(c.add("Resistor", "rs", {"s", "a1"}), "r", 50.0);
  c.set(c.add("Resistor", "rq", {"a2", "0"}), "r", 50.0);
  c.set(c.add("Resistor", "r1", {"b1", "0"}), "r", 50.0);
  c.set(c.add("Resistor", "r2", {"b2", "0"}), "r", 50.0);
  Names names{{"a1", "a2"}, {"b1", "b2"}, {}, {}};
  addCpl(c, twoLineModel(c), names, 2);
  ASSERT_EQ(c.setup(), 0);
  // peak2 tracks the largest magnitude at the undriven line's far end; last1 and last2 end holding
  // the final accepted point.
  double peak2 = 0, last1 = NAN, last2 = NAN;
  ASSERT_EQ(c.tran(30e-9, 0.05e-9,
                   [&](double) {
                     peak2 = std::max(peak2, std::fabs(c.v("b2")));
                     last1 = c.v("b1");
                     last2 = c.v("b2");
                   }),
            0);
  EXPECT_NEAR(last1, 50.0 / 102.0, 0.02);
  EXPECT_NEAR(last2, 0.0, 0.02);
  EXPECT_GT(peak2, 1e-3) << "the quiet line sees crosstalk while the edge travels";
}

TEST(Cpl, ErrorsFailTheSetupWithAMessage) {
  devkit::Circuit c;
  GENmodel* m = c.model("CplLines", "cmod");
  setModelVec(c, m, "r", {1.0, 0.0, 1.0});
  setModelVec(c, m, "l", {250e-9, 0.0, 250e-9});
  // Read as the matrix [[100, 200], [200, 100]] pF its determinant is 100 × 100 − 200 × 200 =
  // −30000, below zero.
  setModelVec(c, m, "c", {100e-12, 200e-12, 100e-12});  // not positive definite
  setModelVec(c, m, "g", {0.0, 0.0, 0.0});
  c.setModel(m, "length", 0.2);
  Names names{{"a1", "a2"}, {"b1", "b2"}, {}, {}};
  // Names the four nodes in the circuit before the instance takes them, as no other device here
  // refers to them.
  for (const char* n : {"a1", "a2", "b1", "b2"}) c.node(n);
  addCpl(c, m, names, 2);
  testing::internal::CaptureStderr();
  EXPECT_NE(c.setup(), 0) << "fails the set-up instead of ending the program";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("(Error) The capacitance matrix of the multiconductor system is not positive definite."),
            std::string::npos)
      << err;
}

}  // namespace
