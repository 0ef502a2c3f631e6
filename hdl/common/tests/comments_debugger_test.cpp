// Comments attached to nodes, and the debugger command interpreter.

#include <gtest/gtest.h>

#include <cstdio>

#include "common/debuggers.h"
#include "common/file_comments.h"
#include "testkit.h"

namespace {

using namespace File_Comments;

// Comments of source file 1 attach to node 10 on its own line and the following line until a blank
// line, then wait for the next node.
TEST(FileComments, SameLineBlockAndTrailing) {
  Initialize();
  Comment_Init_Scan(1);
  // "signal a; -- c1" then "-- c2" on the next line, a blank line, "-- c3", then node 20.
  Gather_Comments_Line(0, 10);  // node 10 recorded on the line starting at 0
  Add_Comment(10, 14, 0);       // same line: belongs to node 10
  Comment_Newline(0);
  Add_Comment(16, 20, 16);      // next line: still node 10
  Comment_Newline(16);
  // Newline at 22 right after the one at 16 makes a blank line, which ends node 10's comments.
  Comment_Newline(22);          // blank line: back to waiting
  Add_Comment(23, 27, 23);
  Comment_Newline(23);
  Gather_Comments_Block(20);    // c3 goes to node 20
  Add_Comment(40, 45, 40);      // trailing, no node follows
  Comment_Newline(40);
  Gather_Comments_End();
  Sort_Comments_By_Node();
  // Node 10 gets c1 (start 10), then c2 (start 16), and nothing more.
  Comment_Index i = Find_First_Comment(1, 10);
  ASSERT_NE(i, 0);
  EXPECT_EQ(Get_Comment_Start(1, i), 10);
  i = Get_Next_Comment(1, i);
  ASSERT_NE(i, 0);
  EXPECT_EQ(Get_Comment_Start(1, i), 16);
  EXPECT_EQ(Get_Next_Comment(1, i), 0);
  i = Find_First_Comment(1, 20);
  ASSERT_NE(i, 0);
  EXPECT_EQ(Get_Comment_Start(1, i), 23);
  // The trailing comment at 40 is still counted, which gives four in all.
  EXPECT_EQ(Get_Nbr_Comments(1), 4);
  // An unknown source file has no comments, shown by 0.
  EXPECT_EQ(Find_First_Comment(9, 10), 0);
  Comment_Close_Scan();
  // Once the scan is closed, adding a comment is an assertion failure.
  EXPECT_THROW(Add_Comment(0, 1, 0), Types::Assert_Failure);
}

TEST(FileComments, LeadingCommentsGoToNextNodeAndTrailingAreDropped) {
  Initialize();
  Comment_Init_Scan(2);
  Add_Comment(0, 5, 0);
  Comment_Newline(0);
  Add_Comment(7, 9, 7);
  Comment_Newline(7);
  // The two comments saved before node 5 are attached to it. Comment indexes start at 1.
  Gather_Comments_Block(Save_Comments(), 5);
  Gather_Comments_End();
  // This comment comes after Gather_Comments_End and is not counted.
  Add_Comment(30, 35, 30);
  Gather_Comments_End();
  Sort_Comments_By_Node();
  EXPECT_EQ(Get_Nbr_Comments(2), 2);
  EXPECT_EQ(Find_First_Comment(2, 5), 1);
  EXPECT_EQ(Get_Next_Comment(2, 1), 2);
}

// Debugger commands used by the tests.
std::vector<std::string> calls;
// Records the rest of the line after the command word, leading space included: "whe 1 2" gives
// "where: 1 2".
void Where_Proc(std::string_view line) { calls.push_back("where:" + std::string(line)); }
void Step_Proc(std::string_view) {
  calls.push_back("step");
  // Setting Last_Command makes an empty line run step again.
  Debuggers::Last_Command = Step_Proc;
}
// Setting the quit status ends Debug_Loop.
void Quit_Proc(std::string_view) { Debuggers::Command_Status = Debuggers::Status_Quit; }
// Command_Error stops this command only; the loop goes on reading lines.
void Fail_Proc(std::string_view) { throw Debuggers::Command_Error(); }

// Entries chain through their next pointers in the order where, step, info, fail, quit. Info's
// submenu holds only signals. A '*' marks the shortest prefix that is accepted.
Debuggers::Menu_Entry info_sig{Debuggers::Menu_Command, "s*ignals", "", nullptr, Where_Proc, nullptr};
Debuggers::Menu_Entry quit_e{Debuggers::Menu_Command, "q*uit", "", nullptr, Quit_Proc, nullptr};
Debuggers::Menu_Entry fail_e{Debuggers::Menu_Command, "fail", "", &quit_e, Fail_Proc, nullptr};
Debuggers::Menu_Entry info_e{Debuggers::Menu_Submenu, "i*nfo", "", &fail_e, nullptr, &info_sig};
Debuggers::Menu_Entry step_e{Debuggers::Menu_Command, "s*tep", "", &info_e, Step_Proc, nullptr};
Debuggers::Menu_Entry where_e{Debuggers::Menu_Command, "w*here", "", &step_e, Where_Proc, nullptr};
Debuggers::Menu_Entry top{Debuggers::Menu_Submenu, "top", "", nullptr, nullptr, &where_e};

// A word matches when it holds at least the part before '*' and is a prefix of the full name.
// Without a '*', as in "fail", the whole name is needed.
TEST(Debuggers, Matching) {
  EXPECT_EQ(Debuggers::Find_Menu(&top, "w"), &where_e);
  EXPECT_EQ(Debuggers::Find_Menu(&top, "whe"), &where_e);
  EXPECT_EQ(Debuggers::Find_Menu(&top, "where"), &where_e);
  EXPECT_EQ(Debuggers::Find_Menu(&top, "wherex"), nullptr);
  EXPECT_EQ(Debuggers::Find_Menu(&top, "x"), nullptr);
  EXPECT_EQ(Debuggers::Find_Menu(&top, "fai"), nullptr);
  EXPECT_EQ(Debuggers::Find_Menu(&top, "fail"), &fail_e);
}

TEST(Debuggers, LoopRepeatsAndReports) {
  testkit::TempDir d;
  std::string in = d.write("in.txt", "whe 1 2\n\nstep\n\nx\n\ninfo\ninfo sig\nfail\n   \nhelp\nq\nwhere\n");
  ASSERT_NE(std::freopen(in.c_str(), "r", stdin), nullptr);
  Debuggers::Menu_Top = &top;
  calls.clear();
  testing::internal::CaptureStdout();
  Debuggers::Command_Status_Type st = Debuggers::Debug_Loop("> ");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, Debuggers::Status_Quit);
  // Only "step" repeats on an empty line; the empty line after the unknown "x" adds no call. "info
  // sig" runs Where_Proc with nothing after it, and "where" after "q" is never run.
  EXPECT_EQ(calls, (std::vector<std::string>{"where: 1 2", "step", "step", "where:"}));
  EXPECT_NE(out.find("command 'x' not found\n"), std::string::npos) << out;
  EXPECT_NE(out.find("missing command for submenu info\n"), std::string::npos) << out;
  // A line of spaces is reported as a missing submenu command, with the spaces themselves shown.
  EXPECT_NE(out.find("missing command for submenu    \n"), std::string::npos) << out;
  EXPECT_NE(out.find("command 'help' not found\n"), std::string::npos) << out;
  // End of input quits.
  std::string empty = d.write("empty.txt", "");
  ASSERT_NE(std::freopen(empty.c_str(), "r", stdin), nullptr);
  testing::internal::CaptureStdout();
  // An empty input quits at once.
  EXPECT_EQ(Debuggers::Debug_Loop("> "), Debuggers::Status_Quit);
  testing::internal::GetCapturedStdout();
}

TEST(Debuggers, Help) {
  Debuggers::Menu_Top = &top;
  testing::internal::CaptureStdout();
  Debuggers::Help_Proc("");
  // Top-level entries are listed in chain order, with submenus marked "(menu)".
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "This is the help command\nw*here\ns*tep\ni*nfo (menu)\nfail\nq*uit\n");
  testing::internal::CaptureStdout();
  // With a name after it, help lists that submenu's entries; a plain command is reported as not
  // being a submenu.
  Debuggers::Help_Proc(" info");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "This is the help command\ns*ignals\n");
  testing::internal::CaptureStdout();
  Debuggers::Help_Proc(" where");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "This is the help command\nMenu entry w*here is not a submenu\n");
}

}  // namespace
