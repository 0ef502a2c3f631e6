// DC transfer curve: point counts and values, nesting, resistor and temperature sweeps,
// restored elements, and the refused sweeps.

#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"

namespace {

using harness::start;

// Level 0 writes its start, stop, step and swept name to ids 1–4, and level 1 writes them to ids
// 6–9. Passing an existing job adds the second level to that job.
JOB* sweep(kit::Circuit& c, int level, IFuid name, double a, double b, double step, JOB* j = nullptr) {
  if (!j) j = harness::job(c, ANAL_DC, "dc1");
  int base = level == 0 ? 0 : 5;
  EXPECT_EQ(harness::setReal(c, j, base + 1, a), 0);
  EXPECT_EQ(harness::setReal(c, j, base + 2, b), 0);
  EXPECT_EQ(harness::setReal(c, j, base + 3, step), 0);
  EXPECT_EQ(harness::setUid(c, j, base + 4, name), 0);
  return j;
}

// Starts at NaN so that a failed query shows up as a mismatch instead of a stale number.
double value(kit::Circuit& c, GENinstance* inst) {
  double v = NAN;
  ANALgetValue(c.ckt(), inst, &v);
  return v;
}

struct Case {
  double a, b, step;
  size_t points;
};
class VoltageSweep : public ::testing::TestWithParam<Case> {};

// Two equal resistors halve the source voltage, so out = ref/2 at each point, with point i at a +
// step·i.
TEST_P(VoltageSweep, PointsAndValues) {
  auto& rec = start();
  kit::Circuit c;
  GENinstance* v1 = c.vsource("v1", "in", "0", 7.0);
  c.resistor("r1", "in", "out", 1000);
  c.resistor("r2", "out", "0", 1000);
  sweep(c, 0, v1->GENname, GetParam().a, GetParam().b, GetParam().step);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0) << rec.reports;
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("dc1");
  EXPECT_EQ(p->scale, "v-sweep");
  EXPECT_TRUE(p->closed);
  ASSERT_EQ(p->rows.size(), GetParam().points);
  for (size_t i = 0; i < p->rows.size(); i++) {
    EXPECT_NEAR(p->ref[i], GetParam().a + GetParam().step * i, 1e-12);
    EXPECT_NEAR(p->at("out", i).real(), p->ref[i] / 2, 1e-9);
  }
  // The swept source must get its own 7 V back after the sweep.
  EXPECT_EQ(value(c, v1), 7.0) << "the source gets its own value back";
}

// Traces: 0..1 in steps of 0.1 is 11 points, and 0..0.3 is 4 points despite rounding in 0.1·3.
// Counting down from 1 to 0 in steps of -0.25 is 5 points. A step pointing away from the stop
// gives 0 points. Equal ends with a zero step give 1 point.
INSTANTIATE_TEST_SUITE_P(Cases, VoltageSweep,
                         ::testing::Values(Case{0, 1, 0.1, 11}, Case{0, 0.3, 0.1, 4}, Case{1, 0, -0.25, 5},
                                           Case{0, 1, -0.1, 0}, Case{2, 2, 0, 1}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A zero step with different ends would never reach the stop. It is refused with E_PARMVAL before
// any plot opens, and the source keeps its 1 V.
TEST(DcSweep, ZeroStepIsAnErrorNotAnEndlessLoop) {
  auto& rec = start();
  kit::Circuit c;
  GENinstance* v1 = c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "0", 1000);
  sweep(c, 0, v1->GENname, 0, 1, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(harness::run(c), E_PARMVAL);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rec.find("dc1"), nullptr);
  EXPECT_EQ(value(c, v1), 1.0);
  setPendingErrorText(nullptr);
}

// Level 0 (v1: 0, 0.5, 1) runs fastest inside level 1 (i1: 0, then 1 mA), giving 3·2 = 6 rows. The
// two 1 kΩ resistors look like 500 Ω from "out", so out = vin/2 + iin·500. For example, row 4 is
// 0.5/2 + 1e-3·500 = 0.75.
TEST(DcSweep, NestedSweepsRunTheInnerFastest) {
  auto& rec = start();
  kit::Circuit c;
  GENinstance* v1 = c.vsource("v1", "in", "0", 0.0);
  GENinstance* i1 = c.isource("i1", "0", "out", 0.0);
  c.resistor("r1", "in", "out", 1000);
  c.resistor("r2", "out", "0", 1000);
  JOB* j = sweep(c, 0, v1->GENname, 0, 1, 0.5);
  sweep(c, 1, i1->GENname, 0, 1e-3, 1e-3, j);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0) << rec.reports;
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("dc1");
  ASSERT_EQ(p->rows.size(), 6u);
  const double vin[] = {0, 0.5, 1, 0, 0.5, 1};
  const double iin[] = {0, 0, 0, 1e-3, 1e-3, 1e-3};
  for (size_t k = 0; k < 6; k++) {
    EXPECT_NEAR(p->ref[k], vin[k], 1e-12);
    EXPECT_NEAR(p->at("out", k).real(), vin[k] / 2 + iin[k] * 500, 1e-9) << "point " << k;
  }
  // The outer swept source is restored to its own 0 A.
  EXPECT_EQ(value(c, i1), 0.0);
}

