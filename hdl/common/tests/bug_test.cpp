// The internal-error report.

#include <gtest/gtest.h>

#include "common/bug.h"
#include "common/types.h"

namespace {

TEST(Bug, BoxWithoutException) {
  Bug::Set_Command_Line({"zelk"});
  testing::internal::CaptureStderr();
  Bug::Disp_Bug_Box(nullptr);
  std::string out = testing::internal::GetCapturedStderr();
  // The heading line is 68 characters, newlines included, and names the program in upper case from
  // the first command-line word.
  EXPECT_EQ(out.substr(0, 68), "\n******************** ZELK Bug occurred ***************************\n");
  // The command line follows "Command line:", and a line of 66 asterisks closes the box.
  EXPECT_NE(out.find("\nCommand line:\nzelk\n" + std::string(66, '*') + "\n"), std::string::npos) << out;
  // Without an exception no "Exception" line appears.
  EXPECT_EQ(out.find("Exception "), std::string::npos);
}

TEST(Bug, BoxWithException) {
  Bug::Set_Command_Line({"zelk", "-a", "x.vhd"});
  testing::internal::CaptureStderr();
  Types::Internal_Error e("broken rule", "unit.cpp", 12);
  Bug::Disp_Bug_Box(&e);
  std::string out = testing::internal::GetCapturedStderr();
  // Command-line words are joined by spaces, and the exception is named TYPES.INTERNAL_ERROR.
  EXPECT_NE(out.find("\nzelk -a x.vhd\nException TYPES.INTERNAL_ERROR raised\nException information:\n"), std::string::npos)
      << out;
  // The exception's text is shown as file:line: message.
  EXPECT_NE(out.find("unit.cpp:12: broken rule"), std::string::npos) << out;
}

// A failing HDL_ASSERT throws a std::exception, and the report prints the box and returns status
// 2.
TEST(Bug, EndsWithStatusTwo) {
  EXPECT_EXIT(
      {
        try {
          HDL_ASSERT(1 + 1 == 3);
        } catch (const std::exception& e) {
          std::exit(Bug::Report_Internal_Error(&e));
        }
      },
      testing::ExitedWithCode(2), "ZELK Bug occurred");
}

TEST(Bug, CompilerVersionFilter) {
  // Text after the closing parenthesis is cut, text from ';' on is cut, and a long version is cut
  // to 46 characters.
  EXPECT_EQ(Bug::Filter_Compiler_Version("GCC 12.2.0 (Debian 12.2.0-14) extra"), "GCC 12.2.0 (Debian 12.2.0-14)");
  EXPECT_EQ(Bug::Filter_Compiler_Version("abc;def"), "abc");
  EXPECT_EQ(Bug::Filter_Compiler_Version(std::string(60, 'a')).size(), 46u);
}

}  // namespace
