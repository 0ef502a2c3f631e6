// Where the build puts what it makes: build/bin holds the user programs only (the ones that are
// installed), shared libraries sit in build/lib, and tests, test helpers, benchmarks and fuzz
// targets live below build/bin in folders of their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_layout.h"
#include "platform.h"
#include "testkit.h"

namespace {

TEST(BuildLayout, BinHoldsUserProgramsOnly) {
  const std::string bin = std::string(KORVEX_BINARY_DIR) + "/bin";
  const std::vector<built_binary> all = build_layout();
  ASSERT_FALSE(all.empty());
  for (const built_binary& b : all) {
    const std::string dir = plat_dirname(b.path);
    if (b.kind == "program")
      EXPECT_EQ(dir, bin) << b.name << " is a user program";
    else if (b.kind == "library")
      EXPECT_TRUE(dir == std::string(KORVEX_BINARY_DIR) + "/lib" || dir == std::string(KORVEX_BINARY_DIR) + "/lib/qbl")
          << b.name << " is at " << b.path;
    else
      EXPECT_NE(dir, bin) << b.name << " is not a user program but lands in build/bin (use korvex_test_program, "
                          << "or korvex_install_program for a program users run)";
  }
}

TEST(BuildLayout, TestHelpersAreFoundBesideTheTests) {
  const std::vector<built_binary> all = build_layout();
  for (const built_binary& b : all) {
    if (b.kind != "other" || b.path.find("/bin/tests/") == std::string::npos) continue;
    EXPECT_EQ(testkit::bin_path(b.name), b.path);
  }
}

}  // namespace
