// Independent sources: waveform values at hand-checked times, breakpoints placed on the
// corners, DC/time-zero notes, source factors, the current source's multiplier and power,
// parameter errors.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "devkit.h"
#include "niter.h"

namespace {

// Runs a transient of a source across a 1 ohm load and returns the source value at each
// accepted time point, plus the times of all accepted points.
struct Trace {
  // Keys are accepted times, so loops over the map walk the run in increasing time order. If the
  // same time is reported twice, only its last value is kept.
  std::map<double, double> values;
};

// A NAN default for dc means "leave dc unset". The Vsource runs from a to 0 and the Isource from 0
// to a, so both drive node a positive. Through the 1 ohm load, V(a) then equals the source value
// in volts or amperes.
Trace run(const std::string& kind, const std::string& fn, std::vector<double> coeffs, double tstop, double h,
          double dc = NAN) {
  devkit::Circuit c;
  GENinstance* s = c.add(kind, "s1", kind == "Vsource" ? std::vector<std::string>{"a", "0"}
                                                       : std::vector<std::string>{"0", "a"});
  EXPECT_EQ(c.setVec(s, fn, coeffs), 0);
  // dc is set only when the caller passed a number, because NAN is the marker for no value.
  if (!std::isnan(dc)) c.set(s, "dc", dc);
  GENinstance* r = c.add("Resistor", "rl", {"a", "0"});
  c.set(r, "r", 1.0);
  // Setup and transient notes are captured and then dropped by the matching Get calls below. Each
  // capture must be ended by its Get, or the stream stays redirected for later tests.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(c.setup(), 0);
  Trace tr;
  // The callback runs once per accepted time point and reads the node voltage at that moment.
  EXPECT_EQ(c.tran(tstop, h, [&](double t) { tr.values[t] = c.v("a"); }), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return tr;
}

// The match tolerance is 1e-12 times max(1, |t|), so for any time under one second it is an
// absolute 1e-12. For example, t=2e-6 must be matched within 1e-12 s.
double at(const Trace& tr, double t) {
  for (auto& [time, v] : tr.values)
    if (std::fabs(time - t) <= 1e-12 * std::max(1.0, std::fabs(t))) return v;
  // The failure is non-fatal and returns NAN, so the caller's EXPECT_NEAR fails as well instead of
  // passing on a stale value.
  ADD_FAILURE() << "no time point at " << t;
  return NAN;
}

// With td=1u and tr=1u the rise ends at 2u. The level holds until 1u+1u+3u=5u, and the 2u fall
// ends at 7u. Each later period adds 10u, so 12u is high, 21u is where the third rise starts
// (still 0), and 22u is high again.
TEST(Waveforms, PulseCornersAreTimePointsWithTheirValues) {
  // v1=0 v2=1 td=1u tr=1u tf=2u pw=3u per=10u
  for (const char* kind : {"Vsource", "Isource"}) {
    SCOPED_TRACE(kind);
    // at() fails unless an accepted point lands within 1e-12 of each corner. Because the step is
    // 0.7 us, hitting the corners depends on breakpoints.
    Trace tr = run(kind, "pulse", {0, 1, 1e-6, 1e-6, 2e-6, 3e-6, 10e-6}, 25e-6, 0.7e-6);
    EXPECT_NEAR(at(tr, 1e-6), 0.0, 1e-9);
    EXPECT_NEAR(at(tr, 2e-6), 1.0, 1e-9);
    EXPECT_NEAR(at(tr, 5e-6), 1.0, 1e-9);
    EXPECT_NEAR(at(tr, 7e-6), 0.0, 1e-9);
    EXPECT_NEAR(at(tr, 12e-6), 1.0, 1e-9);  // second period
    EXPECT_NEAR(at(tr, 21e-6), 0.0, 1e-9);
    EXPECT_NEAR(at(tr, 22e-6), 1.0, 1e-9);
  }
}

TEST(Waveforms, PwlCornersAndInterpolation) {
  for (const char* kind : {"Vsource", "Isource"}) {
    SCOPED_TRACE(kind);
    // The values are (time, value) pairs: (0,0), (1ms,1), (3ms,-1), (4ms,-1). The stop time of 6ms
    // runs past the last pair.
    Trace tr = run(kind, "pwl", {0, 0, 1e-3, 1, 3e-3, -1, 4e-3, -1}, 6e-3, 0.3e-3);
    EXPECT_NEAR(at(tr, 1e-3), 1.0, 1e-9);
    EXPECT_NEAR(at(tr, 3e-3), -1.0, 1e-9);
    EXPECT_NEAR(at(tr, 4e-3), -1.0, 1e-9);
    EXPECT_NEAR(at(tr, 6e-3), -1.0, 1e-9) << "holds the last value";
    // Between 1ms and 3ms the value falls linearly by 2 over 2ms. At t=2ms the expected value is
    // 1-(1e-3/1e-3)=0.
    for (auto& [t, v] : tr.values)
      if (t > 1e-3 && t < 3e-3) {
        EXPECT_NEAR(v, 1.0 - (t - 1e-3) / 1e-3, 1e-9) << "t=" << t;
      }
  }
}

TEST(Waveforms, SineExpAmSffmValues) {
  // The phase of 30 degrees is pi/6. Before the 1e-4 delay, the value is frozen at
  // 0.5+2*sin(pi/6)=1.5. After the delay, the sine decays as exp(-100*tp).
  Trace s = run("Vsource", "sin", {0.5, 2, 1e3, 1e-4, 100, 30}, 2e-3, 1e-5);
  for (auto& [t, v] : s.values) {
    double tp = t - 1e-4;
    double expect = tp <= 0 ? 0.5 + 2 * std::sin(M_PI / 6)
                            : 0.5 + 2 * std::sin(2 * M_PI * 1e3 * tp + M_PI / 6) * std::exp(-100 * tp);
    // ASSERT stops at the first mismatching time point, so a bad waveform reports one failure, not
    // hundreds.
    ASSERT_NEAR(v, expect, 1e-9) << "sin at t=" << t;
  }
  Trace e = run("Vsource", "exp", {0, 1, 1e-4, 2e-4, 5e-4, 1e-4}, 1e-3, 1e-5);
  for (auto& [t, v] : e.values) {
    double expect = t <= 1e-4 ? 0 : 1 - std::exp(-(t - 1e-4) / 2e-4);
    if (t > 5e-4) expect += -1 * (1 - std::exp(-(t - 5e-4) / 1e-4));
    ASSERT_NEAR(v, expect, 1e-9) << "exp at t=" << t;
  }
  // Before the 1e-4 delay the expected value is 0, not the 0.1 offset. After it, a 1 kHz envelope
  // of depth 0.5 multiplies a 10 kHz carrier.
  Trace a = run("Isource", "am", {0.1, 1, 0.5, 1e3, 1e4, 1e-4}, 1e-3, 1e-5);
  for (auto& [t, v] : a.values) {
    double tp = t - 1e-4;
    // A current source pushes its value into the load from I- to I+ ... here 0 -> a.
    double expect = tp <= 0 ? 0 : 0.1 + (1 + 0.5 * std::sin(2 * M_PI * 1e3 * tp)) * std::sin(2 * M_PI * 1e4 * tp);
    ASSERT_NEAR(v, expect, 1e-9) << "am at t=" << t;
  }
  // There is no delay here: the 1 kHz modulation with index 2 enters the phase of a 10 kHz sine
  // from t=0.
  Trace f = run("Vsource", "sffm", {0, 1, 1e3, 2, 1e4}, 1e-3, 1e-5);
  for (auto& [t, v] : f.values) {
    double expect = t <= 0 ? 0 : std::sin(2 * M_PI * 1e4 * t + 2 * std::sin(2 * M_PI * 1e3 * t));
    ASSERT_NEAR(v, expect, 1e-9) << "sffm at t=" << t;
  }
}

TEST(Waveforms, PulseDefaultsUseTheStepAndStopTimes) {
  // Two values: TR = TF = TSTEP, PW = PER = TSTOP.
  Trace tr = run("Vsource", "pulse", {0, 1}, 1e-3, 1e-4);
  EXPECT_NEAR(at(tr, 0.0), 0.0, 1e-9);
  for (auto& [t, v] : tr.values)
    if (t > 0) {
      EXPECT_NEAR(v, std::min(t / 1e-4, 1.0), 1e-9) << "t=" << t;
    }
  EXPECT_NEAR(at(tr, 1e-3), 1.0, 1e-9);
}

TEST(Waveforms, PwlRepeatAndDelay) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  ASSERT_EQ(c.setVec(v, "pwl", {0, 0, 1e-3, 1, 2e-3, 0}), 0);
  testing::internal::CaptureStderr();
  // A repeat start must equal one of the given time points. 0.5ms is not one, so set returns 11
  // and prints the message.
  EXPECT_EQ(c.set(v, "r", 0.5e-3), 11);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR: repeat start time value 0.0005 for pwl voltage source does not match any time point given!"),
            std::string::npos)
      << err;
  testing::internal::CaptureStderr();
  // The final time point 2ms is also rejected, because the repeat start must lie before it.
  EXPECT_EQ(c.set(v, "r", 2e-3), 11);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("must be smaller than final time point given!"), std::string::npos) << err;
  // With r=0 the whole table repeats every 2ms, and td=1e-4 shifts every copy.
  ASSERT_EQ(c.set(v, "r", 0.0), 0);
  ASSERT_EQ(c.set(v, "td", 1e-4), 0);
  GENinstance* r = c.add("Resistor", "rl", {"a", "0"});
  c.set(r, "r", 1.0);
  ASSERT_EQ(c.setup(), 0);
  std::map<double, double> vals;
  ASSERT_EQ(c.tran(7e-3, 0.25e-3, [&](double t) { vals[t] = c.v("a"); }), 0);
  for (auto& [t, val] : vals) {
    // Worked example: t=1.6e-3 gives tp=1.5e-3, which is on the falling half, so expect=2-1.5=0.5.
    double tp = std::fmod(std::max(t - 1e-4, 0.0), 2e-3);
    double expect = tp <= 1e-3 ? tp / 1e-3 : 2 - tp / 1e-3;
    ASSERT_NEAR(val, expect, 1e-9) << "t=" << t;
  }
  // 1.1e-3 is the 1ms corner plus the 1e-4 delay.
  EXPECT_TRUE(vals.count(1.1e-3) || vals.count(1.1e-3 + 0)) << "corner shifted by the delay";
}

