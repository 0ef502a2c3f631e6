// Diagnostics: filtering, promotion, the error limit, %-directives and the console layout.

#include <gtest/gtest.h>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/str_table.h"

namespace {

using namespace Errorout;

// Each test starts from fresh name, string and file tables, cleared diagnostic state and flags,
// colour off, the console handler installed and the program name "zelk", so every expected stderr
// text can be compared byte for byte.
class ErroroutTest : public ::testing::Test {
 protected:
  // Install_Console_Handler comes after Errorout::Reset because a reset leaves no handler (see
  // NoHandlerIsInternalError) and reporting without one throws. Colour is switched off after
  // Flags::Reset so the reset cannot override it. Tab_Stop is fixed at 8 because the caret columns
  // depend on it.
  void SetUp() override {
    Name_Table::Initialize();
    Str_Table::Initialize();
    Files_Map::Initialize();
    Files_Map::Tab_Stop = 8;
    Errorout::Reset();
    Errorout::Console::Reset();
    Flags::Reset();
    Flags::Flag_Color_Diagnostics = Flags::Off;
    Install_Console_Handler();
    Set_Program_Name("zelk");
  }
  // A source file of several lines, with every line start recorded.
  Types::Source_File_Entry Source(const std::string& name, const std::string& text) {
    // The buffer gets two bytes beyond the text, as a read file also gets (a ten-byte file has a
    // buffer length of 12 in the files map tests), while the file length covers the text alone.
    Types::Source_File_Entry f = Files_Map::Create_Source_File_Entry(
        Types::Null_Identifier, Name_Table::Get_Identifier(name), static_cast<Types::Source_Ptr>(text.size() + 2));
    std::copy(text.begin(), text.end(), Files_Map::Get_File_Buffer(f));
    Files_Map::Set_File_Length(f, static_cast<Types::Source_Ptr>(text.size()));
    std::int32_t line = 1;
    for (std::size_t i = 0; i < text.size(); i++)
      if (text[i] == '\n') Files_Map::File_Add_Line_Number(f, ++line, static_cast<Types::Source_Ptr>(i + 1));
    return f;
  }
  // Converts a byte offset within f into the global location that diagnostics take.
  Location_Type Loc(Types::Source_File_Entry f, int pos) { return Files_Map::File_Pos_To_Location(f, pos); }
  // The console handler writes diagnostics to stderr, so capturing stderr around fn yields exactly
  // the text the reports produce.
  std::string Run(const std::function<void()>& fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(ErroroutTest, OptionErrorWithProgramName) {
  EXPECT_EQ(Run([] { Error_Msg_Option("unknown option"); }), "zelk:error: unknown option\n");
  // Console::Reset drops the program name set in SetUp, so the second message has no "zelk:"
  // prefix at all.
  Console::Reset();
  EXPECT_EQ(Run([] { Error_Msg_Option("no name"); }), "error: no name\n");
}

TEST_F(ErroroutTest, SemanticErrorWithCaret) {
  auto f = Source("top.vhdl", "entity top is\n  port (a : bit);\nend;\n");
  std::string out = Run([&] {
    Report_Message(Msgid_Error, Semantic, Make_Earg_Coord(Loc(f, 16)), "bad %i here", {Make_Earg_Id(Name_Table::Get_Identifier("a"))});
  });
  EXPECT_EQ(out, "top.vhdl:2:3:error: bad \"a\" here\n  port (a : bit);\n  ^\n");
  // Each report at Msgid_Error raises Nbr_Errors.
  EXPECT_EQ(Nbr_Errors, 1);
}

TEST_F(ErroroutTest, CaretUnderTabExpandedColumn) {
  // Offset 1 is the x after a leading tab; with Tab_Stop 8 the tab takes the text to column 9. The
  // echoed line shows the tab as eight spaces so that the caret still lines up.
  auto f = Source("t.vhd", "\tx <= y;\n");
  std::string out = Run([&] { Report_Message(Msgid_Error, Semantic, Make_Earg_Coord(Loc(f, 1)), "oops"); });
  EXPECT_EQ(out, "t.vhd:1:9:error: oops\n        x <= y;\n        ^\n");
  // Offset 0 is the tab itself, reported at column 1 with the caret in the first column.
  out = Run([&] { Report_Message(Msgid_Error, Semantic, Make_Earg_Coord(Loc(f, 0)), "first"); });
  EXPECT_EQ(out, "t.vhd:1:1:error: first\n        x <= y;\n^\n");
}

TEST_F(ErroroutTest, WarningSwitchSuffixAndOptions) {
  auto f = Source("w.vhd", "signal s;\n");
  // Offset 7 is the s, at column 8; Warnid_Hide adds its option name, the Warning_Image text, in
  // brackets.
  auto report = [&] { Report_Message(Warnid_Hide, Semantic, Make_Earg_Coord(Loc(f, 7)), "hidden"); };
  EXPECT_EQ(Run(report), "w.vhd:1:8:warning: hidden [-Whide]\nsignal s;\n       ^\n");
  // Turning off the option suffix and the caret drops both the bracketed name and the two source
  // lines.
  Flags::Flag_Diagnostics_Show_Option = false;
  Flags::Flag_Caret_Diagnostics = false;
  EXPECT_EQ(Run(report), "w.vhd:1:8:warning: hidden\n");
  // Without carets and without colour, errors at a position lose their class word.
  EXPECT_EQ(Run([&] { Report_Message(Msgid_Error, Semantic, Make_Earg_Coord(Loc(f, 7)), "bad"); }), "w.vhd:1:8: bad\n");
  // Notes keep their class word under the same flags.
  EXPECT_EQ(Run([&] { Report_Message(Msgid_Note, Semantic, Make_Earg_Coord(Loc(f, 7)), "see"); }), "w.vhd:1:8:note: see\n");
}

TEST_F(ErroroutTest, DisabledWarningsAndPromotion) {
  // Warnid_Sensitivity is off by default (its help line has no '*'), so the report prints nothing.
  EXPECT_EQ(Run([] { Report_Message(Warnid_Sensitivity, Option, No_Source_Coord, "off by default"); }), "");
  // Warning_Error promotes Warnid_Hide: it prints with "error:" and raises Nbr_Errors like any
  // error.
  Warning_Error(Warnid_Hide, true);
  EXPECT_EQ(Run([] { Report_Message(Warnid_Hide, Option, No_Source_Coord, "promoted"); }), "zelk:error: promoted\n");
  EXPECT_EQ(Nbr_Errors, 1);
  // Disabling all warnings still lets the plain Msgid_Warning and fatal messages print.
  Disable_All_Warnings();
  EXPECT_EQ(Run([] { Report_Message(Msgid_Warning, Option, No_Source_Coord, "plain"); }), "zelk:warning: plain\n");
  EXPECT_EQ(Run([] { Report_Message(Msgid_Fatal, Option, No_Source_Coord, "fatal"); }), "zelk:fatal: fatal\n");
}

TEST_F(ErroroutTest, ErrorLimit) {
  // With a limit of 2, errors 1 and 2 print, the third prints the limit line instead, and the
  // fourth prints nothing, yet Nbr_Errors counts all four.
  Max_Nbr_Errors = 2;
  std::string out = Run([] {
    for (int i = 1; i <= 4; i++) Error_Msg_Option("e%v", {Make_Earg_Int32(i)});
  });
  EXPECT_EQ(out, "zelk:error: e1\nzelk:error: e2\nzelk:error: error limit reached\n");
  EXPECT_EQ(Nbr_Errors, 4);
  // Reset also removes the console handler, so it has to be installed again before the next
  // report.
  Reset();
  Install_Console_Handler();
  // A limit of 0 means that even the first error prints only the limit line.
  Max_Nbr_Errors = 0;
  out = Run([] { Error_Msg_Option("never shown"); });
  EXPECT_EQ(out, "zelk:error: error limit reached\n");
  EXPECT_EQ(Nbr_Errors, 1);
}

TEST_F(ErroroutTest, DefaultLimitShowsHundredErrors) {
  // Under the default limit, the first 100 errors print one line each and the 101st prints the
  // limit line, giving 101 lines while all 105 are counted.
  std::string out = Run([] {
    for (int i = 0; i < 105; i++) Error_Msg_Option("x");
  });
  std::size_t lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
  EXPECT_EQ(lines, 101u);
  EXPECT_NE(out.find("zelk:error: error limit reached\n"), std::string::npos);
  EXPECT_EQ(Nbr_Errors, 105);
}

TEST_F(ErroroutTest, GroupsShowOneSuffixAndOneSourceLine) {
  auto f = Source("g.vhd", "a\nb\n");
  std::string out = Run([&] {
    // In a group, only the first message gets the option suffix and the source and caret lines;
    // later ones print their header alone.
    Report_Start_Group();
    Report_Message(Warnid_Port, Semantic, Make_Earg_Coord(Loc(f, 0)), "main");
    Report_Message(Msgid_Note, Semantic, Make_Earg_Coord(Loc(f, 2)), "related");
    Report_Message(Msgid_Error, Semantic, Make_Earg_Coord(Loc(f, 2)), "later error");
    Report_End_Group();
  });
  EXPECT_EQ(out, "g.vhd:1:1:warning: main [-Wport]\na\n^\ng.vhd:2:1:note: related\ng.vhd:2:1:error: later error\n");
  EXPECT_EQ(Nbr_Errors, 0);  // a later message of a group is not counted
  // Calling Report_End_Group with no group open is an assertion failure.
  EXPECT_THROW(Report_End_Group(), Types::Assert_Failure);
}

TEST_F(ErroroutTest, Directives) {
  auto f = Source("own.vhd", "line1\n    x\n");
  auto g = Source("pkg.vhdl", "p\n");
  // Create_String8 returns the id that the next appended characters get, so s names "str" and
  // Make_Earg_String8 reads its 3 characters.
  Types::String8_Id s = Str_Table::Create_String8();
  Str_Table::Append_String8_String("str");
  std::string out = Run([&] {
    // Each directive consumes one argument in order and %% takes none. %c and %s print quoted, %v
    // prints signed, unsigned and 64-bit integers in decimal, and %i on a character identifier
    // prints its quoted image within quotes.
    Report_Message(Msgid_Note, Semantic, Make_Earg_Coord(Loc(f, 0)), "%% %l %l %c %s %v %v %v %i",
                   {Make_Earg_Location(Loc(f, 10)), Make_Earg_Location(Loc(g, 0)), Make_Earg_Char('q'),
                    Make_Earg_String8(s, 3), Make_Earg_Int32(-5), Make_Earg_Uns32(0), Make_Earg_Int64(-1234567890123),
                    Make_Earg_Id(Name_Table::Get_Identifier_Char('c'))});
  });
  EXPECT_EQ(out, "own.vhd:1:1:note: % line 2:5 pkg.vhdl:1:1 'q' \"str\" -5 0 -1234567890123 \"'c'\"\nline1\n^\n");
}

TEST_F(ErroroutTest, DirectiveMisuseIsInternalError) {
  // Stderr is captured only to swallow any partial output the failing reports write.
  testing::internal::CaptureStderr();
  // A %i with an integer argument is an internal error. A lone trailing % and an argument with no
  // directive fail assertions. %n with no formatter registered is an internal error, and two
  // directives for one argument run past the argument list with a Constraint_Error.
  EXPECT_THROW(Error_Msg_Option("%i", {Make_Earg_Int32(1)}), Types::Internal_Error);
  EXPECT_THROW(Error_Msg_Option("100%"), Types::Assert_Failure);
  EXPECT_THROW(Error_Msg_Option("no directive", {Make_Earg_Int32(1)}), Types::Assert_Failure);
  EXPECT_THROW(Error_Msg_Option("%n", {Make_Earg_Vhdl_Node(2)}), Types::Internal_Error);
  EXPECT_THROW(Error_Msg_Option("%v %v", {Make_Earg_Int32(1)}), Types::Constraint_Error);
  testing::internal::GetCapturedStderr();
}

TEST_F(ErroroutTest, RegisteredFormatter) {
  static std::string seen;
  // The registered handler gets the directive character and the argument value, and writes its
  // text through Output_Message into the message being built.
  Register_Earg_Handler(Earg_Vhdl_Node, [](char c, const Error_Record&, std::uint32_t v) {
    seen = std::string(1, c);
    Output_Message("node" + std::to_string(v));
  });
  EXPECT_EQ(Run([] { Error_Msg_Option("got %n", {Make_Earg_Vhdl_Node(7)}); }), "zelk:error: got node7\n");
  EXPECT_EQ(seen, "n");
  // A second registration for the same kind is an internal error, and a null handler is rejected
  // with Constraint_Error.
  EXPECT_THROW(Register_Earg_Handler(Earg_Vhdl_Node, [](char, const Error_Record&, std::uint32_t) {}),
               Types::Internal_Error);
  EXPECT_THROW(Register_Earg_Handler(Earg_Location, nullptr), Types::Constraint_Error);
}

TEST_F(ErroroutTest, WarningNames) {
  // Images are lower case, with words joined by hyphens.
  EXPECT_EQ(Warning_Image(Warnid_Missing_Wait), "missing-wait");
  EXPECT_EQ(Warning_Image(Warnid_Library), "library");
  EXPECT_EQ(Warning_Value("hide"), Warnid_Hide);
  // Lookup is case sensitive; an unknown name yields Msgid_Warning, which serves as the "not
  // found" value.
  EXPECT_EQ(Warning_Value("Hide"), Msgid_Warning);
  // "reserved", "no-wait" and "no-assoc" are accepted as alternate names.
  EXPECT_EQ(Warning_Value("reserved"), Warnid_Reserved_Word);
  EXPECT_EQ(Warning_Value("reserved-word"), Warnid_Reserved_Word);
  EXPECT_EQ(Warning_Value("no-wait"), Warnid_Missing_Wait);
  EXPECT_EQ(Warning_Value("no-assoc"), Warnid_Missing_Assoc);
  // The generic Msgid_Warning has no option name, so asking for its image is a Constraint_Error.
  EXPECT_THROW(Warning_Image(Msgid_Warning), Types::Constraint_Error);
  // The saved setting brings back the enable flags that Disable_All_Warnings cleared.
  Warnings_Setting s = Save_Warnings_Setting();
  Disable_All_Warnings();
  EXPECT_FALSE(Is_Warning_Enabled(Warnid_Library));
  Restore_Warnings_Setting(s);
  EXPECT_TRUE(Is_Warning_Enabled(Warnid_Library));
}

TEST_F(ErroroutTest, SourceIdentifierKeepsUserCase) {
  auto f = Source("c.vhd", "signal Clk : bit;\n");
  Name_Table::Name_Id clk = Name_Table::Get_Identifier("clk");
  // With a location, the text is read from the source, so the user's "Clk" is kept. Without one,
  // the table text "clk" is used, and the null identifier 0 gives no text.
  EXPECT_EQ(Source_Identifier_Image(clk, Loc(f, 7)), "Clk");
  EXPECT_EQ(Source_Identifier_Image(clk, Types::No_Location), "clk");
  EXPECT_EQ(Source_Identifier_Image(0, Loc(f, 7)), "");
}

TEST_F(ErroroutTest, ColourSequences) {
  Flags::Flag_Color_Diagnostics = Flags::On;
  // With colour on, the program name, the class word and the message text each get their own
  // escape sequence, and the line ends with a reset before the line feed.
  EXPECT_EQ(Run([] { Error_Msg_Option("c"); }), "\033[1mzelk:\033[1;31merror:\033[0;1m c\033[0m\n");
}

TEST_F(ErroroutTest, NoHandlerIsInternalError) {
  // Reset leaves no handler installed, and reporting without one is an internal error rather than
  // being silent.
  Reset();
  EXPECT_THROW(Error_Msg_Option("x"), Types::Internal_Error);
}

}  // namespace
