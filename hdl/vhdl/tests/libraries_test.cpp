// Design libraries: index files written and read back, malformed index files, safe saving,
// and the updates of the work library when units are added.

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <regex>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "testkit.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes_walk.h"
#include "vhdl/vhdl_nodes.h"

namespace {

using namespace Vhdl::Nodes;

// Each test runs inside its own temporary directory, made current so the relatively named index
// files land there, with options, flags and console messages reset.
class LibrariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    old_cwd_ = ::getcwd(buf, sizeof buf);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    Errorout::Reset();
    Errorout::Console::Reset();
    Flags::Reset();
    Flags::Flag_Color_Diagnostics = Flags::Off;
    Options::Initialize();
    Errorout::Install_Console_Handler();
    Errorout::Set_Program_Name("zelk");
    // A header-only std index is enough for Load_Std_Library to succeed.
    dir_.write("std-obj93.cf", "v 4\n");
  }
  // Restores the working directory saved in SetUp.
  void TearDown() override { ASSERT_EQ(::chdir(old_cwd_.c_str()), 0); }

  // Std must load first; the work library then reads work-obj93.cf when the test has written one.
  void Load_Libraries() {
    ASSERT_TRUE(Libraries::Load_Std_Library());
    Libraries::Load_Work_Library();
  }

  // A source file with every line start recorded, and its design file node.
  Iir Source(const std::string& name, const std::string& text) {
    dir_.write(name, text);
    Types::Source_File_Entry f = Files_Map::Read_Source_File(Files_Map::Get_Home_Directory(), Name_Table::Get_Identifier(name));
    EXPECT_NE(f, 0u);
    std::int32_t line = 1;
    Files_Map::File_Add_Line_Number(f, 1, 0);
    for (std::size_t i = 0; i < text.size(); i++)
      if (text[i] == '\n') Files_Map::File_Add_Line_Number(f, ++line, static_cast<Types::Source_Ptr>(i + 1));
    // This node belongs to no library; Add_Unit_To_Work_Library finds or creates the real design
    // file by name and directory.
    Iir df = Create_Iir(Iir_Kind_Design_File);
    Set_Design_File_Source(df, f);
    Set_Design_File_Filename(df, Name_Table::Get_Identifier(name));
    return df;
  }

  // An analysed unit of DF starting at byte POS of its source.
  Iir Unit(Iir df, Iir_Kind kind, const std::string& name, int pos, const std::string& entity = "") {
    Iir du = Create_Iir(Iir_Kind_Design_Unit);
    Iir lu = Create_Iir(kind);
    Set_Identifier(lu, Name_Table::Get_Identifier(name));
    Set_Identifier(du, Name_Table::Get_Identifier(name));
    if (kind == Iir_Kind_Architecture_Body) {
      Iir en = Create_Iir(Iir_Kind_Simple_Name);
      Set_Identifier(en, Name_Table::Get_Identifier(entity));
      Set_Entity_Name(lu, en);
    }
    Set_Library_Unit(du, lu);
    Set_Design_Unit(lu, du);
    Set_Design_File(du, df);
    Set_Location(du, Files_Map::File_Pos_To_Location(Get_Design_File_Source(df), pos));
    // The library unit is located at its identifier.
    const char* src = Files_Map::Get_File_Source(Get_Design_File_Source(df));
    std::string text(src, static_cast<std::size_t>(Files_Map::Get_File_Length(Get_Design_File_Source(df))));
    // The identifier is searched as " NAME" from POS and located one byte later; in "entity e is
    // end;" from 0 that is byte 6 + 1 = 7, reported as column 8.
    std::size_t at = text.find(" " + name, static_cast<std::size_t>(pos));
    Set_Location(lu, Files_Map::File_Pos_To_Location(Get_Design_File_Source(df), static_cast<int>(at + 1)));
    // Date 6 with state Date_Extern is the pair Add_Unit_To_Work_Library turns into a fresh
    // library date.
    Set_Date(du, 6);
    Set_Date_State(du, Date_Extern);
    return du;
  }

  static std::string Mask_Stamps(const std::string& s) {
    // Analysis time stamps are quoted as 14 digits, a dot and 3 digits; masking them lets saved
    // indexes be compared across runs.
    return std::regex_replace(s, std::regex("\"[0-9]{14}\\.[0-9]{3}\""), "\"<STAMP>\"");
  }

  // Captures what FN writes to stderr, where the console handler prints messages.
  std::string Run(const std::function<void()>& fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
  }

  testkit::TempDir dir_;
  std::string old_cwd_;
};