TEST(Waveforms, TooFewValuesAndNonIncreasingPwl) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  // A pulse needs at least two values. Given one, setVec returns 7 and the source keeps its
  // previous function.
  EXPECT_EQ(c.setVec(v, "pulse", {1}), 7);
  EXPECT_EQ(c.ask(v, "function"), 0) << "function unchanged";
  testing::internal::CaptureStderr();
  // The times run 0, 1, 1, 0.5, which gives two non-increasing steps (1 to 1, and 1 to 0.5) and so
  // two warnings. setVec still returns 0, and all eight values are kept (order 8).
  EXPECT_EQ(c.setVec(v, "pwl", {0, 0, 1, 1, 1, 2, 0.5, 3}), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Warning : voltage source v1 has non-increasing PWL time points.\n"
            "Warning : voltage source v1 has non-increasing PWL time points.\n");
  EXPECT_EQ(c.ask(v, "order"), 8);
}

TEST(Sources, DcNotesAndSourceFactors) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 1.0);
  // The pulse has td=0, so its time-zero value is its first level, 0. That differs from dc=1, and
  // setup prints the note checked below.
  c.setVec(v, "pulse", {0, 5, 0, 1e-6, 1e-6, 1e-3, 2e-3});
  GENinstance* vn = c.add("Vsource", "v2", {"b", "0"});
  GENinstance* i = c.add("Isource", "i1", {"0", "c"});
  c.set(i, "dc", 1e-3);
  c.set(i, "m", 2.0);
  for (const char* n : {"a", "b", "c"}) c.set(c.add("Resistor", std::string("r") + n, {n, "0"}), "r", 1000.0);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_EQ(c.setup(), 0);
  std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("v1: dc value used for op instead of transient time=0 value."), std::string::npos) << out;
  EXPECT_NE(out.find("v2: has no value, DC 0 assumed"), std::string::npos) << out;
  ASSERT_EQ(c.op(), 0);
  EXPECT_NEAR(c.v("a"), 1.0, 1e-9) << "operating point uses the DC value";
  // The current source reports its current with the multiplier included (2e-3), and v is the 2 V
  // across it.
  EXPECT_NEAR(c.v("c"), 2.0, 1e-9) << "1 mA times m = 2 into 1k";
  EXPECT_NEAR(c.ask(i, "current"), 2e-3, 1e-15);
  // Power of the present current (multiplier included): V(I+) - V(I-) = -2 V.
  EXPECT_NEAR(c.ask(i, "p"), -2.0 * 2e-3, 1e-12);
  EXPECT_NEAR(c.ask(i, "v"), 2.0, 1e-9);
  (void)vn;
  // Source stepping of the transient's initial point: the factor applies once to a DC-only
  // current source and once to a voltage source.
  c.ckt()->CKTsourceScale = 0.5;
  c.ckt()->CKTmodeWord = MODETRANOP | MODEINITFLOAT;
  ASSERT_EQ(NIiterate(c.ckt(), 50), 0);
  EXPECT_NEAR(c.v("c"), 1.0, 1e-9) << "half of 2 V";
  EXPECT_NEAR(c.v("a"), 0.0, 1e-9) << "pulse value at 0 times 0.5";
  c.ckt()->CKTmodeWord = MODEDCOP | MODEINITFLOAT;
  ASSERT_EQ(NIiterate(c.ckt(), 50), 0);
  EXPECT_NEAR(c.v("c"), 1.0, 1e-9);
  EXPECT_NEAR(c.v("a"), 0.5, 1e-9);
}

