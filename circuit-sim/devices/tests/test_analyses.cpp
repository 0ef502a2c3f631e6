// The device kinds' noise, distortion and sensitivity operations through the real
// analyses: circuits of real devices built with the test kit, run as a job of the engine.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <string>
#include <vector>

#include "analysis.h"
#include "devkit.h"
#include "jobrun.h"

namespace {

// The Boltzmann constant in J/K and the elementary charge in C, used to build the expected noise
// densities.
constexpr double kBoltzmann = 1.38064852e-23;
constexpr double kCharge = 1.6021766208e-19;

using devkit::JobRun;
using devkit::Plot;
using devkit::plots;

// Returns the first plot of the present run with this name; otherwise it records a failure and
// returns null, which each caller then asserts against.
const Plot* findPlot(const std::string& name) {
  for (const Plot& p : plots)
    if (p.name == name) return &p;
  ADD_FAILURE() << "no plot " << name;
  return nullptr;
}

// Noise job ids: output 1, input 3, start 4, stop 5, points 6, points per summary 7, lin 10.
void noiseJob(JobRun& run, const std::string& out, const std::string& input, double f1, double f2, int points,
              int perSummary, bool lin) {
  run.node(1, out);
  run.uid(3, input);
  run.real(4, f1);
  run.real(5, f2);
  run.integer(6, points);
  run.integer(7, perSummary);
  if (lin) run.integer(10, 1);
  else run.integer(8, 1);
}

// Puts a unit AC source with 0 V DC at "in" and r1 from "in" to "out", with r2 to ground, so the
// gain to "out" is r2/(r1+r2).
void divider(devkit::Circuit& c, double r1, double r2) {
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 0.0);
  c.set(v, "acmag", 1.0);
  c.set(c.add("Resistor", "r1", {"in", "out"}), "resistance", r1);
  c.set(c.add("Resistor", "r2", {"out", "0"}), "resistance", r2);
}

// ---- noise ------------------------------------------------------------------------------------------

TEST(DeviceNoise, ResistorDividerGivesThermalNoiseOfTheParallelResistance) {
  devkit::Circuit c;
  divider(c, 1000, 3000);
  const double T = c.ckt()->CKTcircTemp;
  JobRun run(c, ANAL_NOISE);
  noiseJob(run, "out", "v1", 1e3, 1e5, 2, 1, false);
  ASSERT_EQ(run.go(), 0);
  const Plot* p = findPlot("Noise Spectral Density Curves");
  ASSERT_TRUE(p);
  // Two points per decade from 1 kHz to 100 kHz over two decades give 2*2+1 = 5 rows.
  ASSERT_EQ(p->rows.size(), 5u);
  // 1000 and 3000 ohms in parallel give 750 ohms.
  const double rp = 1000.0 * 3000 / 4000;
  for (size_t i = 0; i < p->rows.size(); i++) {
    // Not squared: the output holds the root of the density.
    EXPECT_NEAR(p->at("onoise_spectrum", i).real(), std::sqrt(4 * kBoltzmann * T * rp), 1e-12) << "row " << i;
    // Each resistor's current noise 4kT/R through the parallel resistance.
    EXPECT_NEAR(p->at("onoise_r1_thermal", i).real(), std::sqrt(4 * kBoltzmann * T / 1000) * rp, 1e-12);
    EXPECT_NEAR(p->at("onoise_r2_thermal", i).real(), std::sqrt(4 * kBoltzmann * T / 3000) * rp, 1e-12);
    EXPECT_EQ(p->at("onoise_r1_1overf", i).real(), 0.0) << "no flicker without kf";
    // Input referred: divided by the gain 3/4.
    EXPECT_NEAR(p->at("inoise_spectrum", i).real(), std::sqrt(4 * kBoltzmann * T * rp) / 0.75, 1e-12);
  }
}

TEST(DeviceNoise, IntegratedThermalNoiseOverALinearSweep) {
  devkit::Circuit c;
  divider(c, 2000, 2000);
  const double T = c.ckt()->CKTcircTemp;
  JobRun run(c, ANAL_NOISE);
  // Eleven linear points from 1 kHz to 11 kHz span 10 kHz, and the two 2000-ohm resistors look
  // like 1000 ohms from the output.
  noiseJob(run, "out", "v1", 1e3, 11e3, 11, 1, true);
  ASSERT_EQ(run.go(), 0);
  const Plot* p = findPlot("Integrated Noise");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->rows.size(), 1u);
  const double total = 4 * kBoltzmann * T * 1000 * 1e4;  // flat density over 10 kHz
  EXPECT_NEAR(p->at("onoise_total", 0).real(), std::sqrt(total), 1e-9 * std::sqrt(total));
  // The two equal resistors each carry half of the integrated power, so each total is the root of
  // half.
  EXPECT_NEAR(p->at("onoise_total_r1", 0).real(), std::sqrt(total / 2), 1e-9 * std::sqrt(total));
  EXPECT_NEAR(p->at("onoise_total_r2_thermal", 0).real(), std::sqrt(total / 2), 1e-9 * std::sqrt(total));
  // The gain from the input is one half, so the input-referred total of r2 is twice its output
  // total.
  EXPECT_NEAR(p->at("inoise_total_r2_thermal", 0).real(), std::sqrt(total / 2) * 2, 1e-9 * std::sqrt(total));
}