TEST_F(LibrariesTest, EmptyLibraryIsOneLine) {
  Load_Libraries();
  // A freshly loaded empty work library has date 10, so the first unit added gets 11.
  EXPECT_EQ(Get_Date(Libraries::Work_Library), 10);
  Libraries::Save_Work_Library();
  EXPECT_EQ(dir_.read("work-obj93.cf"), "v 4\n");
}

TEST_F(LibrariesTest, WriteAndReadBack) {
  Load_Libraries();
  Iir df = Source("counter.vhdl", "library ieee;\n\nentity counter is\nend;\n\narchitecture rtl of counter is\nbegin\nend;\n");
  Libraries::Add_Unit_To_Work_Library(Unit(df, Iir_Kind_Entity_Declaration, "counter", 15));
  Libraries::Add_Unit_To_Work_Library(Unit(df, Iir_Kind_Architecture_Body, "rtl", 39, "counter"));
  Iir df2 = Source("util.vhdl", "package util is\nend;\n");
  Iir pkg = Unit(df2, Iir_Kind_Package_Declaration, "util", 0);
  // Need_Body must survive the write and the read, checked after reloading.
  Set_Need_Body(Get_Library_Unit(pkg), true);
  Libraries::Add_Unit_To_Work_Library(pkg);
  Libraries::Save_Work_Library();
  std::string first = Mask_Stamps(dir_.read("work-obj93.cf"));
  std::string err = testkit::compare_golden(first, std::string(TEST_DATA_DIR) + "/golden/work-obj93.cf");
  EXPECT_TRUE(err.empty()) << err;

  // Read back in a fresh front end, then save: the file lines come back in reverse order.
  Options::Initialize();
  Load_Libraries();
  Iir lib = Libraries::Work_Library;
  // The reloaded library date is 13, util's date, and rtl keeps its 12.
  EXPECT_EQ(Get_Date(lib), 13);
  Iir f = Get_Design_File_Chain(lib);
  ASSERT_NE(f, Null_Iir);
  EXPECT_EQ(Name_Table::Image(Get_Design_File_Filename(f)), "counter.vhdl");
  f = Libraries::Find_Design_File(lib, Name_Table::Get_Identifier("util.vhdl"));
  ASSERT_NE(f, Null_Iir);
  Iir u = Get_First_Design_Unit(f);
  EXPECT_EQ(Get_Date_State(u), Date_Disk);
  EXPECT_TRUE(Get_Need_Body(Get_Library_Unit(u)));
  EXPECT_EQ(Get_Design_Unit_Source_Line(u), 1);
  Iir ent = Libraries::Find_Primary_Unit(lib, Name_Table::Get_Identifier("counter"));
  ASSERT_NE(ent, Null_Iir);
  EXPECT_EQ(Get_Design_Unit_Source_Line(ent), 3);
  EXPECT_EQ(Get_Design_Unit_Source_Pos(ent), 15);
  Iir arch = Libraries::Find_Secondary_Unit(ent, Name_Table::Get_Identifier("rtl"));
  ASSERT_NE(arch, Null_Iir);
  EXPECT_EQ(Get_Date(arch), 12);
  EXPECT_EQ(Libraries::Find_Unique_Entity(Name_Table::Get_Identifier("counter")), ent);
  Libraries::Save_Work_Library();
  std::string second = Mask_Stamps(dir_.read("work-obj93.cf"));
  // A second reversal restores the first order, which the third save below checks.
  EXPECT_NE(second, first);
  Options::Initialize();
  Load_Libraries();
  Libraries::Save_Work_Library();
  EXPECT_EQ(Mask_Stamps(dir_.read("work-obj93.cf")), first);
}