TEST(Sources, ShortedVoltageSourceFailsSetup) {
  devkit::Circuit c;
  // Both terminals on node a make setup fail with 10 and name the instance.
  GENinstance* v = c.add("Vsource", "v1", {"a", "a"});
  c.set(v, "dc", 1.0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(c.setup(), 10);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("instance v1 is a shorted VSRC"), std::string::npos) << err;
}

TEST(Sources, AcPhasorAndAsks) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  // Only the phase is given. acmag defaults to 1, so the phasor is cos 90 + j sin 90, which is
  // about 0 + 1j.
  c.set(v, "acphase", 90.0);
  c.set(c.add("Resistor", "r1", {"a", "0"}), "r", 1.0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_DOUBLE_EQ(c.ask(v, "acmag"), 1.0);
  EXPECT_NEAR(c.ask(v, "acreal"), 0.0, 1e-15);
  EXPECT_NEAR(c.ask(v, "acimag"), 1.0, 1e-15);
  ASSERT_EQ(c.ac(1e3), 0);
  // Across the 1 ohm load, the imaginary part of node a's AC voltage equals the source's imaginary
  // part, 1.
  EXPECT_NEAR(c.vi("a"), 1.0, 1e-12);
  int err = 0;
  // The value returned for "i" is ignored; only the error code 111 written through err is checked.
  c.ask(v, "i", &err);
  EXPECT_EQ(err, 111);
}