// Sweeps r2 over 1000, 2000 and 3000 Ω with 1 V in, so out = r2/(1000 + r2), for example 2/3 at
// 2000.
TEST(DcSweep, ResistorSweep) {
  auto& rec = start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "out", 1000);
  GENinstance* r2 = c.resistor("r2", "out", "0", 1000);
  sweep(c, 0, r2->GENname, 1000, 3000, 1000);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("dc1");
  EXPECT_EQ(p->scale, "res-sweep");
  ASSERT_EQ(p->rows.size(), 3u);
  for (size_t k = 0; k < 3; k++) EXPECT_NEAR(p->at("out", k).real(), p->ref[k] / (1000 + p->ref[k]), 1e-9);
  // The swept resistor must read 1000 again afterwards.
  EXPECT_EQ(value(c, r2), 1000.0);
}

// The name "TEMP" sweeps the temperature, and the scale holds the swept values 0, 50 and 100.
// After the run the circuit temperature must be back at 300.15.
TEST(DcSweep, TemperatureSweepRestoresTheCircuitTemperature) {
  auto& rec = start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "0", 1000);
  sweep(c, 0, harness::name("TEMP"), 0, 100, 50);
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), 0);
  testing::internal::GetCapturedStdout();
  harness::Plot* p = rec.find("dc1");
  EXPECT_EQ(p->scale, "temp-sweep");
  ASSERT_EQ(p->rows.size(), 3u);
  EXPECT_NEAR(p->ref[2], 100, 1e-12);
  EXPECT_NEAR(c.ckt()->CKTcircTemp, 300.15, 1e-12);
}

// The run pauses after 4 of the 11 points and resumes without opening a second plot: there is one
// plot, reopened once. The resumed points go on from 0.4 with no repeats, and the source returns
// to 3 V.
TEST(DcSweep, PauseAndResume) {
  auto& rec = start();
  kit::Circuit c;
  GENinstance* v1 = c.vsource("v1", "in", "0", 3.0);
  c.resistor("r1", "in", "out", 1000);
  c.resistor("r2", "out", "0", 1000);
  sweep(c, 0, v1->GENname, 0, 1, 0.1);
  rec.pauseAfterPoints = 4;
  testing::internal::CaptureStdout();
  ASSERT_EQ(harness::run(c), E_PAUSE);
  ASSERT_EQ(harness::run(c, 0), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rec.plots.size(), 1u);
  EXPECT_EQ(rec.reopened, 1);
  harness::Plot* p = rec.find("dc1");
  ASSERT_EQ(p->rows.size(), 11u);
  for (size_t i = 0; i < 11; i++) EXPECT_NEAR(p->ref[i], 0.1 * i, 1e-12);
  EXPECT_EQ(value(c, v1), 3.0);
}

// A swept name that matches no element fails with E_NODEV and a fatal report, and no plot is
// opened.
TEST(DcSweep, UnknownElement) {
  auto& rec = start();
  kit::Circuit c;
  c.vsource("v1", "in", "0", 1.0);
  c.resistor("r1", "in", "0", 1000);
  sweep(c, 0, harness::name("vnone"), 0, 1, 0.1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(harness::run(c), E_NODEV);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(rec.reports.find("Fatal error: DC Transfer Function: Voltage source, current source, or resistor named "
                             "\"vnone\" is not in the circuit"),
            std::string::npos)
      << rec.reports;
  EXPECT_EQ(rec.find("dc1"), nullptr);
}

}  // namespace
