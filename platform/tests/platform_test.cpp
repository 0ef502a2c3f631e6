/*
 * GoogleTest cases for the platform layer and testkit: environment variables, file kinds and
 * paths, temporary files, process spawning and pipes, dynamic loading, clocks and memory figures,
 * and the masking and golden comparison helpers. Tests that change HOME or USERPROFILE save the
 * old values and restore them at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"
#include "testkit.h"

TEST(PlatformEnv, SetGetAndRemove) {
  ASSERT_EQ(plat_setenv("KORVEX_PLAT_TEST", "a b"), 0);
  EXPECT_EQ(plat_getenv("KORVEX_PLAT_TEST").value_or("?"), "a b");
  // Passing nullptr to plat_setenv removes the variable, which the next check confirms.
  ASSERT_EQ(plat_setenv("KORVEX_PLAT_TEST", nullptr), 0);
  EXPECT_FALSE(plat_getenv("KORVEX_PLAT_TEST").has_value());
}

// USERPROFILE wins when it is set, and HOME is used when it is unset.
TEST(PlatformEnv, HomePrefersUserProfile) {
  auto old_up = plat_getenv("USERPROFILE");
  auto old_home = plat_getenv("HOME");
  plat_setenv("HOME", "/home/h");
  plat_setenv("USERPROFILE", nullptr);
  EXPECT_EQ(plat_home_dir(), "/home/h");
  plat_setenv("USERPROFILE", "/users/u");
  EXPECT_EQ(plat_home_dir(), "/users/u");
  // The saved values are put back, and a variable that was absent is removed again.
  plat_setenv("USERPROFILE", old_up ? old_up->c_str() : nullptr);
  plat_setenv("HOME", old_home ? old_home->c_str() : nullptr);
}

TEST(PlatformEnv, SelfExePathIsThisTest) {
  std::string p = plat_self_exe_path();
  // The basename must match the name this test binary was built under.
  EXPECT_EQ(plat_basename(p), "platform_test");
  EXPECT_TRUE(plat_is_file(p.c_str()));
}

TEST(PlatformFiles, KindsAndListing) {
  testkit::TempDir d;
  d.write("f.txt", "x");
  d.write("sub/g.txt", "y");
  EXPECT_TRUE(plat_is_file(d.file("f.txt").c_str()));
  EXPECT_TRUE(plat_is_dir(d.file("sub").c_str()));
  EXPECT_EQ(plat_file_kind_of(d.file("none").c_str()), PLAT_NONE);
  EXPECT_TRUE(plat_exists_not_dir(d.file("f.txt").c_str()));
  EXPECT_FALSE(plat_exists_not_dir(d.file("sub").c_str()));
  std::vector<plat_dir_entry> e;
  ASSERT_TRUE(plat_list_dir(d.path().c_str(), e));
  // Only the two direct entries appear; sub/g.txt is not listed, so the listing does not recurse.
  ASSERT_EQ(e.size(), 2u);
  for (auto& x : e) EXPECT_EQ(x.is_dir, x.name == "sub") << x.name;
  std::vector<plat_dir_entry> none;
  EXPECT_FALSE(plat_list_dir(d.file("none").c_str(), none));
}

TEST(PlatformFiles, PathPieces) {
  struct Case { const char* in; const char* dir; const char* base; };
  for (const Case& c : {Case{"/a/b/c.txt", "/a/b", "c.txt"}, Case{"c.txt", ".", "c.txt"},
                        Case{"/c", "/", "c"}}) {
    EXPECT_EQ(plat_dirname(c.in), c.dir) << c.in;
    EXPECT_EQ(plat_basename(c.in), c.base) << c.in;
  }
  // A slash on both sides of the join collapses into one.
  EXPECT_EQ(plat_join("/a/", "/b"), "/a/b");
  EXPECT_EQ(plat_join("", "b"), "b");
  EXPECT_TRUE(plat_is_absolute("/x"));
  EXPECT_FALSE(plat_is_absolute("x/y"));
}

TEST(PlatformFiles, FullPathResolvesDots) {
  testkit::TempDir d;
  d.write("sub/x", "1");
  // The temporary folder itself is resolved first, because it may lie behind a symbolic link.
  auto real = plat_full_path(d.path().c_str());
  ASSERT_TRUE(real);
  auto p = plat_full_path((d.path() + "/sub/../sub/x").c_str());
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, *real + "/sub/x");
  EXPECT_FALSE(plat_full_path(d.file("missing").c_str()));
}

TEST(PlatformFiles, TempFilesAreExclusiveAndPrivate) {
  testkit::TempDir d;
  std::string a, b;
  FILE* fa = plat_temp_file(d.path().c_str(), "kx", ".tmp", &a);
  FILE* fb = plat_temp_file(d.path().c_str(), "kx", ".tmp", &b);
  ASSERT_TRUE(fa && fb);
  EXPECT_NE(a, b);
  EXPECT_EQ(plat_basename(a).substr(0, 2), "kx");
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  struct stat st;
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  // Only the permission bits are compared, and they must be owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::fclose(fa);
  std::fclose(fb);
  // A missing folder makes plat_temp_file return null, and a null path argument is accepted.
  EXPECT_EQ(plat_temp_file(d.file("no/such/dir").c_str(), "kx", "", nullptr), nullptr);
}

TEST(PlatformProcess, RunCapturesOutputStatusAndCwd) {
  testkit::TempDir d;
  // The shell prints its working folder, writes to stderr, copies stdin with cat and exits with 3,
  // so all four channels are checked at once.
  auto r = plat_run({"sh", "-c", "pwd; echo err >&2; cat; exit 3"}, d.path(), "input-text");
  EXPECT_EQ(r.status, 3);
  auto real = plat_full_path(d.path().c_str());
  // pwd prints the resolved folder, so the expected text uses plat_full_path; cat adds no newline
  // after the input.
  EXPECT_EQ(r.out, *real + "\ninput-text");
  EXPECT_EQ(r.err, "err\n");
}

TEST(PlatformProcess, ArgumentsAreNotInterpretedByAShell) {
  // Each argument reaches printf as one word, with no splitting, expansion or command separation.
  auto r = plat_run({"printf", "%s|", "a b", "$HOME", "; rm -rf /"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a b|$HOME|; rm -rf /|");
}

TEST(PlatformProcess, MissingProgramFailsToStart) {
  std::string err;
  plat_spawn_opts o;
  o.argv = {"/no/such/program"};
  // A failed exec is reported through the error pipe as -1 with a message.
  EXPECT_EQ(plat_spawn(o, &err), -1);
  EXPECT_FALSE(err.empty());
  o.argv = {"true"};
  o.cwd = "/no/such/dir";
  // A failed chdir in the child goes through the same error pipe.
  EXPECT_EQ(plat_spawn(o, &err), -1);
}

TEST(PlatformProcess, PipesBothWays) {
  plat_pipe p;
  ASSERT_TRUE(plat_pipe_open({"printf", "hello"}, "r", &p));
  char buf[16] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, p.stream);
  EXPECT_EQ(std::string(buf, n), "hello");
  // printf exits with 0 after its output has been read.
  EXPECT_EQ(plat_pipe_close(&p), 0);

  testkit::TempDir d;
  plat_pipe w;
  ASSERT_TRUE(plat_pipe_open({"sh", "-c", "cat > " + d.file("o")}, "w", &w));
  std::fputs("piped", w.stream);
  // Closing the write stream sends EOF to cat, which then writes the file and exits before the
  // wait returns.
  EXPECT_EQ(plat_pipe_close(&w), 0);
  EXPECT_EQ(d.read("o"), "piped");
}

TEST(PlatformDl, OpenSymbolAndError) {
  // The maths library is loaded by its soname, and cos(0) = 1 shows the symbol really resolved.
  plat_lib lib = plat_dl_open("libm.so.6");
  ASSERT_NE(lib, nullptr);
  auto cosf = reinterpret_cast<double (*)(double)>(plat_dl_sym(lib, "cos"));
  ASSERT_NE(cosf, nullptr);
  EXPECT_DOUBLE_EQ(cosf(0.0), 1.0);
  plat_dl_close(lib);
  EXPECT_EQ(plat_dl_open("/no/such/lib.so"), nullptr);
  // The failed open leaves a message for plat_dl_error to return.
  EXPECT_NE(plat_dl_error(), "");
}

TEST(PlatformMachine, ClocksAndMemory) {
  double a = plat_clock_monotonic();
  double b = plat_clock_monotonic();
  EXPECT_LE(a, b);
  // 1.6e9 seconds after the epoch is a lower bound that any current clock passes.
  EXPECT_GT(plat_clock_wall(), 1.6e9);
  EXPECT_GE(plat_cpu_count(), 1);
  EXPECT_GT(plat_mem_resident(), 0u);
  // Resident size is read a second time after peak, so only half of it is required as a margin for
  // change between reads.
  EXPECT_GE(plat_mem_peak(), plat_mem_resident() / 2);
  EXPECT_GT(plat_mem_total(), 0u);
  EXPECT_FALSE(plat_cpu_name().empty());
}

TEST(Testkit, MaskVolatileText) {
  // The path maps to <TMP>, and the masked line keeps the "/x" that follows it.
  testkit::Mask m{{{"/tmp/abc", "<TMP>"}}};
  std::string in = "Date: 2026-12-17 18:01:02 at /tmp/abc/x\nversion 1.2.3 ptr 0x7ffe12345678\n";
  EXPECT_EQ(testkit::mask_volatile(in, m),
            "Date: <DATE> <TIME> at <TMP>/x\nversion <VERSION> ptr <ADDR>\n");
}

TEST(Testkit, GoldenComparisonNamesTheLine) {
  testkit::TempDir d;
  std::string g = d.write("g.txt", "a\nb\n");
  EXPECT_EQ(testkit::compare_golden("a\nb\n", g), "");
  std::string msg = testkit::compare_golden("a\nc\n", g);
  EXPECT_NE(msg.find(":2: expected \"b\", got \"c\""), std::string::npos) << msg;
}

TEST(PlatformNames, ProgramsKeepTheirPlainNames) {
  // Installs on this platform carry programs without a suffix, and there is no separate
  // console-less variant of an interpreter.
  EXPECT_EQ(plat_exe_name("corvane"), "corvane");
  EXPECT_EQ(plat_exe_name("eeschema"), "eeschema");
  EXPECT_EQ(plat_windowless_exe_name("python"), "python");
}