TEST_F(LibrariesTest, QuotesInNamesAreEscaped) {
  Load_Libraries();
  Iir df = Source("we\"ird.vhd", "entity e is end;\n");
  Libraries::Add_Unit_To_Work_Library(Unit(df, Iir_Kind_Entity_Declaration, "e", 0));
  Libraries::Save_Work_Library();
  std::string text = dir_.read("work-obj93.cf");
  // A quote inside a file name is doubled in the index and undoubled on reading.
  EXPECT_NE(text.find("\"we\"\"ird.vhd\""), std::string::npos) << text;
  Options::Initialize();
  Load_Libraries();
  Iir f = Get_Design_File_Chain(Libraries::Work_Library);
  ASSERT_NE(f, Null_Iir);
  EXPECT_EQ(Name_Table::Image(Get_Design_File_Filename(f)), "we\"ird.vhd");
}

TEST_F(LibrariesTest, MalformedIndexFilesAreBadLibraryFiles) {
  // Cases: wrong version, wrong header letter, a unit before any file line, a short checksum, a
  // negative line, an unknown unit kind, a missing semicolon, an oversized date, an unknown
  // trailing word, an unterminated string and a bad directory token.
  const char* cases[] = {
      "v 3\n",
      "x 4\n",
      "v 4\n  entity e at 1( 0) + 0 on 10;\n",
      "v 4\nfile . \"a.vhd\" \"0123\" \"20240101000000.000\":\n",
      "v 4\nfile . \"a.vhd\" \"0123456789012345678901234567890123456789\" \"20240101000000.000\":\n  entity e at -1( 0) + 0 on 10;\n",
      "v 4\nfile . \"a.vhd\" \"0123456789012345678901234567890123456789\" \"20240101000000.000\":\n  signal e at 1( 0) + 0 on 10;\n",
      "v 4\nfile . \"a.vhd\" \"0123456789012345678901234567890123456789\" \"20240101000000.000\":\n  entity e at 1( 0) + 0 on 10\n",
      "v 4\nfile . \"a.vhd\" \"0123456789012345678901234567890123456789\" \"20240101000000.000\":\n  entity e at 1( 0) + 0 on 99999999999;\n",
      "v 4\nfile . \"a.vhd\" \"0123456789012345678901234567890123456789\" \"20240101000000.000\":\n  entity e at 1( 0) + 0 on 10 body;\n",
      "v 4\nfile . \"unterminated",
      "v 4\nfile % \"a.vhd\"",
  };
  for (const char* text : cases) {
    Options::Initialize();
    // Reset so each case's error count starts from zero.
    Errorout::Nbr_Errors = 0;
    dir_.write("work-obj93.cf", text);
    ASSERT_TRUE(Libraries::Load_Std_Library());
    std::string err;
    bool raised = false;
    testing::internal::CaptureStderr();
    try {
      Libraries::Load_Work_Library();
    } catch (const Errorout::Compilation_Error&) {
      raised = true;
    }
    err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(raised) << text;
    // Every malformed case yields the same single message and a Compilation_Error, whatever the
    // fault.
    EXPECT_EQ(err, "zelk:error: work-obj93.cf: bad library format\n") << text;
  }
}

