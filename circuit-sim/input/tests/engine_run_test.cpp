// Netlists read, expanded and parsed into the real engine with the basic devices, and solved.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/data/expand/";

TEST(EngineRun, ParameterisedDividerVoltage) {
  plat_run_result r = testkit::run("inp_oprun", {kData + "divider.cir", "out", "in"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // 3 V across 1k over 2k: two thirds of it at the output.
  EXPECT_NE(r.out.find("v(out) = 2\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("v(in) = 3\n"), std::string::npos) << r.out;
}

TEST(EngineRun, SubcircuitParameters) {
  plat_run_result r = testkit::run("inp_oprun", {kData + "subdiv.cir", "mid", "x1.tap"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("v(mid) = 2.5\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("v(x1.tap) = 1.25\n"), std::string::npos) << r.out << r.err;
}

TEST(EngineRun, UndefinedParameterEndsTheBatchRun) {
  plat_run_result r = testkit::run("inp_oprun", {kData + "undefined.cir", "a"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("Undefined parameter [foo]"), std::string::npos) << r.err;
}

}  // namespace
