// BJT decks through the simulator program: the operating point and its queries, the
// small-signal gain of a common-emitter stage, and a PNP mirror, against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "testkit.h"

namespace {

// Matches the constant in bjttemp.cpp; the expected values below assume 300.15 K.
constexpr double kq = 8.617330337217213e-5;

// The value printed as "NAME = value"; NaN when missing.
double printed(const std::string& out, const std::string& name) {
  std::smatch m;
  const std::string pattern = std::regex_replace(name, std::regex(R"([()#\[\]@])"), R"(\$&)") + R"( = ([-+0-9.eE]+))";
  if (!std::regex_search(out, m, std::regex(pattern))) return std::nan("");
  return std::stod(m[1]);
}

plat_run_result session(const testkit::TempDir& dir, const std::string& deck, const std::string& commands) {
  // Writes the deck into the temporary directory and feeds the commands on stdin, with quit
  // appended so the session ends.
  return testkit::run("corvane", {"-n", "-p", dir.write("deck.cir", deck)}, dir.path(), commands + "quit\n");
}

TEST(BjtDeck, OperatingPointQueriesMatchTheClosedForm) {
  testkit::TempDir dir;
  const std::string deck =
      "bjt op\n"
      "VB b 0 0.7\n"
      "VC c 0 5\n"
      "Q1 c b 0 qn\n"
      "Q2 c2 b2 0 qp\n"
      "VB2 b2 0 -0.7\n"
      "VC2 c2 0 -5\n"
      ".model qn npn is=1e-16 bf=100 vaf=50\n"
      ".model qp pnp is=1e-16 bf=100 vaf=50 subs=1\n"
      ".end\n";
  plat_run_result r = session(dir, deck, "op\nprint @q1[ic] @q1[ib] @q2[ic]\n");
  // Vbc = 0.7 - 5 = -4.3 V, which gives the Early factor 1 + 4.3/50 = 1.086. Base current is Ic
  // without that factor, divided by bf.
  const double expect = 1e-16 * (std::exp(0.7 / (kq * 300.15)) - 1) * (1 + 4.3 / 50);
  EXPECT_NEAR(printed(r.out, "@q1[ic]"), expect, 1e-5 * expect) << r.out << r.err;
  EXPECT_NEAR(printed(r.out, "@q1[ib]"), expect / 1.086 / 100, 1e-4 * expect / 100) << r.out;
  // The PNP has mirrored voltages, so it carries the same magnitude with the opposite sign.
  EXPECT_NEAR(printed(r.out, "@q2[ic]"), -expect, 1e-5 * expect) << r.out;
}

TEST(BjtDeck, CommonEmitterGainIsMinusGmTimesTheLoad) {
  testkit::TempDir dir;
  const std::string deck =
      "ce stage\n"
      "VIN b 0 dc 0.68 ac 1\n"
      "VCC vcc 0 10\n"
      "RL vcc c 1k\n"
      "Q1 c b 0 qn\n"
      ".model qn npn is=1e-16 bf=100\n"
      ".end\n";
  // One AC point at 100 Hz with a 1 V input. There is no vaf, so gm = Ic/vt and the gain is -gm
  // times 1 kΩ.
  plat_run_result r = session(dir, deck, "op\nprint @q1[gm]\nac lin 1 100 100\nprint real(v(c))\n");
  const double gm = printed(r.out, "@q1[gm]");
  ASSERT_FALSE(std::isnan(gm)) << r.out << r.err;
  const double ic = 1e-16 * (std::exp(0.68 / (kq * 300.15)) - 1);
  EXPECT_NEAR(gm, ic / (kq * 300.15), 1e-4 * gm);
  EXPECT_NEAR(printed(r.out, "real(v(c))"), -gm * 1000, 1e-3 * gm * 1000) << r.out;
}

}  // namespace