TEST(Sources, PortsMustBeNumberedWithoutGaps) {
  struct Case {
    std::vector<int> ports;
    int code;
    const char* message;
  } cases[] = {{{1, 2}, 0, ""}, {{1, 3}, 7, "incorrect port ordering"}, {{1, 1}, 7, "duplicate port Index"}};
  for (const Case& k : cases) {
    devkit::Circuit c;
    // n gives each source and load a distinct name and node (v0/p0, v1/p1), so the only
    // differences between cases are the port numbers.
    int n = 0;
    for (int p : k.ports) {
      std::string node = "p" + std::to_string(n);
      GENinstance* v = c.add("Vsource", "v" + std::to_string(n++), {node, "0"});
      c.set(v, "dc", 0.0);
      c.setInt(v, "portnum", p);
      c.set(c.add("Resistor", "r" + node, {node, "0"}), "r", 50.0);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.setup(), k.code);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.message), std::string::npos) << err;
  }
}

TEST(Sources, PortDefaultsToFiftyOhmsAndOneMilliwatt) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"a", "0"});
  c.set(v, "dc", 0.0);
  // Setting only portnum leaves z0, freq and pwr at the defaults asked for below: 50 ohm, 1e9 and
  // 1e-3.
  c.setInt(v, "portnum", 1);
  c.set(c.add("Resistor", "r1", {"a", "0"}), "r", 50.0);
  ASSERT_EQ(c.setup(), 0);
  EXPECT_DOUBLE_EQ(c.ask(v, "z0"), 50.0);
  EXPECT_DOUBLE_EQ(c.ask(v, "freq"), 1e9);
  EXPECT_DOUBLE_EQ(c.ask(v, "pwr"), 1e-3);
  // The operating point drives VA = sqrt(0.2) behind 50 ohm into the 50 ohm load.
  ASSERT_EQ(c.op(), 0);
  // With dc=0 the operating point leaves node a at 0 V.
  EXPECT_NEAR(c.v("a"), 0.0, 1e-12);
}

}  // namespace

