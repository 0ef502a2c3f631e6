// Safe-operating-area warnings (one counter per kind up to the circuit's limit, reset by
// a call without circuit), capacitor initial conditions with UIC, switch initial state.

#include <gtest/gtest.h>

#include <cmath>

#include "devkit.h"

namespace {

// Overlapping occurrences are counted too, since each search resumes one character after the last
// match.
int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
  return n;
}

TEST(Soa, ResistorWarningsStopAtTheLimitUntilReset) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 5.0);
  // Three 1 kOhm resistors each see the full 5 V, above bv_max = 1, so every check finds three
  // violations.
  for (int k = 0; k < 3; k++) {
    GENinstance* r = c.add("Resistor", "r" + std::to_string(k), {"a", "0"});
    c.set(r, "r", 1000.0);
    c.set(r, "bv_max", 1.0);
  }
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  // The limit is set after the solve, so only the explicit checks below count against it.
  c.ckt()->CKTsoaWarnLimit = 2;
  SPICEdev* res = DEVices[c.kindOf("Resistor")];
  GENmodel* models = c.ckt()->CKTmodelHeads[c.kindOf("Resistor")];
  // A call without a circuit resets the warning counter; doing it first makes the count start from
  // zero.
  res->DEVsoaCheck(nullptr, nullptr);
  testing::internal::CaptureStdout();
  // The two checks see six violations between them, but the counter is kept per device kind, so
  // only two lines print before the limit stops them.
  res->DEVsoaCheck(c.ckt(), models);
  res->DEVsoaCheck(c.ckt(), models);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(countOf(out, "|Vr|=5 has exceeded Bv_max=1\n"), 2) << out;
  // After this reset the next check prints again, two of its three violations.
  res->DEVsoaCheck(nullptr, nullptr);
  testing::internal::CaptureStdout();
  res->DEVsoaCheck(c.ckt(), models);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(countOf(out, "has exceeded"), 2) << "counter reset: " << out;
}

TEST(Soa, DiodeForwardVoltageAndCurrent) {
  devkit::Circuit c;
  // 10 mA forced into the diode is ten times id_max, and the forward-voltage message is expected
  // as well; a limit of 5 leaves room for both messages.
  GENinstance* i = c.add("Isource", "i1", {"0", "a"});
  c.set(i, "dc", 10e-3);
  GENmodel* m = c.model("Diode", "dmod");
  c.setModel(m, "fv_max", 0.5);
  c.setModel(m, "id_max", 1e-3);
  c.add("Diode", "d1", {"a", "0"}, m);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  c.ckt()->CKTsoaWarnLimit = 5;
  SPICEdev* dio = DEVices[c.kindOf("Diode")];
  dio->DEVsoaCheck(nullptr, nullptr);
  testing::internal::CaptureStdout();
  dio->DEVsoaCheck(c.ckt(), c.ckt()->CKTmodelHeads[c.kindOf("Diode")]);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("has exceeded Fv_max=0.5 V"), std::string::npos) << out;
  EXPECT_NE(out.find("A at Vd="), std::string::npos) << out;
  EXPECT_NE(out.find("has exceeded Id_max=0.001 A"), std::string::npos) << out;
}

// The final true argument to tran starts from the initial conditions, so node a begins at the
// capacitor's 2 V and decays with RC = 1 kOhm * 1 uF = 1 ms.
TEST(Initial, CapacitorStartsFromItsIcWithUic) {
  devkit::Circuit c;
  GENinstance* cap = c.add("Capacitor", "c1", {"a", "0"});
  c.set(cap, "c", 1e-6);
  c.set(cap, "ic", 2.0);
  c.set(c.add("Resistor", "r1", {"a", "0"}), "r", 1000.0);
  ASSERT_EQ(c.setup(), 0);
  double worst = 0;
  ASSERT_EQ(c.tran(2e-3, 1e-5,
                   [&](double t) {
                     if (t <= 0) return;
                     worst = std::max(worst, std::fabs(c.v("a") - 2.0 * std::exp(-t / 1e-3)));
                   },
                   true),
            0);
  EXPECT_LT(worst, 2e-3) << "discharge from 2 V along the exponential";
}

TEST(Initial, SwitchGivenOnInsideTheBandStartsClosed) {
  devkit::Circuit c;
  GENinstance* vc = c.add("Vsource", "vc", {"c", "0"});
  c.set(vc, "dc", 1.0);  // inside the band 0.5 .. 1.5
  GENinstance* vs = c.add("Vsource", "vs", {"s", "0"});
  c.set(vs, "dc", 1.0);
  c.set(c.add("Resistor", "rs", {"s", "o"}), "r", 1.0);
  GENmodel* m = c.model("Switch", "smod");
  c.setModel(m, "vt", 1.0);
  c.setModel(m, "vh", 0.5);
  c.setModel(m, "roff", 1e6);
  GENinstance* on = c.add("Switch", "s1", {"o", "0", "c", "0"}, m);
  // The 1 V control voltage lies inside the hysteresis band, where the given on flag decides the
  // initial state.
  c.setInt(on, "on", 1);
  ASSERT_EQ(c.setup(), 0);
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("o"), 0.5, 1e-6) << "closed: 1 ohm against 1 ohm";
}

}  // namespace