TEST(DeviceNoise, ResistorFlickerNoiseFollowsItsCurrent) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 1.0);
  c.set(v, "acmag", 1.0);
  GENmodel* m = c.model("Resistor", "rflick");
  c.setModel(m, "kf", 1e-10);
  c.setModel(m, "af", 2.0);
  c.set(c.add("Resistor", "r1", {"in", "out"}, m), "resistance", 1000);
  c.set(c.add("Resistor", "r2", {"out", "0"}), "resistance", 1000);
  const double T = c.ckt()->CKTcircTemp;
  JobRun run(c, ANAL_NOISE);
  noiseJob(run, "out", "v1", 100, 100, 1, 1, true);
  ASSERT_EQ(run.go(), 0);
  const Plot* p = findPlot("Noise Spectral Density Curves");
  ASSERT_TRUE(p);
  // A current noise kf I^af / f through the 500 ohm seen by the resistor.
  const double i = 0.5e-3, flicker = 1e-10 * i * i / 100 * 500 * 500;
  EXPECT_NEAR(p->at("onoise_r1_1overf", 0).real(), std::sqrt(flicker), 1e-6 * std::sqrt(flicker));
  // r1's total adds its thermal part, 4kT/1000 through 500 ohm squared, which is 4kT*250.
  EXPECT_NEAR(p->at("onoise_r1", 0).real(), std::sqrt(flicker + 4 * kBoltzmann * T * 250), 1e-6 * std::sqrt(flicker));
}

// The thermal noise follows the instance's own temperature, given or offset.
TEST(DeviceNoise, ResistorNoiseAtItsInstanceTemperature) {
  devkit::Circuit c;
  divider(c, 1000, 1000);
  GENinstance* r1 = CKTfndDev(c.ckt(), c.uid("r1"));
  GENinstance* r2 = CKTfndDev(c.ckt(), c.uid("r2"));
  ASSERT_TRUE(r1 && r2);
  ASSERT_EQ(c.set(r1, "temp", 127.0), 0);
  ASSERT_EQ(c.set(r2, "dtemp", 50.0), 0);
  const double T = c.ckt()->CKTcircTemp;
  JobRun run(c, ANAL_NOISE);
  noiseJob(run, "out", "v1", 1e3, 1e3, 1, 1, true);
  ASSERT_EQ(run.go(), 0);
  const Plot* p = findPlot("Noise Spectral Density Curves");
  ASSERT_TRUE(p);
  // 127 degrees C is 400.15 K; r2 sits 50 K above the circuit temperature.
  EXPECT_NEAR(p->at("onoise_r1_thermal", 0).real(), std::sqrt(4 * kBoltzmann * 400.15 / 1000) * 500, 1e-15);
  EXPECT_NEAR(p->at("onoise_r2_thermal", 0).real(), std::sqrt(4 * kBoltzmann * (T + 50) / 1000) * 500, 1e-15);
}

TEST(DeviceNoise, QuietResistorHasNoSourcesAndAddsNothing) {
  devkit::Circuit c;
  divider(c, 1000, 1000);
  devkit::Circuit* cp = &c;
  GENinstance* r1 = CKTfndDev(cp->ckt(), cp->uid("r1"));
  ASSERT_TRUE(r1);
  // With noisy set to 0, r1 writes no noise vectors, and only r2's thermal noise makes up the
  // output spectrum.
  ASSERT_EQ(c.setInt(r1, "noisy", 0), 0);
  const double T = c.ckt()->CKTcircTemp;
  JobRun run(c, ANAL_NOISE);
  noiseJob(run, "out", "v1", 1e3, 1e3, 1, 1, true);
  ASSERT_EQ(run.go(), 0);
  const Plot* p = findPlot("Noise Spectral Density Curves");
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->has("onoise_r1_thermal"));
  EXPECT_TRUE(p->has("onoise_r2_thermal"));
  EXPECT_NEAR(p->at("onoise_spectrum", 0).real(), std::sqrt(4 * kBoltzmann * T / 1000) * 500, 1e-12);
}

