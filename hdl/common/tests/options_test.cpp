// Front-end options: standards, warnings, diagnostics layout, numeric options and help.

#include <gtest/gtest.h>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "vhdl/libraries.h"

namespace {

using Options::Parse_Option;

// Each test resets diagnostics and flags, turns colour off, initialises the options and installs
// the console handler with program name "zelk". Files_Map::Tab_Stop is not reset here, so any test
// that changes it sets it back.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Errorout::Reset();
    Errorout::Console::Reset();
    Flags::Reset();
    Flags::Flag_Color_Diagnostics = Flags::Off;
    Options::Initialize();
    Errorout::Install_Console_Handler();
    Errorout::Set_Program_Name("zelk");
  }
  // Parses and returns the state with the messages written.
  std::pair<Options::Option_State, std::string> P(const std::string& o) {
    testing::internal::CaptureStderr();
    Options::Option_State s = Parse_Option(o);
    return {s, testing::internal::GetCapturedStderr()};
  }
};

TEST_F(OptionsTest, Standards) {
  // Selecting a standard clears relaxed rules, so a later --std cancels an earlier -frelaxed.
  EXPECT_EQ(P("--std=08").first, Options::Option_Ok);
  EXPECT_EQ(Flags::Vhdl_Std, Flags::Vhdl_08);
  EXPECT_FALSE(Flags::Flag_Relaxed_Rules);
  P("-frelaxed");
  EXPECT_TRUE(Flags::Flag_Relaxed_Rules);
  P("--std=08");
  EXPECT_FALSE(Flags::Flag_Relaxed_Rules);
  // "93c" selects VHDL-93 with both relaxed flags set.
  P("--std=93c");
  EXPECT_EQ(Flags::Vhdl_Std, Flags::Vhdl_93);
  EXPECT_TRUE(Flags::Flag_Relaxed_Rules && Flags::Flag_Relaxed_Files87);
  // "00" and "02" are both accepted.
  EXPECT_EQ(P("--std=00").first, Options::Option_Ok);
  EXPECT_EQ(P("--std=02").first, Options::Option_Ok);
  EXPECT_EQ(Flags::Vhdl_Std, Flags::Vhdl_02);
}

TEST_F(OptionsTest, BadStandards) {
  struct Case {
    const char* opt;
    const char* msg;
  } cases[] = {
      {"--std=7", "zelk:error: unknown language standard. Should be one of: 87, 93, 02, 08, 19\n"},
      {"--std=1993", "zelk:error: unknown language standard. Should be one of: 87, 93, 02, 08, 19\n"},
      {"--std=98", "zelk:error: unknown language standard: 98. Should be one of: 87, 93, 02, 08, 19\n"},
  };
  // A value of one digit or of four digits gets the plain message, while the two-digit "98" is
  // named in it; a rejected standard leaves relaxed rules off.
  for (const Case& c : cases) {
    auto [st, msg] = P(c.opt);
    EXPECT_EQ(st, Options::Option_Err) << c.opt;
    EXPECT_EQ(msg, c.msg) << c.opt;
    EXPECT_FALSE(Flags::Flag_Relaxed_Rules);
  }
}

TEST_F(OptionsTest, Warnings) {
  // An unknown name after -W or -Werror=, even an empty one, is an error naming the text, while a
  // bare -W and --work= are left as unknown options.
  EXPECT_EQ(P("-Wfoo"), std::make_pair(Options::Option_Err, std::string("zelk:error: unknown warning identifier: foo\n")));
  EXPECT_EQ(P("-Werror="), std::make_pair(Options::Option_Err, std::string("zelk:error: unknown warning identifier: \n")));
  EXPECT_EQ(P("-W").first, Options::Option_Unknown);
  EXPECT_EQ(P("--work=").first, Options::Option_Unknown);
  P("-Wno-all");
  for (int i = 1; i <= Errorout::Msgid_Last_Warnid; i++)
    EXPECT_TRUE(Errorout::Is_Warning_Enabled(static_cast<Errorout::Msgid_Type>(i)));
  // "reserved" is the short name for reserved-word, and --warn-no-x is the long form of -Wno-x.
  P("-Wno-reserved");
  EXPECT_FALSE(Errorout::Is_Warning_Enabled(Errorout::Warnid_Reserved_Word));
  P("--warn-no-hide");
  EXPECT_FALSE(Errorout::Is_Warning_Enabled(Errorout::Warnid_Hide));
  // -Werror=x both enables x and promotes it; -Wno-error=x removes the promotion.
  P("-Werror=hide");
  EXPECT_TRUE(Errorout::Is_Warning_Enabled(Errorout::Warnid_Hide));
  EXPECT_TRUE(Errorout::Is_Warning_Error(Errorout::Warnid_Hide));
  P("-Wno-error=hide");
  EXPECT_FALSE(Errorout::Is_Warning_Error(Errorout::Warnid_Hide));
  // Plain -Werror promotes the generic warning and named warnings such as port.
  P("-Werror");
  EXPECT_TRUE(Errorout::Is_Warning_Error(Errorout::Msgid_Warning));
  EXPECT_TRUE(Errorout::Is_Warning_Error(Errorout::Warnid_Port));
}

