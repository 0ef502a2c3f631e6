// Options of the library commands decoded inside zelk: generic overrides recorded for
// elaboration, and the display of the prefixes the libraries are searched under.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/flags.h"
#include "common/options.h"
#include "driver/zelklocal.h"
#include "vhdl/vhdl_configuration.h"

namespace {

using Options::Option_Err;
using Options::Option_Ok;

// Fresh front-end tables (names, library search path) and console messages.
class LibOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    Errorout::Reset();
    Flags::Reset();
    Options::Initialize();
    Errorout::Install_Console_Handler();
  }
  void TearDown() override {
    Flags::Reset();
    Errorout::Reset();
  }
};

TEST_F(LibOptions, GenericOverrideForms) {
  struct Case {
    const char* opt;
    bool is_override;
  };
  const Case cases[] = {
      {"-gN=1", true}, {"-g=1", true}, {"-gN=", true}, {"-gwidth=8", true},
      {"-g", false},   {"-g2", false}, {"-gN", false}, {"-Gn=1", false}, {"--g=1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Zelklocal::Is_Generic_Override_Option(c.opt), c.is_override) << c.opt;
}

TEST_F(LibOptions, GenericOverridesRecordedInOrderMalformedOnesReported) {
  const std::size_t before = Vhdl::Configuration::Generic_Overrides().size();
  EXPECT_EQ(Zelklocal::Decode_Generic_Override_Option("-gwidth=16"), Option_Ok);
  EXPECT_EQ(Zelklocal::Decode_Generic_Override_Option("-gname=a=b"), Option_Ok);
  const auto& table = Vhdl::Configuration::Generic_Overrides();
  ASSERT_EQ(table.size(), before + 2);
  EXPECT_EQ(table[before].Name, "width");
  EXPECT_EQ(table[before].Value, "16");
  // The value is everything after the first '='.
  EXPECT_EQ(table[before + 1].Name, "name");
  EXPECT_EQ(table[before + 1].Value, "a=b");

  struct Bad {
    const char* opt;
    const char* message;
  };
  const Bad bad[] = {
      {"-gwidth", "missing '=' in generic override option"},
      {"-g=3", "missing generic name in generic override option"},
      {"-gwidth=", "missing value in generic override option"},
  };
  for (const Bad& b : bad) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Zelklocal::Decode_Generic_Override_Option(b.opt), Option_Err) << b.opt;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(b.message), std::string::npos) << b.opt << " gave: " << err;
  }
  EXPECT_EQ(Vhdl::Configuration::Generic_Overrides().size(), before + 2);
}

// The library commands leave generic overrides alone; other -g options are debug levels.
TEST_F(LibOptions, LibraryOptionsAcceptDebugLevels) {
  EXPECT_EQ(Zelklocal::Decode_Driver_Option("-g"), Option_Ok);
  EXPECT_EQ(Zelklocal::Decode_Driver_Option("-g3"), Option_Ok);
  EXPECT_EQ(Zelklocal::Decode_Driver_Option("-O2"), Option_Ok);
}

std::vector<std::string> Display_Lines() {
  testing::internal::CaptureStdout();
  Zelklocal::Disp_Config_Prefixes();
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  EXPECT_EQ(start, out.size()) << "every item ends its line";
  return lines;
}

// The command-line prefix is module state that a later option replaces but never clears, so
// this is the one test that gives it.
TEST_F(LibOptions, ConfigPrefixesEnvironmentCommandLineAndMachineSuffix) {
  // Without the ieee libraries there is no vendor directory to warn about; like
  // --ieee=synopsys, the choice lets units use the vendor packages.
  Zelklocal::Ieee_Choice = Zelklocal::Ieee_None;
  Flags::Flag_Synopsys = false;
  ::setenv("ZELK_PREFIX", "/env/zelk", 1);
  std::vector<std::string> l = Display_Lines();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "command line prefix (--PREFIX): (not set)");
  EXPECT_EQ(l[1], "environment prefix (ZELK_PREFIX): /env/zelk");
  EXPECT_EQ(l[2].rfind("exec prefix (from program name): ", 0), 0u) << l[2];
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], "library prefix: /env/zelk");
  EXPECT_EQ(l[5], "library directory: /env/zelk");
  EXPECT_TRUE(Flags::Flag_Synopsys);

  // Without an explicit prefix, -m32 selects the "32" directory; an empty ZELK_PREFIX is unset.
  ::setenv("ZELK_PREFIX", "", 1);
  EXPECT_EQ(Zelklocal::Decode_Driver_Option("-m32"), Option_Ok);
  l = Display_Lines();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[1], "environment prefix (ZELK_PREFIX): (not set)");
  const std::string prefix = l[4].substr(std::string("library prefix: ").size());
  EXPECT_NE(prefix, "");
  EXPECT_EQ(prefix.substr(prefix.size() - 8), "lib/zelk") << prefix;
  EXPECT_EQ(l[5], "library directory: " + prefix + "32");

  // "--PREFIX=" alone is no prefix; a given one wins over the environment and drops "32".
  ::setenv("ZELK_PREFIX", "/env/zelk", 1);
  EXPECT_NE(Zelklocal::Decode_Driver_Option("--PREFIX="), Option_Ok);
  EXPECT_EQ(Zelklocal::Decode_Driver_Option("--PREFIX=/opt/zelk"), Option_Ok);
  EXPECT_EQ(Zelklocal::Decode_Driver_Option("-m32"), Option_Ok);
  l = Display_Lines();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "command line prefix (--PREFIX): /opt/zelk");
  EXPECT_EQ(l[1], "environment prefix (ZELK_PREFIX): /env/zelk");
  EXPECT_EQ(l[4], "library prefix: /opt/zelk");
  EXPECT_EQ(l[5], "library directory: /opt/zelk");

  ::unsetenv("ZELK_PREFIX");
  Zelklocal::Ieee_Choice = Zelklocal::Ieee_Standard;
}

}  // namespace