TEST(DeviceNoise, WithoutSummariesOnlyTheTotalsAreWritten) {
  devkit::Circuit c;
  divider(c, 1000, 1000);
  JobRun run(c, ANAL_NOISE);
  noiseJob(run, "out", "v1", 1e3, 1e4, 1, 0, false);
  ASSERT_EQ(run.go(), 0);
  const Plot* p = findPlot("Noise Spectral Density Curves");
  ASSERT_TRUE(p);
  // With 0 points per summary, only the two spectrum vectors appear, with no per-device columns.
  EXPECT_EQ(p->names, (std::vector<std::string>{"onoise_spectrum", "inoise_spectrum"}));
}

TEST(DeviceNoise, DiodeShotNoiseIsTwoQI) {
  devkit::Circuit c;
  GENinstance* i = c.add("Isource", "i1", {"0", "a"});
  c.set(i, "dc", 1e-3);
  c.set(i, "acmag", 1.0);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"});
  JobRun run(c, ANAL_NOISE);
  noiseJob(run, "a", "i1", 1e3, 1e3, 1, 1, true);
  ASSERT_EQ(run.go(), 0);
  // The diode's state slot after GENstate+1 is read as its current after the run.
  const double id = c.ckt()->CKTstates[0][d->GENstate + 1];
  ASSERT_NEAR(id, 1e-3, 1e-8) << "the source drives the diode forward";
  const Plot* p = findPlot("Noise Spectral Density Curves");
  ASSERT_TRUE(p);
  // Input referred to the current source, the shot noise is 2qI exactly.
  EXPECT_NEAR(p->at("inoise_spectrum", 0).real(), std::sqrt(2 * kCharge * id), 1e-6 * std::sqrt(2 * kCharge * id));
  EXPECT_EQ(p->at("onoise_d1_rs", 0).real(), 0.0) << "no series resistance";
  EXPECT_EQ(p->at("onoise_d1_1overf", 0).real(), 0.0);
  // The junction current is the only nonzero source, so it alone makes up the total.
  EXPECT_NEAR(p->at("onoise_d1_id", 0).real(), p->at("onoise_spectrum", 0).real(), 1e-15);
}

TEST(DeviceNoise, DiodeSeriesResistanceAndFlickerNoise) {
  devkit::Circuit c;
  GENinstance* i = c.add("Isource", "i1", {"0", "a"});
  c.set(i, "dc", 1e-3);
  c.set(i, "acmag", 1.0);
  GENmodel* m = c.model("Diode", "dm");
  c.setModel(m, "rs", 10);
  c.setModel(m, "kf", 1e-14);
  c.setModel(m, "af", 1.0);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"}, m);
  const double T = c.ckt()->CKTcircTemp;
  JobRun run(c, ANAL_NOISE);
  noiseJob(run, "a", "i1", 10, 10, 1, 1, true);
  ASSERT_EQ(run.go(), 0);
  const Plot* p = findPlot("Noise Spectral Density Curves");
  ASSERT_TRUE(p);
  const double id = c.ckt()->CKTstates[0][d->GENstate + 1];
  const double gd = c.ckt()->CKTstates[0][d->GENstate + 2];
  // The output is driven by an ideal current source: the series resistance's noise current
  // flows through the resistance alone.
  const double rsNoise = 4 * kBoltzmann * T * 10;
  EXPECT_NEAR(p->at("onoise_d1_rs", 0).real(), std::sqrt(rsNoise), 1e-4 * std::sqrt(rsNoise));
  // With af 1 the flicker current is kf*Id/f at 10 Hz; dividing by gd squared turns it into a
  // voltage across the diode, the node's only conductance.
  const double flicker = 1e-14 * id / 10 / (gd * gd);
  EXPECT_NEAR(p->at("onoise_d1_1overf", 0).real(), std::sqrt(flicker), 1e-4 * std::sqrt(flicker));
}

// A common-source stage: gate source vg, drain resistor to vdd, source and bulk grounded.
GENinstance* commonSource(devkit::Circuit& c, int level, double rd, GENinstance** vgOut) {
  // The "nmos" flag is an integer, so it goes through the engine setter directly rather than
  // setModel's real value. With vto 1 V, a gate at 2 V and kp*w/l = 2e-5, the ideal saturation
  // current is 1e-5 A, dropping 0.1 V across a 10 kohm rd.
  GENmodel* m = c.model("Mos" + std::to_string(level), "nm");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword("nmos", &flag, c.ckt(), m->GENmodType, m);
  c.setModel(m, "vto", 1.0);
  c.setModel(m, "kp", 2e-5);
  GENinstance* vg = c.add("Vsource", "vg", {"g", "0"});
  c.set(vg, "dc", 2.0);
  c.set(vg, "acmag", 1.0);
  c.set(c.add("Vsource", "vdd", {"vdd", "0"}), "dc", 5.0);
  c.set(c.add("Resistor", "rd", {"vdd", "d"}), "resistance", rd);
  GENinstance* m1 = c.add("Mos" + std::to_string(level), "m1", {"d", "g", "0", "0"}, m);
  c.set(m1, "w", 10e-6);
  c.set(m1, "l", 10e-6);
  if (vgOut) *vgOut = vg;
  return m1;
}

