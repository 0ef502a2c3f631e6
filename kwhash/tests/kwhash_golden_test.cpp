// Golden files of the generated text for small inputs and several option sets. The files
// were checked by hand against the expected layout; KORVEX_UPDATE_GOLDEN=1 rewrites them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kwhash_test_util.h"

namespace {

struct GoldenCase {
  std::string name;
  std::string input;  // file under tests/data, given as a relative name
  std::vector<std::string> options;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class KwhashGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(KwhashGolden, GeneratedTextMatches) {
  const GoldenCase& c = GetParam();
  std::vector<std::string> args = c.options;
  args.push_back(c.input);
  // Run in the data folder so the file name in the output is the same everywhere.
  plat_run_result r = kwtest::kwhash(args, std::string(TEST_DATA_DIR) + "/data");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string msg = testkit::compare_golden(r.out, std::string(TEST_DATA_DIR) + "/golden/" + c.name + ".c");
  EXPECT_EQ(msg, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KwhashGolden,
    ::testing::Values(
        GoldenCase{"default", "small.txt", {}},
        GoldenCase{"switch2", "small.txt", {"-S", "2"}},
        GoldenCase{"switch1_lengths", "small.txt", {"--switch=1", "--compare-lengths"}},
        GoldenCase{"cplusplus", "small.txt", {"-L", "C++", "-Z", "Keywords", "--hash-function-name=kw_hash"}},
        GoldenCase{"krc_ignore_case", "small.txt", {"--language=KR-C", "--ignore-case"}},
        GoldenCase{"c_strncmp_ignore_case", "small.txt", {"-L", "C", "-c", "--ignore-case"}},
        GoldenCase{"global_enum_prefix", "small.txt",
                   {"-G", "-E", "-C", "--constants-prefix=KW_", "-W", "words", "-N", "find_keyword"}},
        GoldenCase{"enum_local", "small.txt", {"--enum", "-I"}},
        GoldenCase{"pic_nullstrings", "small.txt", {"--pic", "--null-strings", "-Q", "pool"}},
        GoldenCase{"nullstrings", "small.txt", {"--null-strings", "--no-strlen"}},
        GoldenCase{"positions_given", "small.txt", {"-k", "1,2,$"}},
        GoldenCase{"positions_switch", "small.txt", {"-k", "1,3,5", "-n"}},
        GoldenCase{"struct_file", "struct.kw", {"-t", "-G"}},
        GoldenCase{"struct_omit_switch", "struct.kw", {"-t", "-T", "-S", "1", "-P"}},
        GoldenCase{"duplicates_lookup", "dups.txt", {"-k", "1", "-D", "-l"}},
        GoldenCase{"duplicates_switch", "dups.txt", {"-k", "1", "-D", "-S", "1", "-P", "-G"}},
        GoldenCase{"debug_comments", "small.txt", {"-d", "-S", "1"}}),
    [](const ::testing::TestParamInfo<GoldenCase>& i) { return i.param.name; });

}  // namespace
