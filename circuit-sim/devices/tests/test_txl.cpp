// Single lossy line: a matched lossless line delays the step, DC is the series resistance,
// a lossy line settles at the DC divider, long runs past 2.1 ms keep working, node records
// belong to their circuit, and errors fail the set-up or the load with a message instead
// of ending the program.

#include <gtest/gtest.h>

#include <cmath>

#include "devkit.h"
#include "txldefs.h"

namespace {

// 50 ohm, 2e8 m/s: 0.2 m is a 1 ns line.
GENmodel* lineModel(devkit::Circuit& c, double r, double length = 0.2) {
  // sqrt(250e-9 / 100e-12) = 50 ohm, and 1 / sqrt(250e-9 * 100e-12) = 2e8 m/s, so 0.2 m takes 1
  // ns. The total resistance is r times the length, e.g. 10 ohm/m * 0.2 m = 2 ohm.
  GENmodel* m = c.model("TransLine", "tmod");
  c.setModel(m, "r", r);
  c.setModel(m, "l", 250e-9);
  c.setModel(m, "c", 100e-12);
  c.setModel(m, "g", 0.0);
  c.setModel(m, "length", length);
  return m;
}

// This builds the same 1 V step through a 50 ohm source resistor into the line from a to b, with
// the caller's load from b to ground.
void drivenLine(devkit::Circuit& c, double r, double load) {
  GENinstance* v = c.add("Vsource", "v1", {"s", "0"});
  c.setVec(v, "pulse", {0, 1, 0, 1e-12, 1e-12, 1, 2});
  c.set(c.add("Resistor", "rs", {"s", "a"}), "r", 50.0);
  c.add("TransLine", "t1", {"a", "b"}, lineModel(c, r));
  c.set(c.add("Resistor", "rl", {"b", "0"}), "r", load);
}

class Txl : public ::testing::TestWithParam<bool> {};

TEST_P(Txl, MatchedLosslessLineDelaysHalfTheStep) {
  devkit::Circuit c(GetParam());
  drivenLine(c, 0.0, 50.0);
  ASSERT_EQ(c.setup(), 0);
  double before = NAN, after = NAN, input = NAN;
  ASSERT_EQ(c.tran(4e-9, 0.02e-9,
                   [&](double t) {
                     // This window ends before the 1 ns delay, so the input sees only the line's
                     // 50 ohm: 0.5 V at a and nothing yet at b.
                     if (t > 0.3e-9 && t < 0.9e-9) before = c.v("b"), input = c.v("a");
                     // The last sample after 1.5 ns is kept, well past the delay, so it shows the
                     // settled half step at the matched load.
                     if (t > 1.5e-9) after = c.v("b");
                   }),
            0);
  EXPECT_NEAR(input, 0.5, 1e-3) << "the line input looks like 50 ohm";
  EXPECT_NEAR(before, 0.0, 1e-3) << "nothing arrives before the delay";
  EXPECT_NEAR(after, 0.5, 2e-3) << "half the step after the delay";
}

TEST_P(Txl, DcIsTheSeriesResistance) {
  devkit::Circuit c(GetParam());
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 1.0);
  c.add("TransLine", "t1", {"a", "b"}, lineModel(c, 10.0));  // 2 ohm in all
  c.set(c.add("Resistor", "rl", {"b", "0"}), "r", 98.0);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  // 1 V across the line's 2 ohm in series with 98 ohm gives 98 / 100 = 0.98 V at b.
  EXPECT_NEAR(c.v("b"), 0.98, 1e-6);
}