TEST(DeviceNoise, MosChannelNoiseOfEveryLevel) {
  // Each level builds its own circuit and run; the trace names the level in any failure.
  for (int level : {1, 2, 3, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    devkit::Circuit c;
    GENinstance* m1 = commonSource(c, level, 10e3, nullptr);
    const double T = c.ckt()->CKTcircTemp;
    JobRun run(c, ANAL_NOISE);
    noiseJob(run, "d", "vg", 1e3, 1e3, 1, 1, true);
    ASSERT_EQ(run.go(), 0);
    const Plot* p = findPlot("Noise Spectral Density Curves");
    ASSERT_TRUE(p);
    const double gm = c.ask(m1, "gm"), gds = c.ask(m1, "gds");
    ASSERT_GT(gm, 1e-6) << "the transistor conducts";
    // The output impedance is rd in parallel with the channel's 1/gds.
    const double zout = 1 / (1 / 10e3 + gds);
    // The channel current noise 8kT*gm/3 appears at the drain through zout squared.
    const double channel = 4 * kBoltzmann * T * (2.0 / 3.0) * gm * zout * zout;
    EXPECT_NEAR(p->at("onoise_m1_id", 0).real(), std::sqrt(channel), 1e-6 * std::sqrt(channel));
    EXPECT_EQ(p->at("onoise_m1_rd", 0).real(), 0.0) << "no drain resistance";
    EXPECT_EQ(p->at("onoise_m1_1overf", 0).real(), 0.0) << "no flicker without kf";
    const double rdNoise = 4 * kBoltzmann * T / 10e3 * zout * zout;
    EXPECT_NEAR(p->at("onoise_spectrum", 0).real(), std::sqrt(channel + rdNoise), 1e-6 * std::sqrt(channel));
  }
}

// Level 1 without an oxide thickness: the flicker forms use the oxide term of a 1e-7 m oxide.
TEST(DeviceNoise, MosFlickerNoiseByNoiseModel) {
  const double cx = std::sqrt(1.1924202101337491e-7);
  const double kf = 1e-20, f = 100, w = 20e-6, leff = 10e-6;
  double byModel[2] = {};
  for (int nlev : {0, 1}) {
    SCOPED_TRACE("nlev " + std::to_string(nlev));
    devkit::Circuit c;
    GENinstance* m1 = commonSource(c, 1, 10e3, nullptr);
    c.set(m1, "w", w);
    GENmodel* m = m1->GENmodPtr;
    c.setModel(m, "kf", kf);
    IFvalue v;
    v.iValue = nlev;
    ASSERT_EQ(CKTsetModelParmByKeyword("nlev", &v, c.ckt(), m->GENmodType, m), 0);
    JobRun run(c, ANAL_NOISE);
    noiseJob(run, "d", "vg", f, f, 1, 1, true);
    ASSERT_EQ(run.go(), 0);
    const Plot* p = findPlot("Noise Spectral Density Curves");
    ASSERT_TRUE(p);
    const double id = std::fabs(c.ask(m1, "id")), gds = c.ask(m1, "gds");
    const double zout = 1 / (1 / 10e3 + gds);
    // nlev 0 divides by Leff squared, while nlev 1 divides by W*Leff.
    const double expected = nlev == 0 ? kf * id / (f * leff * leff * cx) * zout * zout
                                      : kf * id / (w * f * leff * cx) * zout * zout;
    // Both results are kept so their ratio can be checked after the loop.
    byModel[nlev] = p->at("onoise_m1_1overf", 0).real();
    EXPECT_NEAR(byModel[nlev], std::sqrt(expected), 1e-6 * std::sqrt(expected));
  }
  // The two forms differ by W / Leff only.
  EXPECT_NEAR(byModel[0] * byModel[0] / (byModel[1] * byModel[1]), w / leff, 1e-9);
}

TEST(DeviceNoise, SwitchNoiseFollowsItsState) {
  for (bool on : {true, false}) {
    devkit::Circuit c;
    GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
    c.set(v, "dc", 0.0);
    c.set(v, "acmag", 1.0);
    // With vt 1 V, a 2 V control turns the switch on and 0 V leaves it off.
    c.set(c.add("Vsource", "vc", {"c", "0"}), "dc", on ? 2.0 : 0.0);
    GENmodel* m = c.model("Switch", "sm");
    c.setModel(m, "vt", 1.0);
    c.setModel(m, "ron", 1000);
    c.setModel(m, "roff", 1e6);
    c.add("Switch", "s1", {"in", "out", "c", "0"}, m);
    c.set(c.add("Resistor", "r2", {"out", "0"}), "resistance", 1000);
    const double T = c.ckt()->CKTcircTemp;
    JobRun run(c, ANAL_NOISE);
    noiseJob(run, "out", "v1", 1e3, 1e3, 1, 1, true);
    ASSERT_EQ(run.go(), 0);
    const Plot* p = findPlot("Noise Spectral Density Curves");
    ASSERT_TRUE(p);
    // On, 1000 ohms in parallel with r2 gives 500 ohms; off, 1e6 with 1000 gives about 999 ohms.
    const double rs = on ? 1000 : 1e6, rp = rs * 1000 / (rs + 1000);
    const double sw = 4 * kBoltzmann * T / rs * rp * rp;
    EXPECT_NEAR(p->at("onoise_s1", 0).real(), std::sqrt(sw), 1e-6 * std::sqrt(sw)) << (on ? "on" : "off");
    // The whole output noise is the thermal noise of the two resistances in parallel.
    EXPECT_NEAR(p->at("onoise_spectrum", 0).real(), std::sqrt(4 * kBoltzmann * T * rp), 1e-6 * std::sqrt(sw));
  }
}

// ---- distortion -----------------------------------------------------------------------------------------

// Distortion job ids: lin 3, start 4, stop 5, points 6, f2/f1 7.
void distoJob(JobRun& run, double f, double f2OverF1) {
  run.integer(3, 1);
  run.real(4, f);
  run.real(5, f);
  run.integer(6, 1);
  // The f2/f1 ratio is set only when positive, so a 0 leaves id 7 unset.
  if (f2OverF1 > 0) run.real(7, f2OverF1);
}

TEST(DeviceDistortion, DiodeSecondHarmonicFromItsTaylorCoefficients) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 1.0);
  const double A = 0.01;
  ASSERT_EQ(c.setVec(v, "distof1", {A, 0.0}), 0);
  const double R = 1000;
  c.set(c.add("Resistor", "r1", {"in", "a"}), "resistance", R);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"});
  JobRun run(c, ANAL_DISTO);
  distoJob(run, 1e3, 0);
  ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
  const Plot* p = findPlot("DISTORTION - 2nd harmonic");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->rows.size(), 1u);
  // The thermal voltage at the circuit temperature.
  const double vt = 8.617330337217213e-05 * c.ckt()->CKTcircTemp;
  const double gd = c.ckt()->CKTstates[0][d->GENstate + 2];
  const double G = 1 / R;
  // gmin is linear, so it is taken out of gd before forming the exponential's second-order
  // coefficient gd/(2vt).
  const double g2 = (gd - c.ckt()->CKTgminValue) / (2 * vt);
  // Half the drive amplitude, divided down by G/(G+gd), gives the first-order voltage at the
  // diode.
  const double r1 = 0.5 * A * G / (G + gd);
  const double expected = 2 * -(g2 * r1 * r1) / (G + gd);
  const std::complex<double> got = p->at("a", 0);
  EXPECT_NEAR(got.real(), expected, 1e-6 * std::fabs(expected));
  EXPECT_NEAR(got.imag(), 0.0, 1e-9 * std::fabs(expected));
  // The third harmonic is there too, and smaller.
  const Plot* p3 = findPlot("DISTORTION - 3rd harmonic");
  ASSERT_TRUE(p3);
  EXPECT_GT(std::abs(p3->at("a", 0)), 0.0);
  EXPECT_LT(std::abs(p3->at("a", 0)), std::abs(got));
}

