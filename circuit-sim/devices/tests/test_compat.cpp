// Netlist dialect choices seen by the basic devices: diode junction capacitance and series
// resistance defaults from shell variables in the ps and lt dialects, and the pulse's eighth
// value read as a phase (code-model dialect) or as a pulse count (otherwise).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "compat_modes.h"
#include "devkit.h"
#include "diodefs.h"
#include "frontend_services.h"
#include "srcwave.h"

namespace {

class CompatScope {
 public:
  CompatScope(const compat_modes& modes, const std::map<std::string, double>& vars, bool cvdebug = false)
      : savedModes_(newcompat), vars_(vars) {
    newcompat = modes;
    for (const auto& [name, value] : vars_) fe_set_real(name.c_str(), value);
    if (cvdebug) fe_set_bool("cvdebug", true);
  }
  ~CompatScope() {
    newcompat = savedModes_;
    for (const auto& [name, value] : vars_) fe_remove(name.c_str());
    fe_remove("cvdebug");
  }
  CompatScope(const CompatScope&) = delete;
  CompatScope& operator=(const CompatScope&) = delete;

 private:
  compat_modes savedModes_;
  std::map<std::string, double> vars_;
};

compat_modes modesOf(bool ps, bool lt, bool xs) {
  compat_modes m;
  m.ps = ps;
  m.lt = lt;
  m.xs = xs;
  m.any = ps || lt || xs;
  return m;
}

// ---------------------------------------------------------------------------------------
// Diode defaults

struct DiodeSetup {
  double cjo, rs, cond;
  bool rsGiven, internalNode;
  std::string err;
};

// Sets up one diode of a model with the given card values (NAN: not on the card).
DiodeSetup setUpDiode(double cjoCard, double rsCard) {
  devkit::Circuit c;
  GENmodel* m = c.model("Diode", "dmod");
  if (!std::isnan(cjoCard)) c.setModel(m, "cjo", cjoCard);
  if (!std::isnan(rsCard)) c.setModel(m, "rs", rsCard);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"}, m);
  c.set(c.add("Vsource", "v1", {"a", "0"}), "dc", 0.5);
  testing::internal::CaptureStderr();
  EXPECT_EQ(c.setup(), 0);
  DiodeSetup out;
  out.err = testing::internal::GetCapturedStderr();
  IFvalue v;
  EXPECT_EQ(CKTmodAsk(c.ckt(), m, 105, &v, nullptr), 0);
  out.cjo = v.rValue;
  EXPECT_EQ(CKTmodAsk(c.ckt(), m, 102, &v, nullptr), 0);
  out.rs = v.rValue;
  const DIOmodel* dm = reinterpret_cast<const DIOmodel*>(m);
  const DIOinstance* h = reinterpret_cast<const DIOinstance*>(d);
  out.cond = dm->cond;
  out.rsGiven = dm->rsGiven;
  out.internalNode = h->posPrime != DIOpos(h);
  return out;
}

struct DiodeCase {
  const char* what;
  bool ps, lt;
  std::map<std::string, double> vars;
  double cjoCard, rsCard;
  double cjo, rs;
  bool internalNode;
};

TEST(DiodeCompat, DefaultsFromShellVariables) {
  const DiodeCase cases[] = {
      {"ps takes both variables", true, false, {{"diode_cj0", 2e-12}, {"diode_rser", 5}}, NAN, NAN, 2e-12, 5, true},
      {"lt takes both variables", false, true, {{"diode_cj0", 3e-12}, {"diode_rser", 7}}, NAN, NAN, 3e-12, 7, true},
      {"rs 0 on the card is replaced", true, false, {{"diode_rser", 5}}, NAN, 0.0, 0.0, 5, true},
      {"card values win", true, false, {{"diode_cj0", 2e-12}, {"diode_rser", 5}}, 1e-12, 10, 1e-12, 10, true},
      {"no dialect, no defaults", false, false, {{"diode_cj0", 2e-12}, {"diode_rser", 5}}, NAN, NAN, 0, 0, false},
      {"variables not set", true, true, {}, NAN, NAN, 0, 0, false},
      {"zero and negative values do not count", true, false, {{"diode_cj0", 0}, {"diode_rser", -5}}, NAN, NAN, 0, 0,
       false},
  };
  for (const DiodeCase& k : cases) {
    SCOPED_TRACE(k.what);
    CompatScope scope(modesOf(k.ps, k.lt, false), k.vars);
    DiodeSetup s = setUpDiode(k.cjoCard, k.rsCard);
    EXPECT_EQ(s.cjo, k.cjo);
    EXPECT_EQ(s.rs, k.rs);
    EXPECT_EQ(s.cond, k.rs != 0 ? 1.0 / k.rs : 0.0);
    EXPECT_EQ(s.internalNode, k.internalNode);
    EXPECT_EQ(s.err, "") << "no messages without cvdebug";
  }
}

TEST(DiodeCompat, DefaultSeriesResistanceKeepsItsGivenBitClear) {
  CompatScope scope(modesOf(true, false, false), {{"diode_rser", 5}});
  DiodeSetup s = setUpDiode(NAN, NAN);
  EXPECT_FALSE(s.rsGiven);
  EXPECT_EQ(s.cond, 0.2);
}

TEST(DiodeCompat, SeriesResistanceDefaultActsInTheCircuit) {
  // 1 V across the diode with a 1 kohm default in series: the resistance limits the current.
  CompatScope scope(modesOf(true, false, false), {{"diode_rser", 1000}});
  devkit::Circuit c;
  GENinstance* d = c.add("Diode", "d1", {"a", "0"});
  c.set(c.add("Vsource", "v1", {"a", "0"}), "dc", 1.0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(c.setup(), 0);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(c.op(), 0);
  double id = c.ask(d, "id");
  // With 1 kohm in series the current stays well below a milliampere; without it the bare
  // junction at 1 V would carry amperes.
  EXPECT_GT(id, 1e-5);
  EXPECT_LT(id, 1e-3);
}

TEST(DiodeCompat, CvdebugReportsTheDefaults) {
  CompatScope scope(modesOf(false, true, false), {{"diode_cj0", 2e-12}, {"diode_rser", 5}}, true);
  DiodeSetup s = setUpDiode(NAN, NAN);
  char cj[128], rs[128];
  std::snprintf(cj, sizeof cj, "Diode junction capacitance in model %s set to %e F\n", "dmod", 2e-12);
  std::snprintf(rs, sizeof rs, "Diode series resistance in model %s set to %e Ohm\n", "dmod", 5.0);
  EXPECT_EQ(s.err, std::string(cj) + rs);
}

// ---------------------------------------------------------------------------------------
// Pulse phase and pulse count

std::map<double, double> runPulse(const std::string& kind, std::vector<double> coeffs, double tstop, double h) {
  devkit::Circuit c;
  GENinstance* s = c.add(kind, "s1", kind == "Vsource" ? std::vector<std::string>{"a", "0"}
                                                       : std::vector<std::string>{"0", "a"});
  EXPECT_EQ(c.setVec(s, "pulse", coeffs), 0);
  c.set(c.add("Resistor", "rl", {"a", "0"}), "r", 1.0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(c.setup(), 0);
  std::map<double, double> values;
  EXPECT_EQ(c.tran(tstop, h, [&](double t) { values[t] = c.v("a"); }), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return values;
}

// The value at an accepted time point; NAN (and a failure) when no point lies there.
double valueAt(const std::map<double, double>& values, double t) {
  for (auto& [time, v] : values)
    if (std::fabs(time - t) <= 1e-12 * std::max(1.0, std::fabs(t))) return v;
  ADD_FAILURE() << "no time point at " << t;
  return NAN;
}

// v1=0 v2=1 td=0 tr=1u tf=1u pw=3u per=10u, eighth value 90.
const std::vector<double> kPhased = {0, 1, 0, 1e-6, 1e-6, 3e-6, 10e-6, 90};

TEST(PulseCompat, PhaseShiftsTheWaveformAndItsCorners) {
  // With the code-model dialect 90 degrees is a shift of 2.5u, folded to -7.5u: the first
  // rise starts at 7.5u, and corners follow at 8.5u, 11.5u, 12.5u, 17.5u, 18.5u.
  CompatScope scope(modesOf(false, false, true), {});
  for (const char* kind : {"Vsource", "Isource"}) {
    SCOPED_TRACE(kind);
    auto values = runPulse(kind, kPhased, 25e-6, 0.7e-6);
    EXPECT_NEAR(valueAt(values, 7.5e-6), 0.0, 1e-9);
    EXPECT_NEAR(valueAt(values, 8.5e-6), 1.0, 1e-9);
    EXPECT_NEAR(valueAt(values, 11.5e-6), 1.0, 1e-9);
    EXPECT_NEAR(valueAt(values, 12.5e-6), 0.0, 1e-9);
    EXPECT_NEAR(valueAt(values, 17.5e-6), 0.0, 1e-9);
    EXPECT_NEAR(valueAt(values, 18.5e-6), 1.0, 1e-9);
    for (auto& [t, v] : values) {
      if (t < 7.5e-6) {
        EXPECT_NEAR(v, 0.0, 1e-9) << "before the shifted rise, t=" << t;
      }
    }
  }
}

TEST(PulseCompat, WithoutTheDialectTheEighthValueIsAPulseCount) {
  // The same 90 as a count: the pulse starts at once; a count of 2 stops it after 20u.
  CompatScope scope(modesOf(true, true, false), {});
  for (const char* kind : {"Vsource", "Isource"}) {
    SCOPED_TRACE(kind);
    auto values = runPulse(kind, kPhased, 25e-6, 0.7e-6);
    EXPECT_NEAR(valueAt(values, 1e-6), 1.0, 1e-9);
    EXPECT_NEAR(valueAt(values, 4e-6), 1.0, 1e-9);
    EXPECT_NEAR(valueAt(values, 5e-6), 0.0, 1e-9);
    EXPECT_NEAR(valueAt(values, 11e-6), 1.0, 1e-9);

    std::vector<double> twice = kPhased;
    twice[7] = 2;
    auto stopped = runPulse(kind, twice, 35e-6, 0.65e-6);
    EXPECT_NEAR(valueAt(stopped, 11e-6), 1.0, 1e-9) << "second pulse";
    bool after = false;
    for (auto& [t, v] : stopped)
      if (t > 20e-6 + 1e-12) {
        after = true;
        EXPECT_NEAR(v, 0.0, 1e-9) << "pulses have stopped, t=" << t;
        // The corner at 21u is still placed from 20u, the last point within the count.
        EXPECT_GT(std::fabs(t - 24e-6), 1e-12) << "no corner placed past the count";
        EXPECT_GT(std::fabs(t - 25e-6), 1e-12) << "no corner placed past the count";
      }
    EXPECT_TRUE(after);
  }
}

TEST(PulseCompat, CountIsNotALimitUnderTheDialect) {
  // A count of 2 read as 2 degrees: the pulses go on past 2 periods.
  CompatScope scope(modesOf(false, false, true), {});
  std::vector<double> c = kPhased;
  c[7] = 360;  // a whole turn: no shift at all
  auto values = runPulse("Vsource", c, 35e-6, 0.7e-6);
  EXPECT_NEAR(valueAt(values, 1e-6), 1.0, 1e-9);
  EXPECT_NEAR(valueAt(values, 31e-6), 1.0, 1e-9) << "fourth pulse still there";
  std::vector<double> seven(kPhased.begin(), kPhased.begin() + 7);
  auto plain = runPulse("Isource", seven, 35e-6, 0.7e-6);
  EXPECT_NEAR(valueAt(plain, 1e-6), 1.0, 1e-9) << "no eighth value: no shift";
  EXPECT_NEAR(valueAt(plain, 31e-6), 1.0, 1e-9);
}

TEST(PulseCompat, ShiftFolding) {
  SRCwave w{};
  double coeffs[8] = {0, 1, 0, 1e-6, 1e-6, 3e-6, 10e-6, 0};
  w.coeffs = coeffs;
  w.order = 8;
  const struct {
    double phase, shift;
  } cases[] = {{90, -7.5e-6}, {0, 0}, {360, 0}, {450, -7.5e-6}, {-90, -2.5e-6}, {180, -5e-6}};
  for (auto& k : cases) {
    coeffs[7] = k.phase;
    EXPECT_NEAR(SRCpulseShift(&w, 10e-6), k.shift, 1e-18) << "phase " << k.phase;
  }
  w.order = 7;
  EXPECT_EQ(SRCpulseShift(&w, 10e-6), 0.0) << "fewer than 8 values";
}

}  // namespace