namespace {

// A run asked past the end of its precomputed 1/f noise (a resumed run that outgrew the stop
// time it started with) fails its load with an error instead of ending the program.
TEST(Waveforms, ExhaustedTransientNoiseFailsTheLoad) {
  for (const char* kind : {"Vsource", "Isource"}) {
    SCOPED_TRACE(kind);
    devkit::Circuit c;
    GENinstance* s = c.add(kind, "s1", std::string(kind) == "Vsource" ? std::vector<std::string>{"a", "0"}
                                                                      : std::vector<std::string>{"0", "a"});
    // na=0, nt=1us, nalpha=1, namp=1: 1/f noise only.
    ASSERT_EQ(c.setVec(s, "trnoise", {0.0, 1e-6, 1.0, 1.0}), 0);
    GENinstance* r = c.add("Resistor", "rl", {"a", "0"});
    c.set(r, "r", 1.0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(c.setup(), 0);
    // A 10 us run with 1 us noise steps, so the noise data is generated only for that span.
    ASSERT_EQ(c.tran(1e-5, 1e-6, [](double) {}), 0);
    CKTcircuit* ckt = c.ckt();
    ckt->CKTmodeWord = MODETRAN | MODEINITFLOAT;
    // CKTloadReal evaluates every device at CKTcurTime in transient float mode, so the source is
    // asked for noise at 1 ms.
    ckt->CKTcurTime = 1e-3;  // far beyond the data generated for a 10 us run
    int err = CKTloadReal(ckt);
    testing::internal::GetCapturedStdout();
    std::string msg = testing::internal::GetCapturedStderr();
    // The load returns E_PARMVAL together with the "noise data exhausted" message on stderr.
    EXPECT_EQ(err, E_PARMVAL);
    EXPECT_NE(msg.find("ouch, noise data exhausted"), std::string::npos) << msg;
  }
}

}  // namespace