TEST(DeviceDistortion, CurrentSourceInputDrivesADiode) {
  devkit::Circuit c;
  GENinstance* i = c.add("Isource", "i1", {"0", "a"});
  c.set(i, "dc", 1e-3);
  const double A = 1e-5;
  ASSERT_EQ(c.setVec(i, "distof1", {A}), 0);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"});
  JobRun run(c, ANAL_DISTO);
  distoJob(run, 1e3, 0);
  ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
  const Plot* p = findPlot("DISTORTION - 2nd harmonic");
  ASSERT_TRUE(p);
  const double vt = 8.617330337217213e-05 * c.ckt()->CKTcircTemp;
  const double gd = c.ckt()->CKTstates[0][d->GENstate + 2];
  const double g2 = (gd - c.ckt()->CKTgminValue) / (2 * vt);
  // Only the diode loads the ideal current source, so the first-order voltage is A/2 over gd
  // alone.
  const double r1 = 0.5 * A / gd;
  const double expected = 2 * -(g2 * r1 * r1) / gd;
  EXPECT_NEAR(p->at("a", 0).real(), expected, 1e-6 * std::fabs(expected));
}

TEST(DeviceDistortion, DiodeSumFrequencyOfTwoInputs) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 1.0);
  const double A = 0.01, B = 0.02;
  ASSERT_EQ(c.setVec(v, "distof1", {A, 0.0}), 0);
  ASSERT_EQ(c.setVec(v, "distof2", {B, 0.0}), 0);
  const double R = 1000;
  c.set(c.add("Resistor", "r1", {"in", "a"}), "resistance", R);
  GENinstance* d = c.add("Diode", "d1", {"a", "0"});
  JobRun run(c, ANAL_DISTO);
  // A ratio of 0.9 puts the second input at 900 Hz, so the f1+f2 product falls at 1.9 kHz.
  distoJob(run, 1e3, 0.9);
  ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
  const Plot* p = findPlot("DISTORTION - IM: f1+f2");
  ASSERT_TRUE(p);
  const double vt = 8.617330337217213e-05 * c.ckt()->CKTcircTemp;
  const double gd = c.ckt()->CKTstates[0][d->GENstate + 2];
  const double G = 1 / R, g2 = (gd - c.ckt()->CKTgminValue) / (2 * vt);
  const double r1 = 0.5 * A * G / (G + gd), r2 = 0.5 * B * G / (G + gd);
  // g2 (A cos w1t + B cos w2t)^2 holds g2 A B cos (w1 + w2)t; the analysis drives half
  // amplitudes and reports four times the product response.
  const double expected = 4 * -(g2 * r1 * r2) / (G + gd);
  EXPECT_NEAR(p->at("a", 0).real(), expected, 1e-6 * std::fabs(expected));
}