TEST_F(OptionsTest, NumericOptions) {
  // Tab stops must lie between 1 and 120; a text with a sign or a letter is not taken as a number.
  EXPECT_EQ(P("-ftabstop=0").second, "zelk:error: incorrect value for -ftabstop\n");
  EXPECT_EQ(P("-ftabstop=121").second, "zelk:error: incorrect value for -ftabstop\n");
  EXPECT_EQ(P("-ftabstop=x").second, "zelk:error: numeric value expected after -ftabstop=\n");
  EXPECT_EQ(P("-ftabstop=-1").second, "zelk:error: numeric value expected after -ftabstop=\n");
  EXPECT_EQ(P("-ftabstop=120").first, Options::Option_Ok);
  EXPECT_EQ(Files_Map::Tab_Stop, 120);
  // Tab_Stop is put back by hand because SetUp does not reset it.
  Files_Map::Tab_Stop = 8;
  EXPECT_EQ(P("-fmax-errors=0").first, Options::Option_Ok);
  EXPECT_EQ(Errorout::Max_Nbr_Errors, 0);
  // The errors above were counted, and under a limit of 0 the next message would print only the
  // limit line, so the limit and the count are set back before the next error check.
  Errorout::Max_Nbr_Errors = 100;
  Errorout::Nbr_Errors = 0;
  EXPECT_EQ(P("-fmax-errors=abc").second, "zelk:error: numeric value expected after -fmax-errors=\n");
  // A value too large for the counter is rejected.
  EXPECT_EQ(P("-fmax-errors=99999999999999999999").first, Options::Option_Err);
}

TEST_F(OptionsTest, LibraryPaths) {
  // -P with nothing after it, with or without "=", is an error whose message names the form used.
  EXPECT_EQ(P("-P").second, "zelk:error: missing directory after -P\n");
  EXPECT_EQ(P("-P=").second, "zelk:error: missing directory after -P=\n");
  int n = Libraries::Get_Nbr_Search_Paths();
  P("-P=lib");
  // Both forms add "lib" with a trailing "/", and adding the same directory twice keeps both
  // entries; new paths are numbered from n + 1.
  P("-Plib");
  EXPECT_EQ(Libraries::Get_Nbr_Search_Paths(), n + 2);
  EXPECT_EQ(Libraries::Get_Search_Path(n + 1), Libraries::Get_Search_Path(n + 2));
  EXPECT_EQ(Name_Table::Image(Libraries::Get_Search_Path(n + 1)), "lib/");
}

TEST_F(OptionsTest, ExactOptionsAndUnknown) {
  EXPECT_EQ(P("-fno-caret-diagnostics").first, Options::Option_Ok);
  EXPECT_FALSE(Flags::Flag_Caret_Diagnostics);
  EXPECT_EQ(P("--ftime32").first, Options::Option_Ok);
  EXPECT_EQ(P("--finteger64").first, Options::Option_Ok);
  // Create_Flag_String rebuilds the text from the current flags; compared with the default "93iT-"
  // in FlagStringDefault, --ftime32 and --finteger64 flip the case of two letters.
  Flags::Create_Flag_String();
  EXPECT_EQ(Flags::Flag_String, "93It-");
  EXPECT_EQ(P("--no-such-option").first, Options::Option_Unknown);
}

TEST_F(OptionsTest, FlagStringDefault) {
  Flags::Create_Flag_String();
  // The first two characters follow the standard: "93" by default and "08" after --std=08.
  EXPECT_EQ(Flags::Flag_String, "93iT-");
  P("--std=08");
  Flags::Create_Flag_String();
  EXPECT_EQ(Flags::Flag_String, "08iT-");
}

TEST_F(OptionsTest, HelpTexts) {
  testing::internal::CaptureStdout();
  Options::Help_Warnings();
  std::string out = testing::internal::GetCapturedStdout();
  // The first line explains the '*' mark.
  EXPECT_EQ(out.substr(0, out.find('\n')), "Warnings ('*' means on by default):");
  // Names are padded to one column before their description, and '*' follows the name of each
  // warning that is on by default; sensitivity has no '*', which matches it printing nothing in
  // the error tests.
  EXPECT_NE(out.find("\n  -Wlibrary*             redefinition of a design unit\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  -Wunhandled-attribute* attribute is not handled (in synthesis)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  -Wsensitivity          incomplete sensitivity list\n"), std::string::npos) << out;
  testing::internal::CaptureStdout();
  Options::Disp_Help();
  out = testing::internal::GetCapturedStdout();
  // The general help points to help-warnings.
  EXPECT_NE(out.find("  -Wx or --warn-x    enable a warning (see help-warnings\n"), std::string::npos);
}

}  // namespace