TEST_P(Txl, LossyLineSettlesAtTheDcDivider) {
  devkit::Circuit c(GetParam());
  drivenLine(c, 10.0, 50.0);
  ASSERT_EQ(c.setup(), 0);
  double last = NAN;
  ASSERT_EQ(c.tran(40e-9, 0.05e-9, [&](double) { last = c.v("b"); }), 0);
  // After 40 ns only the DC path is left: 1 V * 50 / (50 + 2 + 50) is about 0.490 V. The 0.01
  // tolerance allows for what is left of the transient.
  EXPECT_NEAR(last, 50.0 / 102.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, Txl, ::testing::Values(false, true));

TEST(Txl, RunsPastTwoPointOneMilliseconds) {
  // Picosecond stamps beyond 2^31 ps must not wrap.
  devkit::Circuit c;
  drivenLine(c, 0.0, 50.0);
  ASSERT_EQ(c.setup(), 0);
  double worst = 0;
  int late = 0;
  // 2^31 ps is about 2.147 ms, so a 3 ms run with 20 us steps crosses it. From 2.2 ms to 3 ms
  // there are about 40 steps, which is why more than 10 late samples are demanded.
  ASSERT_EQ(c.tran(3e-3, 20e-6,
                   [&](double t) {
                     // The first microsecond is skipped while the step crosses the 1 ns line and
                     // settles.
                     if (t < 1e-6) return;
                     worst = std::max(worst, std::fabs(c.v("b") - 0.5));
                     if (t > 2.2e-3) late++;
                   }),
            0);
  EXPECT_GT(late, 10);
  EXPECT_LT(worst, 1e-4) << "far end stays at the settled value";
  GENinstance* t1 = CKTfndDev(c.ckt(), c.uid("t1"));
  TXLinstance* h = reinterpret_cast<TXLinstance*>(t1);
  // The newest accepted point's stamp, above INT32_MAX, shows the time kept counting past 31 bits.
  EXPECT_GT(h->accepted->tail->time, int64_t{2147483647}) << "stamp of the newest point";
}

TEST(Txl, NodeRecordsBelongToTheirCircuit) {
  devkit::Circuit a, b;
  // In each circuit, t1 and t2 share node n1. The source differs, 1 V in a and 2 V in b, so a
  // record mixed up between circuits would show the wrong voltage.
  for (devkit::Circuit* c : {&a, &b}) {
    GENinstance* v = c->add("Vsource", "v1", {"n1", "0"});
    c->set(v, "dc", c == &a ? 1.0 : 2.0);
    GENmodel* m = lineModel(*c, 0.0);
    c->add("TransLine", "t1", {"n1", "n2"}, m);
    c->add("TransLine", "t2", {"n1", "n3"}, m);
    c->set(c->add("Resistor", "r2", {"n2", "0"}), "r", 50.0);
    c->set(c->add("Resistor", "r3", {"n3", "0"}), "r", 50.0);
    ASSERT_EQ(c->setup(), 0);
  }
  auto line = [](devkit::Circuit& c, const char* n) {
    return reinterpret_cast<TXLinstance*>(CKTfndDev(c.ckt(), c.uid(n)))->accepted;
  };
  EXPECT_EQ(line(a, "t1")->viNode, line(a, "t2")->viNode) << "one record per node name in a circuit";
  EXPECT_NE(line(a, "t1")->viNode, line(b, "t1")->viNode) << "other circuits have their own";
  ASSERT_EQ(a.tran(2e-9, 0.1e-9, [](double) {}), 0);
  ASSERT_EQ(b.tran(2e-9, 0.1e-9, [](double) {}), 0);
  // b's run would overwrite a shared record, so each record holding its own circuit's source
  // voltage shows they are separate.
  EXPECT_NEAR(line(a, "t1")->viNode->V, 1.0, 1e-9);
  EXPECT_NEAR(line(b, "t1")->viNode->V, 2.0, 1e-9);
}

TEST(Txl, ErrorsFailTheSetupWithAMessage) {
  {
    devkit::Circuit c;
    GENmodel* m = c.model("TransLine", "tmod");
    c.setModel(m, "r", 1.0);
    c.setModel(m, "g", 0.0);
    c.setModel(m, "l", 1e-7);
    c.setModel(m, "c", 1e-10);
    // With r nonzero the line is lossy. The model card has no length, and the instance's length of
    // 1.0 does not satisfy the model check.
    GENinstance* t = c.add("TransLine", "t1", {"a", "b"}, m);
    c.set(t, "length", 1.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.setup(), 7);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("model tmod: lossy line length must be given"), std::string::npos) << err;
  }
  {
    devkit::Circuit c;
    GENmodel* m = lineModel(c, 0.0);
    GENinstance* t = c.add("TransLine", "t1", {"a", "b"}, m);
    // The instance's length of 0 is the one taken over the model's 0.2, and it fails set-up with
    // an error message.
    c.set(t, "length", 0.0);
    testing::internal::CaptureStderr();
    EXPECT_NE(c.setup(), 0) << "a zero-length line fails the set-up instead of ending the program";
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("(Error) transmission line of zero length"), std::string::npos) << err;
  }
}

TEST(Txl, DisagreeingHistoriesAreAnErrorNotAnExit) {
  // These are zero-initialised lines, each holding one zero-initialised point. TXLcopyLine must
  // report the mismatch through a nonzero return while the test process keeps running.
  TXLline a{}, b{};
  TXLpoint p1{}, p2{};
  a.head = a.tail = &p1;
  b.head = b.tail = &p2;
  EXPECT_NE(TXLcopyLine(&a, &b), 0);
}

}  // namespace