TEST(DeviceDistortion, DiodeChargeAddsAQuadratureTerm) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 1.0);
  const double A = 0.01;
  ASSERT_EQ(c.setVec(v, "distof1", {A, 0.0}), 0);
  c.set(c.add("Resistor", "r1", {"in", "a"}), "resistance", 1000);
  GENmodel* m = c.model("Diode", "dm");
  c.setModel(m, "tt", 1e-6);
  c.add("Diode", "d1", {"a", "0"}, m);
  JobRun run(c, ANAL_DISTO);
  // At 100 kHz a 1 us transit time gives the diffusion charge a large reactive part, which makes
  // the imaginary part at least 1e-3 of the magnitude.
  distoJob(run, 1e5, 0);
  ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
  const Plot* p = findPlot("DISTORTION - 2nd harmonic");
  ASSERT_TRUE(p);
  EXPECT_GT(std::fabs(p->at("a", 0).imag()), 1e-3 * std::abs(p->at("a", 0)))
      << "the diffusion charge's distortion current is in quadrature";
}

// Below -3 n vt the diode has no diffusion charge: with a transit time but no junction
// capacitance its distortion stays in phase.
TEST(DeviceDistortion, ReverseBiasedDiodeHasNoDiffusionTerm) {
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", -1.0);
  ASSERT_EQ(c.setVec(v, "distof1", {0.01, 0.0}), 0);
  c.set(c.add("Resistor", "r1", {"in", "a"}), "resistance", 1000);
  GENmodel* m = c.model("Diode", "dm");
  c.setModel(m, "tt", 1e-6);
  c.add("Diode", "d1", {"a", "0"}, m);
  JobRun run(c, ANAL_DISTO);
  distoJob(run, 1e5, 0);
  ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
  const Plot* p = findPlot("DISTORTION - 2nd harmonic");
  ASSERT_TRUE(p);
  const std::complex<double> hd2 = p->at("a", 0);
  EXPECT_TRUE(std::isfinite(hd2.real()));
  EXPECT_GT(std::fabs(hd2.real()), 0.0);
  // Only the small-signal responses carry a trace of the diffusion capacitance of gmin.
  EXPECT_LT(std::fabs(hd2.imag()), 1e-6 * std::abs(hd2)) << "no charge term: " << hd2;
}

TEST(DeviceDistortion, MosSquareLawSecondHarmonic) {
  devkit::Circuit c;
  GENinstance* vg = nullptr;
  commonSource(c, 1, 10e3, &vg);
  const double A = 0.01;
  ASSERT_EQ(c.setVec(vg, "distof1", {A, 0.0}), 0);
  JobRun run(c, ANAL_DISTO);
  distoJob(run, 1e3, 0);
  ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
  const Plot* p = findPlot("DISTORTION - 2nd harmonic");
  ASSERT_TRUE(p);
  // Id = beta/2 (vgs - vto)^2 without channel-length modulation: the second harmonic
  // current is beta/2 (A/2)^2, flowing from the drain through the load.
  const double beta = 2e-5 * 10e-6 / 10e-6;
  // With beta 2e-5 and A 0.01 this is 2*-(1e-5*2.5e-5)*1e4 = -5e-6 V.
  const double expected = 2 * -(beta / 2 * (A / 2) * (A / 2)) * 10e3;
  EXPECT_NEAR(p->at("d", 0).real(), expected, 1e-6 * std::fabs(expected));
}

