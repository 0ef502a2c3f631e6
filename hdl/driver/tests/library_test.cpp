// zelk library commands on a scratch work directory: import with dir and files, clean and
// remove, and the VPI and shared-library information commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/zelkmain.h"
#include "testkit.h"

namespace {

// Runs the zelk program with CWD as its working directory, so relative source and library file
// names resolve inside the scratch directory.
plat_run_result Zelk(const std::vector<std::string>& args, const std::string& cwd) {
  return testkit::run("zelk", args, cwd);
}

// Each test gets a fresh scratch directory holding a minimal std library index and two sources:
// pkg.vhd with a package and its body, and top.vhd with five units.
class LibraryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // An (empty) std library so that the libraries load.
    dir_.write("std-obj93.cf", "v 4\n");
    dir_.write("pkg.vhd", "package p is end package;\npackage body p is end package body;\n");
    // Entity leaf has a port, so only entity top (no generics, no ports) counts as a top entity
    // and is printed with " **".
    dir_.write("top.vhd",
               "entity leaf is port (i : in bit); end;\n"
               "architecture rtl of leaf is begin end;\n"
               "entity top is end;\n"
               "architecture a1 of top is begin end;\n"
               "configuration c of top is for a1 end for; end;\n");
  }
  testkit::TempDir dir_;
};

TEST_F(LibraryCommands, ImportDirAndFiles) {
  // With -v, import prints each unit in file order as it adds it; --ieee=none keeps the ieee
  // directory out of the search path.
  plat_run_result r = Zelk({"import", "--ieee=none", "-v", "pkg.vhd", "top.vhd"}, dir_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "package p\npackage body p\nentity leaf\narchitecture rtl of leaf\nentity top **\n"
            "architecture a1 of top\nconfiguration c\n");
  const std::string index = dir_.read("work-obj93.cf");
  // rfind starting at position 0 checks that the saved index begins with the version header.
  EXPECT_EQ(index.rfind("v 4\n", 0), 0u);
  EXPECT_NE(index.find("  entity top at"), std::string::npos) << index;
  // dir prints the library and directory header lines and then the units, but never the " **"
  // top-entity marker.
  r = Zelk({"dir", "--ieee=none"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "# Library work\n# Directory: \n"
            "package p\npackage body p\nentity leaf\narchitecture rtl of leaf\nentity top\n"
            "architecture a1 of top\nconfiguration c\n");
  // files parses top.vhd without adding it to the library; it runs in bootstrap mode, so it needs
  // no --ieee=none.
  r = Zelk({"files", "top.vhd"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "entity leaf\narchitecture rtl of leaf\nentity top **\narchitecture a1 of top\nconfiguration c\n");
  // A file with a syntax error is not imported, and nothing is written.
  dir_.write("bad.vhd", "entity bad is end entity x\n");
  // Parse errors make import return before any library is saved, so even the index of the
  // --work=other library is never created.
  r = Zelk({"import", "--ieee=none", "--work=other", "bad.vhd"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("other-obj93.cf")));
  // Without a std library the library commands fail.
  std::filesystem::remove(dir_.file("std-obj93.cf"));
  r = Zelk({"dir", "--ieee=none"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot find \"std\" library"), std::string::npos) << r.err;
}

TEST_F(LibraryCommands, CleanAndRemove) {
  ASSERT_EQ(Zelk({"import", "--ieee=none", "pkg.vhd", "top.vhd"}, dir_.path()).status, 0);
  // Each name except keep.o follows from the imported units: pkg.o from pkg.vhd, top.o and top.s
  // from top.vhd, e~top.o and top.lst from entity top, leaf.exe from entity leaf, top-a1.exe from
  // architecture a1 of top; keep.o matches none and must survive.
  for (const char* f : {"pkg.o", "top.o", "top.s", "e~top.o", "top.lst", "top-a1.exe", "leaf.exe", "keep.o"})
    dir_.write(f, "x");
  plat_run_result r = Zelk({"clean", "-v"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* f : {"pkg.o", "top.o", "top.s", "e~top.o", "top.lst", "top-a1.exe", "leaf.exe"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_.file(f))) << f;
    // With -v every deleted file is reported as "delete NAME".
    EXPECT_NE(r.out.find(std::string("delete ") + f + "\n"), std::string::npos) << f;
  }
  EXPECT_TRUE(std::filesystem::exists(dir_.file("keep.o")));
  EXPECT_TRUE(std::filesystem::exists(dir_.file("work-obj93.cf")));
  r = Zelk({"clean", "x"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("command 'clean' does not accept any argument"), std::string::npos);
  // remove cleans and then deletes the work library index, but leaves the sources in place.
  r = Zelk({"remove"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("work-obj93.cf")));
  EXPECT_TRUE(std::filesystem::exists(dir_.file("top.vhd")));
}

TEST(VpiCommands, FlagsDirectoriesAndSpawn) {
  testkit::TempDir dir;
  // The install prefix is the folder above the program's "bin".
  const std::string prefix = std::filesystem::path(testkit::bin_path("zelk")).parent_path().parent_path().string();
  plat_run_result r = Zelk({"--vpi-cflags"}, dir.path());
  // The flag commands print without a line end, while --vpi-library-dir ends its line.
  EXPECT_EQ(r.out, "-I" + prefix + "/include/zelk");
  r = Zelk({"--vpi-ldflags"}, dir.path());
  EXPECT_EQ(r.out, "--shared -L" + prefix + "/lib -lzelkvpi");
  r = Zelk({"--vpi-library-dir"}, dir.path());
  EXPECT_EQ(r.out, prefix + "/lib\n");
  // Any argument after --libzelk-name is ignored and the name printed is fixed.
  r = Zelk({"--libzelk-name", "ignored"}, dir.path());
  EXPECT_EQ(r.out, "libzelk-6_0_0.so\n");
  r = Zelk({"--vpi-compile"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("error: missing compiler name"), std::string::npos);
  r = Zelk({"--vpi-compile", "-x"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown command option '-x'"), std::string::npos);
  r = Zelk({"--vpi-compile", "no-such-compiler-xyz"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot find 'no-such-compiler-xyz' on path"), std::string::npos);
  // The spawned program's status is zelk's status; its arguments come first, then the flags.
  r = Zelk({"--vpi-link", "-v", "sh", "-c", "exit 3", "arg0"}, dir.path());
  EXPECT_EQ(r.status, 3);
  // With -v the spawned command line is echoed with sh resolved to a path, hence the match
  // starting at "/sh".
  EXPECT_NE(r.out.find("/sh -c exit 3 arg0 --shared -L" + prefix + "/lib -lzelkvpi\n"), std::string::npos) << r.out;
}

TEST(ZelkPaths, ConvertPathToUnix) {
  // A letter, a ':' and at least one more character form a drive prefix: "C:\a" becomes "C:/a" and
  // then "/C//a"; a bare "C:" is left as it is.
  EXPECT_EQ(Zelkmain::Convert_Path_To_Unix("C:\\a"), "/C//a");
  EXPECT_EQ(Zelkmain::Convert_Path_To_Unix("a\\b"), "a/b");
  EXPECT_EQ(Zelkmain::Convert_Path_To_Unix("C:"), "C:");
  EXPECT_EQ(Zelkmain::Convert_Path_To_Unix("C:x"), "/C/x");
}

}  // namespace
