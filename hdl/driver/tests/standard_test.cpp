// zelk --disp-standard: package STANDARD of each standard printed as VHDL.

#include <gtest/gtest.h>

#include <string>

#include "testkit.h"

namespace {

// Golden files live in the data folder under the build-time TEST_DATA_DIR.
std::string Data(const std::string& name) { return std::string(TEST_DATA_DIR) + "/data/" + name; }

TEST(ZelkDispStandard, GoldenByStandard) {
  const struct { const char* std; const char* golden; } cases[] = {
      {"--std=87", "standard87.golden"}, {"--std=93", "standard93.golden"}, {"--std=08", "standard08.golden"}};
  for (const auto& c : cases) {
    plat_run_result r = testkit::run("zelk", {"--disp-standard", c.std});
    EXPECT_EQ(r.status, 0) << c.std << r.err;
    // compare_golden yields an empty string when the output matches the golden file, so any
    // difference becomes the failure text.
    EXPECT_EQ(testkit::compare_golden(r.out, Data(c.golden)), "") << c.std;
  }
  // The alias without dashes runs the same command; the 87 package contains neither file_open_kind
  // nor the text c128.
  plat_run_result r = testkit::run("zelk", {"disp-standard", "--std=87"});
  EXPECT_EQ(r.out.find("file_open_kind"), std::string::npos);
  EXPECT_EQ(r.out.find("c128"), std::string::npos);
  // A stray word is rejected with status 1 before any library is loaded.
  r = testkit::run("zelk", {"disp-standard", "extra"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("command 'disp-standard' does not accept any argument"), std::string::npos) << r.err;
}

}  // namespace