TEST(DeviceDistortion, MosLevelsRunTheirDistortion) {
  for (int level : {2, 3, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    devkit::Circuit c;
    GENinstance* vg = nullptr;
    commonSource(c, level, 10e3, &vg);
    ASSERT_EQ(c.setVec(vg, "distof1", {0.01, 0.0}), 0);
    JobRun run(c, ANAL_DISTO);
    distoJob(run, 1e3, 0);
    ASSERT_EQ(run.go(), 0) << (pendingErrorText ? pendingErrorText : "");
    const Plot* p = findPlot("DISTORTION - 2nd harmonic");
    ASSERT_TRUE(p);
    const double hd2 = std::abs(p->at("d", 0));
    // For the other levels, only a plausible range is checked: finite, above 1e-7 V and below 1e-3
    // V.
    EXPECT_GT(hd2, 1e-7);
    EXPECT_LT(hd2, 1e-3);
  }
}

// ---- sensitivity -------------------------------------------------------------------------------------

const Plot& sensPlot() { return plots.back(); }

TEST(DeviceSensitivity, ControlledSourceGainsMatchTheirClosedForms) {
  const double vin = 2, r1 = 1000, rl = 1000;
  struct Case {
    const char* kind;
    const char* name;
    double gain;
    double expected;  // d V(out) / d gain
  } cases[] = {
      {"VCVS", "e1", 3, vin},
      {"VCCS", "g1", 1e-3, -vin * rl},
      {"CCCS", "f1", 2, vin / r1 * rl},
      {"CCVS", "h1", 500, -vin / r1},
  };
  // Each kind gets its own circuit and its own run; the names follow instance name plus "_gain".
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    devkit::Circuit c;
    c.set(c.add("Vsource", "v1", {"in", "0"}), "dc", vin);
    c.set(c.add("Resistor", "r1", {"in", "0"}), "resistance", r1);
    // Kinds whose names start with 'V' take two control nodes; the others take v1 as the
    // controlling source.
    const bool voltageControlled = k.kind[0] == 'V';
    GENinstance* src = voltageControlled ? c.add(k.kind, k.name, {"out", "0", "in", "0"})
                                         : c.add(k.kind, k.name, {"out", "0"});
    if (!voltageControlled) c.setName(src, "control", "v1");
    c.set(src, "gain", k.gain);
    c.set(c.add("Resistor", "rl", {"out", "0"}), "resistance", rl);
    JobRun run(c, ANAL_SENS);
    run.node(2, "out");
    ASSERT_EQ(run.go(), 0);
    const std::string name = std::string(k.name) + "_gain";
    // For vin 2 and 1000-ohm resistors the expected values are 2, -2000, 2 and -0.002.
    EXPECT_NEAR(sensPlot().at(name, 0).real(), k.expected, 1e-5 * std::fabs(k.expected));
    // A current source's output is proportional to its load: -gm vin for the VCCS; the
    // VCVS output does not depend on it.
    if (std::string(k.kind) == "VCCS") {
      // Only the VCCS output depends on rl: -1e-3*2 = -2e-3 V per ohm.
      EXPECT_NEAR(sensPlot().at("rl", 0).real(), -k.gain * vin, 1e-5 * k.gain * vin);
    }
    if (std::string(k.kind) == "VCVS") {
      EXPECT_NEAR(sensPlot().at("rl", 0).real(), 0.0, 1e-9);
    }
  }
}

// Every diode model parameter is perturbed and restored in turn: one left at an unusable
// value (a knee current of 0) must not spoil the others.
TEST(DeviceSensitivity, DiodeAreaAndSaturationCurrent) {
  devkit::Circuit c;
  c.set(c.add("Isource", "i1", {"0", "a"}), "dc", 1e-3);
  GENmodel* m = c.model("Diode", "dm");
  c.setModel(m, "is", 1e-14);
  c.add("Diode", "d1", {"a", "0"}, m);
  JobRun run(c, ANAL_SENS);
  run.node(2, "a");
  ASSERT_EQ(run.go(), 0);
  const double vt = 8.617330337217213e-05 * c.ckt()->CKTcircTemp;
  // At x = 1e11, x/(x+1) is all but 1, so the area sensitivity is about -vt.
  const double x = 1e-3 / 1e-14;
  // V = vt ln(I / (Is A) + 1): dV/dA = -vt x / (x + 1) at A = 1, dV/dIs = the same over Is.
  EXPECT_NEAR(sensPlot().at("d1_area", 0).real(), -vt * x / (x + 1), 1e-4 * vt);
  // The model parameter's vector is named model, colon, parameter, unlike the
  // instance-name-underscore form of area.
  EXPECT_NEAR(sensPlot().at("dm:is", 0).real(), -vt * x / (x + 1) / 1e-14, 1e-4 * vt / 1e-14);
}

