// S-parameter analysis: a series resistor between two 50-ohm ports, and too few ports.

#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"

namespace {

using harness::start;

// Creates the "sp1" job. It sets the sweep parameter named by type to 1, then the start, the stop
// and the point count.
JOB* spJob(kit::Circuit& c, int type, double a, double b, int points) {
  JOB* j = harness::job(c, ANAL_SP, "sp1");
  EXPECT_EQ(harness::setInt(c, j, type, 1), 0);
  EXPECT_EQ(harness::setReal(c, j, 4, a), 0);
  EXPECT_EQ(harness::setReal(c, j, 5, b), 0);
  EXPECT_EQ(harness::setInt(c, j, 6, points), 0);
  return j;
}

class SeriesResistor : public ::testing::TestWithParam<double> {};

// For a series R between two 50 Ω ports, S11 = S22 = R/(R + 100) and S21 = S12 = 100/(R + 100). At
// R = 50 that gives 1/3 and 2/3. The Y entries are ±1/R.
TEST_P(SeriesResistor, BetweenFiftyOhmPorts) {
  auto& rec = start();
  kit::Circuit c;
  double r = GetParam();
  harness::port(c, "p1", "a", "0", 1, 50);
  harness::port(c, "p2", "b", "0", 2, 50);
  c.resistor("r1", "a", "b", r);
  // One MHz to one GHz is three decades; at two points per decade plus the end point that makes
  // the 7 rows expected below.
  spJob(c, SWEEP_DEC, 1e6, 1e9, 2);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports;
  harness::Plot* p = rec.find("sp1");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->logScale);
  ASSERT_EQ(p->rows.size(), 7u);
  // S_1_2 is the column right after S_1_1, which means the S entries are stored row by row.
  EXPECT_EQ(p->column("S_1_1") + 1, p->column("S_1_2"));
  for (size_t i = 0; i < p->rows.size(); i++) {
    EXPECT_NEAR(std::abs(p->at("S_1_1", i) - r / (r + 100)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(p->at("S_2_1", i) - 100 / (r + 100)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(p->at("S_1_2", i) - 100 / (r + 100)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(p->at("S_2_2", i) - r / (r + 100)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(p->at("Y_1_1", i) - 1 / r), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(p->at("Y_1_2", i) + 1 / r), 0.0, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, SeriesResistor, ::testing::Values(50.0, 10.0, 1000.0),
                         [](const auto& info) { return "r" + std::to_string(static_cast<int>(info.param)); });

TEST(Sp, ShuntResistorImpedance) {
  auto& rec = start();
  kit::Circuit c;
  harness::port(c, "p1", "a", "0", 1, 50);
  // Both ports sit on the same node a, so the 25 Ω resistor is shunted across both of them.
  harness::port(c, "p2", "a", "0", 2, 50);
  c.resistor("r1", "a", "0", 25);
  spJob(c, SWEEP_LIN, 1e6, 1e6, 1);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports;
  harness::Plot* p = rec.find("sp1");
  ASSERT_EQ(p->rows.size(), 1u);
  // A shunt element: every Z entry is its impedance.
  for (const char* z : {"Z_1_1", "Z_1_2", "Z_2_1", "Z_2_2"}) EXPECT_NEAR(std::abs(p->at(z, 0) - 25.0), 0.0, 1e-9) << z;
}

TEST(Sp, NoiseOfASeriesResistor) {
  auto& rec = start();
  harness::enableResistorNoise();
  kit::Circuit c;
  const double r = 50;
  harness::port(c, "p1", "a", "0", 1, 50);
  harness::port(c, "p2", "b", "0", 2, 50);
  c.resistor("r1", "a", "b", r);
  JOB* j = spJob(c, SWEEP_LIN, 1e6, 1e6, 1);
  ASSERT_EQ(harness::setInt(c, j, 7, 1), 0);
  testing::internal::CaptureStdout();
  int err = harness::run(c);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(err, 0) << rec.reports;
  harness::Plot* p = rec.find("sp1");
  ASSERT_EQ(p->rows.size(), 1u);
  // The node equations run from 1 to CKTnextEqNumber − 1, so this subtraction is their count.
  size_t equations = c.ckt()->CKTnextEqNumber - 1;
  EXPECT_EQ(p->names.size(), equations + 4 * 4 + 4);
  EXPECT_EQ(p->names.back(), "Rn");
  // A passive network's correlation matrix is 4kT Re(Y).
  double g = 4 * CONSTboltz * 300.15 / r;
  EXPECT_NEAR(std::abs(p->at("Cy_1_1", 0) - g), 0.0, 1e-9 * g);
  EXPECT_NEAR(std::abs(p->at("Cy_1_2", 0) + g), 0.0, 1e-9 * g);
  EXPECT_NEAR(std::abs(p->at("Cy_2_2", 0) - g), 0.0, 1e-9 * g);
  // A series resistor after a 50-ohm source: F = 1 + R/50.
  EXPECT_NEAR(p->at("NF", 0).real(), 10 * std::log10(1 + r / 50), 1e-9);
  EXPECT_NEAR(p->at("NFmin", 0).real(), 0.0, 1e-9);
  EXPECT_NEAR(p->at("Rn", 0).real(), r, 1e-6);
  EXPECT_NEAR(std::abs(p->at("SOpt", 0) - 1.0), 0.0, 1e-9);
}

TEST(Sp, FewerThanTwoPortsIsAnErrorNotTheEndOfTheProgram) {
  auto& rec = start();
  // The loop runs with no port and then with one port. Both runs must return E_NODEV with their
  // own message, and neither may open a plot.
  for (int ports = 0; ports < 2; ports++) {
    kit::Circuit c;
    if (ports) harness::port(c, "p1", "a", "0", 1, 50);
    c.resistor("r1", "a", "0", 50);
    spJob(c, SWEEP_DEC, 1e6, 1e9, 2);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(harness::run(c), E_NODEV);
    testing::internal::GetCapturedStdout();
    std::string errs = testing::internal::GetCapturedStderr();
    EXPECT_NE(errs.find(ports ? "Only one RF Port is found, we need at least two!" : "No RF Port is present"),
              std::string::npos)
        << errs;
  }
  EXPECT_TRUE(rec.plots.empty());
  setPendingErrorText(nullptr);
}

}  // namespace
