// Interactive commands on the loaded deck, run through the real corvane: listing, alterparam
// with mc_source, edit, optran, analysis commands with names in any case, and the reason
// given for a device whose model kind this build lacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "simkit.h"
#include "testkit.h"

namespace {

const simkit::Env& env = simkit::env;

// A divider: v(out) = 3/4 of the 1 V source.
const char kDivider[] = "divider\nV1 in 0 1\nR1 in out 1k\nR2 out 0 3k\n.end\n";

// The value printed as "NAME = value" by the print command; NaN when missing.
double printed(const std::string& out, const std::string& name, size_t from = 0) {
  std::smatch m;
  std::string rest = out.substr(from);
  if (!std::regex_search(rest, m, std::regex(std::regex_replace(name, std::regex(R"([()#\[\]])"), R"(\$&)") +
                                             R"( = ([-+0-9.eE]+))")))
    return std::nan("");
  return std::stod(m[1]);
}

plat_run_result session(const testkit::TempDir& dir, const std::string& deck, const std::string& commands) {
  std::string path = dir.write("deck.cir", deck);
  return testkit::run("corvane", {"-n", "-p", path}, dir.path(), commands + "quit\n");
}

TEST(DeckCommands, TransferFunctionFindsSourcesInAnyCase) {
  testkit::TempDir dir;
  plat_run_result r = session(dir, kDivider, "tf v(OUT) V1\nprint all\n");
  EXPECT_EQ(r.err.find("not in circuit"), std::string::npos) << r.err;
  EXPECT_NEAR(printed(r.out, "transfer_function"), 0.75, 1e-9) << r.out;
  EXPECT_NEAR(printed(r.out, "output_impedance_at_v(out)"), 750, 1e-6) << r.out;
  EXPECT_NEAR(printed(r.out, "v1#input_impedance"), 4000, 1e-6) << r.out;
  // The other analysis commands take names in any case too.
  r = session(dir, kDivider, "dc V1 0 2 1\nprint v(out)\n");
  EXPECT_EQ(r.err.find("is not in the circuit"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("2\t2.000000e+00\t1.500000e+00"), std::string::npos) << r.out;
}

TEST(DeckCommands, ListingForms) {
  testkit::TempDir dir;
  plat_run_result r = session(dir, kDivider, "listing\nlisting x\n");
  // The logical listing: the title, then every card with its number.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\tdivider\n\n +1 : divider\n +\\d+ : v1 in 0 1\n +\\d+ : r1 in out 1k\n"
                                                  " +\\d+ : r2 out 0 3k\n +\\d+ : .end\n")))
      << r.out;
  EXPECT_NE(r.err.find("Error: bad listing type x\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("no simulation engine"), std::string::npos) << r.err;
  r = testkit::run("corvane", {"-n", "-p"}, dir.path(), "listing\nquit\n");
  EXPECT_NE(r.err.find("Error: no circuit loaded.\n"), std::string::npos) << r.err;
}

TEST(DeckCommands, AlterparamAndMcSourceRebuildTheCircuit) {
  testkit::TempDir dir;
  const char deck[] = "parameters\n.param rv=1k\nV1 in 0 1\nR1 in 0 {rv}\n.end\n";
  plat_run_result r = session(dir, deck,
                              "listing param\nop\nprint v1#branch\nalterparam rv=4k\nmc_source\nop\n"
                              "print v1#branch\nalterparam nosuch=1\n");
  EXPECT_NE(r.out.find("rv = 1000"), std::string::npos) << r.out;
  size_t first = r.out.find("v1#branch = ");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NEAR(printed(r.out, "v1#branch"), -1e-3, 1e-9) << r.out;
  // After the change the source drives 4k.
  EXPECT_NEAR(printed(r.out, "v1#branch", first + 1), -2.5e-4, 1e-9) << r.out;
  EXPECT_NE(r.err.find("Error: parameter 'nosuch' not found"), std::string::npos) << r.err;
}

TEST(DeckCommands, EditRunsTheEditorAndSourcesTheResult) {
  testkit::TempDir dir;
  // The editor: a stream edit that makes R2 1k, so the divider halves the source.
  plat_run_result r = session(dir, kDivider,
                              "set editor = \"sed -i s/3k/1k/\"\nedit deck.cir\nn\ntf v(out) v1\n"
                              "print transfer_function\n");
  EXPECT_NEAR(printed(r.out, "transfer_function"), 0.5, 1e-9) << r.out << r.err;
  EXPECT_NE(testkit::read_file(dir.file("deck.cir")).find("R2 out 0 1k"), std::string::npos);
}

TEST(DeckCommands, OptranChecksItsSettings) {
  testkit::TempDir dir;
  plat_run_result r = session(dir, kDivider, "optran 1 1 1 1u 10n 0\noptran 1 1 1 1u 10u 0\noptran 1 x 1 1n 1u 0\nop\n"
                                             "print v(out)\n");
  EXPECT_NE(r.err.find("Error: Optran step size larger than final time.\nError in command 'optran'\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("Note: Optran step size set to 2.000000e-07, (stepsize = finaltime / 50).\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("Error in command 'optran'\n", r.err.find("finaltime") + 1), std::string::npos) << r.err;
  EXPECT_NEAR(printed(r.out, "v(out)"), 0.75, 1e-9) << r.out;
  EXPECT_EQ(r.err.find("no simulation engine"), std::string::npos) << r.err;
}

// Model kinds with a registry slot but no model code in this build.
TEST(DeckCommands, MissingModelKindNamesItself) {
  testkit::TempDir dir;
  struct {
    const char* lines;
    const char* reason;
  } cases[] = {
      {"Q1 c b 0 qmod\n.model qmod npn level=4 bf=100\n", "Device type VBIC not available in this binary"},
      {"M1 c b 0 0 mm\n.model mm nmos level=8\n", "Device type BSIM3 version"},
  };
  for (const auto& c : cases) {
    std::string deck = std::string("missing kind\nV1 c 0 1\nR1 b 0 1k\n") + c.lines + ".op\n.end\n";
    plat_run_result r = testkit::run("corvane", {"-b", dir.write("m.cir", deck)}, dir.path());
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Unable to find definition of given model"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("could not find a valid modelname"), std::string::npos) << r.err;
  }
}

}  // namespace