TEST(DeviceSensitivity, MosWidthOfACommonSourceStage) {
  devkit::Circuit c;
  commonSource(c, 1, 10e3, nullptr);
  JobRun run(c, ANAL_SENS);
  run.node(2, "d");
  ASSERT_EQ(run.go(), 0);
  // Id = beta/2 (vgs - vto)^2 with beta = kp w / l: dV(d)/dw = -Id / w * rd.
  const double id = 2e-5 / 2 * 1.0;
  EXPECT_NEAR(sensPlot().at("m1_w", 0).real(), -id / 10e-6 * 10e3, 1e-4 * id / 10e-6 * 10e3);
  EXPECT_NEAR(sensPlot().at("rd", 0).real(), -id, 1e-4 * id);
}

// AC sensitivity job: lin sweep of one point at F.
void acSens(JobRun& run, const std::string& out, double f) {
  // Start and stop are both F with one point, so the plot holds a single row.
  run.node(2, out);
  run.integer(SENS_LIN, 1);
  run.real(10, f);
  run.real(11, f);
  run.integer(12, 1);
}

TEST(DeviceSensitivity, AcSensitivityToCapacitanceAndInductance) {
  using C = std::complex<double>;
  const double f = 1e3, w = 2 * M_PI * f;
  {
    devkit::Circuit c;
    GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
    c.set(v, "dc", 0.0);
    c.set(v, "acmag", 1.0);
    c.set(c.add("Resistor", "r1", {"in", "out"}), "resistance", 1000);
    c.set(c.add("Capacitor", "c1", {"out", "0"}), "capacitance", 1e-7);
    JobRun run(c, ANAL_SENS);
    acSens(run, "out", f);
    ASSERT_EQ(run.go(), 0);
    // H = 1/(1+jwRC), so dH/dC = -jwR/(1+jwRC)^2, with wRC about 0.628 at 1 kHz.
    const C jwr(0, w * 1000), d = 1.0 + C(0, w * 1000 * 1e-7);
    const C expected = -jwr / (d * d);
    EXPECT_NEAR(std::abs(sensPlot().at("c1", 0) - expected), 0, 1e-4 * std::abs(expected));
  }
  {
    devkit::Circuit c;
    GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
    c.set(v, "dc", 0.0);
    c.set(v, "acmag", 1.0);
    c.set(c.add("Inductor", "l1", {"in", "out"}), "inductance", 1e-2);
    c.set(c.add("Resistor", "r2", {"out", "0"}), "resistance", 100);
    JobRun run(c, ANAL_SENS);
    acSens(run, "out", f);
    ASSERT_EQ(run.go(), 0);
    // H = R/(R+jwL), so dH/dL = -jwR/(R+jwL)^2.
    const C d = 100.0 + C(0, w * 1e-2);
    const C expected = -C(0, w) * 100.0 / (d * d);
    EXPECT_NEAR(std::abs(sensPlot().at("l1", 0) - expected), 0, 1e-4 * std::abs(expected));
  }
}

}  // namespace

namespace {

TEST(MosListing, GeometryAndSensitivityNumbers) {
  for (int level : {1, 9}) {
    devkit::Circuit c;
    GENinstance* m1 = commonSource(c, level, 10e3, nullptr);
    // Asking for w's sensitivity numbers that parameter; the printed listing must show l as 0 and
    // w as 1.
    ASSERT_EQ(c.setInt(m1, "sens_w", 1), 0);
    ASSERT_EQ(c.setup(), 0);
    int kind = c.kindOf("Mos" + std::to_string(level));
    testing::internal::CaptureStdout();
    DEVices[kind]->DEVsenPrint(c.ckt()->CKTmodelHeads[kind], c.ckt());
    std::string out = testing::internal::GetCapturedStdout();
    const std::string head = level == 9 ? "LEVEL 9 MOSFETS (ZR) -----------------\n" : "LEVEL 1 MOSFETS-----------------\n";
    // rfind from position 0 matches only at the very start, so the output must begin with the
    // level header and the model name.
    EXPECT_EQ(out.rfind(head + "Model name:nm\n", 0), 0u) << out;
    const std::string p = "MOS" + std::to_string(level);
    EXPECT_NE(out.find("    Instance name:m1\n      Drain, Gate , Source nodes: d, g ,0\n  Multiplier: 1 (default)\n"
                       "      Length: 1e-05 (specified)\n      Width: 1e-05 (specified)\n    " + p +
                       "senParmNo:l = 0     w = 1 \n"),
              std::string::npos)
        << out;
  }
}

}  // namespace