// Random damage to a valid index file is either read or reported as a bad library file:
// never an internal error or a crash.
TEST_F(LibrariesTest, DamagedIndexFilesNeverCrash) {
  const std::string good =
      "v 4\nfile . \"a.vhd\" \"0123456789012345678901234567890123456789\" \"20240101000000.000\":\n"
      "  entity e at 3( 52) + 0 on 11;\n  architecture rtl of e at 10( 201) + 0 on 12;\n"
      "  package p at 1( 0) + 0 on 13 body;\n";
  // Fixed seed: the 400 damaged texts are the same on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  // Replacement and inserted characters come from those the index format uses.
  const std::string alphabet = "v4 \n\"():;+-.0123456789abcdefilnoprtuy/\\_#";
  for (int round = 0; round < 400; round++) {
    std::string text = good;
    // One to three edits per round, each a replace, delete or insert at a random position.
    int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !text.empty(); e++) {
      std::size_t pos = rng() % text.size();
      switch (rng() % 3) {
        case 0: text[pos] = alphabet[rng() % alphabet.size()]; break;
        case 1: text.erase(pos, 1); break;
        default: text.insert(pos, 1, alphabet[rng() % alphabet.size()]); break;
      }
    }
    Options::Initialize();
    dir_.write("work-obj93.cf", text);
    ASSERT_TRUE(Libraries::Load_Std_Library());
    testing::internal::CaptureStderr();
    try {
      Libraries::Load_Work_Library();
    } catch (const Errorout::Compilation_Error&) {
    } catch (const std::exception& ex) {
      // The capture is ended before FAIL returns from the test, leaving stderr as it was.
      testing::internal::GetCapturedStderr();
      FAIL() << "unexpected exception " << ex.what() << " for:\n" << text;
    }
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(LibrariesTest, CommentsAndBlankLinesAreIgnored) {
  dir_.write("work-obj93.cf",
             "v 4 -- header\n\nfile / \"/abs/a.vhd\" \"0123456789012345678901234567890123456789\" "
             "\"20240101000000.000\":\n  -- a comment\n  package p at 1( 0) + 0 on 11 body;\n");
  Load_Libraries();
  Iir f = Get_Design_File_Chain(Libraries::Work_Library);
  ASSERT_NE(f, Null_Iir);
  // A "/" directory field reads as the null directory used for absolute names.
  EXPECT_EQ(Get_Design_File_Directory(f), Types::Null_Identifier);
  // The single unit's date 11 becomes the library date.
  EXPECT_EQ(Get_Date(Libraries::Work_Library), 11);
}

TEST_F(LibrariesTest, FallbackChecksumAndStampReadBack) {
  dir_.write("work-obj93.cf",
             "v 4\nfile . \"s.vhd\" \"NO_CHECKSUM\" \"NULL_TS\":\n  entity s at 1( 0) + 0 on 10;\n");
  Load_Libraries();
  Iir f = Get_Design_File_Chain(Libraries::Work_Library);
  ASSERT_NE(f, Null_Iir);
  // The placeholder checksum and stamp read as 0 and are written back unchanged.
  EXPECT_EQ(Get_File_Checksum(f), 0u);
  EXPECT_EQ(Get_Analysis_Time_Stamp(f), 0u);
  Libraries::Save_Work_Library();
  EXPECT_EQ(dir_.read("work-obj93.cf"),
            "v 4\nfile . \"s.vhd\" \"NO_CHECKSUM\" \"NULL_TS\":\n  entity s at 1( 0) + 0 on 10;\n");
}

TEST_F(LibrariesTest, FailedSaveKeepsOldIndex) {
  Load_Libraries();
  Libraries::Save_Work_Library();
  // A directory in the way of the temporary file makes the save fail.
  ASSERT_TRUE(plat_mkdirs((dir_.path() + "/_work-obj93.cf").c_str()));
  // The failure surfaces as Option_Error with one message, and the index from the earlier save
  // stays as it was.
  std::string err = Run([] { EXPECT_THROW(Libraries::Save_Work_Library(), Options::Option_Error); });
  EXPECT_EQ(err, "zelk:error: cannot create library file for work\n");
  EXPECT_EQ(dir_.read("work-obj93.cf"), "v 4\n");
}

TEST_F(LibrariesTest, SaveDoesNotWriteThroughALink) {
  Load_Libraries();
  dir_.write("victim.txt", "keep me");
  // A symbolic link at the temporary path must not let the save overwrite the file it points to;
  // the index is still written.
  ASSERT_EQ(::symlink((dir_.path() + "/victim.txt").c_str(), (dir_.path() + "/_work-obj93.cf").c_str()), 0);
  Libraries::Save_Work_Library();
  EXPECT_EQ(dir_.read("victim.txt"), "keep me");
  EXPECT_EQ(dir_.read("work-obj93.cf"), "v 4\n");
}

TEST_F(LibrariesTest, ReplacementAndWarnings) {
  Load_Libraries();
  Iir a = Source("a.vhd", "package e is\nend;\n");
  // pkg gets 11 and ent 12; the entity from another file replaces the same-named package, so pkg
  // drops to 0 and the three warnings follow.
  Iir pkg = Unit(a, Iir_Kind_Package_Declaration, "e", 0);
  Libraries::Add_Unit_To_Work_Library(pkg);
  Iir b = Source("b.vhd", "entity e is\nend;\n");
  Iir ent = Unit(b, Iir_Kind_Entity_Declaration, "e", 0);
  std::string err = Run([&] { Libraries::Add_Unit_To_Work_Library(ent); });
  EXPECT_EQ(err,
            "b.vhd:1:1:warning: changing definition of a library unit: [-Wlibrary]\n"
            "entity e is\n^\n"
            "b.vhd:1:1:warning: package \"e\" is now entity \"e\"\n"
            "b.vhd:1:1:warning: package \"e\" was also defined in file \"a.vhd\"\n");
  EXPECT_EQ(Get_Date(pkg), 0);
  EXPECT_EQ(Libraries::Find_Primary_Unit(Libraries::Work_Library, Name_Table::Get_Identifier("e")), ent);
  // A package body never replaces its package.
  Iir c = Source("c.vhd", "package q is\nend;\npackage body q is\nend;\n");
  Iir q = Unit(c, Iir_Kind_Package_Declaration, "q", 0);
  Libraries::Add_Unit_To_Work_Library(q);
  Iir body = Unit(c, Iir_Kind_Package_Body, "q", 18);
  // q keeps 13, and the body, at 14, is found as q's secondary unit under the null name.
  Libraries::Add_Unit_To_Work_Library(body);
  EXPECT_EQ(Get_Date(q), 13);
  EXPECT_EQ(Libraries::Find_Secondary_Unit(q, Types::Null_Identifier), body);
  // Two architectures of one entity with the same name replace each other.
  Iir d = Source("d.vhd", "architecture a of e is begin end;\narchitecture a of e is begin end;\n");
  Iir a1 = Unit(d, Iir_Kind_Architecture_Body, "a", 0, "e");
  Libraries::Add_Unit_To_Work_Library(a1);
  Run([&] { Libraries::Add_Unit_To_Work_Library(Unit(d, Iir_Kind_Architecture_Body, "a", 34, "e")); });
  // a1 at 15 is replaced by the second a at 16; ent keeps 12, since replacing an architecture
  // obsoletes only units whose dependences name it.
  EXPECT_EQ(Get_Date(a1), 0);
  EXPECT_EQ(Get_Date(ent), 12);
}

TEST_F(LibrariesTest, SameFileRedefinition) {
  Load_Libraries();
  Iir a = Source("a.vhd", "entity e is end;\nentity e is end;\n");
  Iir first = Unit(a, Iir_Kind_Entity_Declaration, "e", 0);
  Libraries::Add_Unit_To_Work_Library(first);
  Iir second = Unit(a, Iir_Kind_Entity_Declaration, "e", 17);
  std::string err = Run([&] { Libraries::Add_Unit_To_Work_Library(second); });
  EXPECT_EQ(err,
            "a.vhd:2:1:warning: redefinition of a library unit in same design file: [-Wlibrary]\n"
            "entity e is end;\n^\n"
            "a.vhd:2:1:warning: entity \"e\" defined at line 1:8 is now entity \"e\"\n");
}

TEST_F(LibrariesTest, ReplacingAUnitObsoletesItsDependents) {
  Load_Libraries();
  Iir a = Source("p.vhd", "package p is\nend;\n");
  Iir p1 = Unit(a, Iir_Kind_Package_Declaration, "p", 0);
  Libraries::Add_Unit_To_Work_Library(p1);
  Iir b = Source("user.vhd", "entity user is\nend;\n");
  Iir user = Unit(b, Iir_Kind_Entity_Declaration, "user", 0);
  // user depends on work.p through a selected name.
  Iir lib_name = Create_Iir(Iir_Kind_Simple_Name);
  Set_Identifier(lib_name, Name_Table::Get_Identifier("work"));
  Iir sel = Create_Iir(Iir_Kind_Selected_Name);
  Set_Identifier(sel, Name_Table::Get_Identifier("p"));
  Set_Prefix(sel, lib_name);
  Iir_List deps = Vhdl::Lists::Create_List();
  Vhdl::Lists::Append_Element(deps, sel);
  Set_Dependence_List(user, deps);
  Libraries::Add_Unit_To_Work_Library(user);
  EXPECT_EQ(Get_Date(user), 12);
  // A new p from another file replaces the first one and obsoletes user.
  Iir c = Source("p2.vhd", "package p is\nend;\n");
  Iir p2 = Unit(c, Iir_Kind_Package_Declaration, "p", 0);
  // Replacing p1 sets p1 and user to 0, frees the selected name, which then reads as
  // Iir_Kind_Unused, and puts p1 itself in user's list.
  Run([&] { Libraries::Add_Unit_To_Work_Library(p2); });
  EXPECT_EQ(Get_Date(p1), 0);
  EXPECT_EQ(Get_Date(user), 0);
  EXPECT_EQ(Vhdl::Lists::Get_First_Element(deps), p1);
  EXPECT_EQ(Get_Kind(sel), Iir_Kind_Unused);
  EXPECT_EQ(Libraries::Obsolete_Units_Chain, Null_Iir);  // kept in its file (keep-obsolete)
}

TEST_F(LibrariesTest, ChangedSourceObsoletesItsUnits) {
  Load_Libraries();
  Iir a = Source("a.vhd", "entity e1 is end;\nentity e2 is end;\n");
  Iir e1 = Unit(a, Iir_Kind_Entity_Declaration, "e1", 0);
  Libraries::Add_Unit_To_Work_Library(e1);
  Iir file = Get_Design_File(e1);
  // The stored checksum no longer matches the text: the file's units go.
  Set_File_Checksum(file, Files_Map::Make_File_Checksum(std::string(40, '0')));
  Iir e2 = Unit(a, Iir_Kind_Entity_Declaration, "e2", 17);
  // A stored checksum differing from the source's own makes every unit of the file obsolete; e1
  // goes onto Obsolete_Units_Chain and out of the hash table, while e2 becomes the file's only
  // unit.
  Libraries::Add_Unit_To_Work_Library(e2);
  EXPECT_EQ(Get_Date(e1), 0);
  EXPECT_EQ(Get_First_Design_Unit(file), e2);
  EXPECT_EQ(Libraries::Obsolete_Units_Chain, e1);
  EXPECT_EQ(Libraries::Find_Primary_Unit(Libraries::Work_Library, Name_Table::Get_Identifier("e1")), Null_Iir);
}

TEST_F(LibrariesTest, LatestArchitectureAndWalks) {
  Load_Libraries();
  Iir a = Source("e.vhd", "entity e is end;\narchitecture a1 of e is begin end;\narchitecture a2 of e is begin end;\n");
  Iir ent = Unit(a, Iir_Kind_Entity_Declaration, "e", 0);
  Libraries::Add_Unit_To_Work_Library(ent);
  Iir a1 = Unit(a, Iir_Kind_Architecture_Body, "a1", 17, "e");
  Libraries::Add_Unit_To_Work_Library(a1);
  Iir a2 = Unit(a, Iir_Kind_Architecture_Body, "a2", 51, "e");
  Libraries::Add_Unit_To_Work_Library(a2);
  EXPECT_EQ(Libraries::Get_Latest_Architecture(Get_Library_Unit(ent)), Get_Library_Unit(a2));
  // Dates are ent 11, a1 12, a2 13; giving a2 the date 12 ties it with a1, and the strict
  // comparison keeps a1, met first in the file.
  Set_Date(a2, Get_Date(a1));
  EXPECT_EQ(Libraries::Get_Latest_Architecture(Get_Library_Unit(ent)), Get_Library_Unit(a1));
  EXPECT_EQ(Libraries::Find_Design_Unit(ent), ent);
  std::vector<Iir> seen;
  Vhdl::Nodes_Walk::Walk_Library_Units(Libraries::Work_Library, [&](Iir u) {
    seen.push_back(u);
    return Vhdl::Nodes_Walk::Walk_Continue;
  });
  // The walk follows file order, units being appended at the tail in order of addition.
  EXPECT_EQ(seen, (std::vector<Iir>{ent, a1, a2}));
  // A selected name designates the primary unit of the library it names.
  Iir lib_name = Create_Iir(Iir_Kind_Simple_Name);
  Set_Identifier(lib_name, Name_Table::Get_Identifier("work"));
  Iir sel = Create_Iir(Iir_Kind_Selected_Name);
  Set_Identifier(sel, Name_Table::Get_Identifier("e"));
  Set_Prefix(sel, lib_name);
  EXPECT_EQ(Libraries::Find_Design_Unit(sel), ent);
  // Removing the file drops its units from the hash table, so e is no longer found.
  Libraries::Remove_Design_File(Get_Design_File(ent));
  EXPECT_EQ(Libraries::Find_Primary_Unit(Libraries::Work_Library, Name_Table::Get_Identifier("e")), Null_Iir);
}

TEST_F(LibrariesTest, ReanalysingAUnitReadFromTheIndex) {
  Load_Libraries();
  const char* text = "entity e is\nend;\n";
  Iir a = Source("a.vhd", text);
  Libraries::Add_Unit_To_Work_Library(Unit(a, Iir_Kind_Entity_Declaration, "e", 0));
  Libraries::Save_Work_Library();
  // Next run: the unit comes from the index, then its source is analysed again.
  Options::Initialize();
  Load_Libraries();
  Iir stub = Libraries::Find_Primary_Unit(Libraries::Work_Library, Name_Table::Get_Identifier("e"));
  ASSERT_NE(stub, Null_Iir);
  EXPECT_EQ(Get_Date_State(stub), Date_Disk);
  Iir a2 = Source("a.vhd", text);
  Iir fresh = Unit(a2, Iir_Kind_Entity_Declaration, "e", 0);
  // With KEEP_OBSOLETE false, the Date_Disk stub with the same file name and directory is
  // unlinked, freed and pushed onto the obsolete chain without a warning.
  std::string err = Run([&] { Libraries::Add_Unit_To_Work_Library(fresh, false); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(Libraries::Obsolete_Units_Chain, stub);
  EXPECT_EQ(Get_Library_Unit(stub), Null_Iir);  // the stub was freed
  EXPECT_EQ(Get_Date(fresh), 12);  // after the 11 of the loaded library
  Libraries::Save_Work_Library();
  std::string index = dir_.read("work-obj93.cf");
  // Equal first and last positions mean at most one such line; the next check makes it exactly
  // one.
  EXPECT_EQ(index.find("entity e at 1( 0) + 0 on 12;"), index.rfind("entity e "));
  EXPECT_NE(index.find("entity e at 1( 0) + 0 on 12;"), std::string::npos) << index;
}

TEST_F(LibrariesTest, MissingResourceLibraryReportedOnce) {
  Load_Libraries();
  Name_Table::Name_Id id = Name_Table::Get_Identifier("nolib");
  std::string err = Run([&] {
    // The second lookup of the missing library prints nothing more.
    Libraries::Get_Library(id, Libraries::Command_Line_Location);
    Libraries::Get_Library(id, Libraries::Command_Line_Location);
  });
  EXPECT_EQ(err, "*command line*:1:1:error: cannot find resource library \"nolib\"\n");
}

TEST_F(LibrariesTest, WorkOptions) {
  // The name is lowercased; two consecutive underscores give 0 and a message.
  std::string err = Run([] { EXPECT_EQ(Libraries::Decode_Work_Option("--work=My_Lib"), Name_Table::Get_Identifier("my_lib")); });
  EXPECT_EQ(err, "");
  err = Run([] { EXPECT_EQ(Libraries::Decode_Work_Option("--work=a__b"), 0); });
  EXPECT_EQ(err, "zelk:error: two underscores can't be consecutive\n");
  Libraries::Work_Library_Name = Name_Table::Get_Identifier("std");
  // With std as the work name, loading raises Option_Error.
  err = Run([] { EXPECT_THROW(Libraries::Load_Work_Library(), Options::Option_Error); });
  EXPECT_EQ(err, "zelk:error: the WORK library cannot be STD\n");
  // A missing --workdir= directory only warns, and the stored path gains a trailing slash.
  err = Run([] { Libraries::Set_Work_Library_Path("nodir"); });
  EXPECT_EQ(err, "zelk:warning: directory 'nodir' set by --workdir= does not exist [-Wlibrary]\n");
  EXPECT_EQ(Name_Table::Image(Libraries::Work_Directory), "nodir/");
}

TEST_F(LibrariesTest, MissingStdLibrary) {
  ::unlink("std-obj93.cf");
  std::string err = Run([] { EXPECT_FALSE(Libraries::Load_Std_Library()); });
  EXPECT_EQ(err, "zelk:error: cannot find \"std\" library\n");
}

}  // namespace
