/*
 * Tests the path helpers (dirname, join, canonicalize, home directory, tilde), the start-up
 * settings derived from the executable path, temporary file creation, UTF-8 file opening, and the
 * date and timer helpers. Path results come back as tmalloc'd strings, which take() converts and
 * frees. Tests that touch HOME, USERPROFILE or the SPICE_* variables go through EnvGuard, so the
 * process environment is put back when the test ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <cstring>
#include <optional>
#include <string>

#include "alloc.h"
#include "envpaths.h"
#include "platform.h"
#include "testkit.h"

namespace {

// Copies a returned string and frees it. Null maps to "<null>", so a null result shows up as a
// distinct mismatch.
std::string take(char* s) {
  std::string r = s ? s : "<null>";
  tfree(s);
  return r;
}

// Sets or removes environment variables for one test and restores them afterwards.
class EnvGuard {
 public:
  void set(const char* name, const char* value) {
    // Only the first set of a name records its old value, so later sets in the same test do not
    // replace what the destructor restores.
    if (!saved_.count(name)) saved_[name] = plat_getenv(name);
    plat_setenv(name, value);
  }
  ~EnvGuard() {
    // A variable that was absent is restored by passing null, the same call the tests use to
    // remove one.
    for (auto& [k, v] : saved_) plat_setenv(k.c_str(), v ? v->c_str() : nullptr);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Paths, Dirname) {
  const std::pair<const char*, const char*> cases[] = {
      {"/dir/file", "/dir"}, {"/file", "/"}, {"dir/", "dir"}, {"file", "."},
      {"", "."},            {"a/b/c", "a/b"}, {"/", "/"},     {"./x", "."}};
  // A path with no slash, and an empty or null path, gives ".". A trailing slash is dropped before
  // splitting, and the root stays "/".
  for (auto [in, want] : cases) EXPECT_EQ(take(path_dirname(in)), want) << "dirname of \"" << in << "\"";
  EXPECT_EQ(take(path_dirname(nullptr)), ".");
}

TEST(Paths, JoinAndCanonicalize) {
  // path_join takes the file first and the directory second. An absolute file ignores the
  // directory, an empty directory means ".", a null directory leaves the file as it is, and both
  // null gives null.
  EXPECT_EQ(take(path_join("f.cir", "/lib")), "/lib/f.cir");
  EXPECT_EQ(take(path_join("f.cir", "/lib/")), "/lib/f.cir");
  EXPECT_EQ(take(path_join("/abs/f", "/lib")), "/abs/f");
  EXPECT_EQ(take(path_join("f", "")), "./f");
  EXPECT_EQ(take(path_join("f", nullptr)), "f");
  EXPECT_EQ(path_join(nullptr, nullptr), nullptr);
  const std::pair<const char*, const char*> cases[] = {
      {"//a///b/./c", "/a/b/c"}, {"a/b/../c", "a/c"}, {"/..", "/"}, {"a/..", "."},
      {"../x", "../x"},          {"/a/b/../../..", "/"}, {"./", "."}};
  // Canonicalizing collapses repeated slashes and "." parts and resolves ".." against the previous
  // part. ".." stops at the root, a leading ".." of a relative path is kept, and an empty result
  // becomes ".".
  for (auto [in, want] : cases) EXPECT_EQ(take(path_canonicalize(in)), want) << in;
}

TEST(Paths, HomeAndTilde) {
  EnvGuard env;
  env.set("HOME", "/home/u");
  env.set("USERPROFILE", "/profile/u");
  char small[4];
  char* buf = small;
  // get_home_dir returns the path length, 7 here. When the caller's buffer is too small, the
  // result lands in a heap block that the caller must tfree.
  EXPECT_EQ(get_home_dir(sizeof small, &buf), 7);
  EXPECT_NE(buf, small);  // a new block when the caller's is too small
  EXPECT_STREQ(buf, "/home/u");
  tfree(buf);
  EXPECT_EQ(take(tilde_expand("~")), "/home/u");
  EXPECT_EQ(take(tilde_expand("  ~/doc")), "/home/u/doc");
  // ~name is not looked up; only the tilde is dropped. Leading blanks before the tilde are
  // skipped.
  EXPECT_EQ(take(tilde_expand("~bob/doc")), "bob/doc");
  EXPECT_EQ(take(tilde_expand("plain")), "plain");
  EXPECT_EQ(tilde_expand(nullptr), nullptr);
  env.set("HOME", nullptr);
  char big[64];
  buf = big;
  // With HOME removed, USERPROFILE is used. Its 10 bytes fit the 64-byte buffer, so big is filled
  // in place.
  EXPECT_EQ(get_home_dir(sizeof big, &buf), 10);
  EXPECT_STREQ(big, "/profile/u");
}

TEST(Paths, EnvironmentSettingsFromExecutablePath) {
  EnvGuard env;
  for (const char* v : {"SPICE_LIB_DIR", "SPICE_NEWS", "SPICE_HELP_DIR", "SPICE_SCRIPTS", "SPICE_PATH",
                        "CORVANE_INPUT_DIR", "SPICE_ASCIIRAWFILE"})
    env.set(v, nullptr);
  env.set("SPICE_SCRIPTS", "/my/scripts");
  env.set("SPICE_ASCIIRAWFILE", "1");
  // With the variables cleared, lib_dir is ../share/corvane relative to the binary's directory,
  // news and helpdir sit inside it, and input sits beside the binary. A set SPICE_SCRIPTS wins
  // over the derived value, and SPICE_ASCIIRAWFILE=1 sets ascii_rawfile. program_dir_prefix is the
  // path up to the program name.
  init_environment_paths("/t/bin/corvane");
  EXPECT_STREQ(lib_dir, "/t/bin/../share/corvane");
  EXPECT_STREQ(news_file, "/t/bin/../share/corvane/news");
  EXPECT_STREQ(help_dir, "/t/bin/../share/corvane/helpdir");
  EXPECT_STREQ(scripts_dir, "/my/scripts");
  EXPECT_STREQ(input_dir, "/t/bin/input");
  EXPECT_STREQ(program_dir_prefix, "/t/bin/");
  EXPECT_EQ(ascii_rawfile, 1);
  EXPECT_NE(std::strstr(spice_path, "/corvane"), nullptr);
  // Freeing sets news_file and program_dir_prefix back to null, while lib_dir stays set.
  free_environment_paths();
  EXPECT_EQ(news_file, nullptr);
  EXPECT_EQ(program_dir_prefix, nullptr);
  EXPECT_NE(lib_dir, nullptr);
  init_environment_paths("/opt/tool");  // no "corvane" in the path: the whole path
  EXPECT_STREQ(program_dir_prefix, "/opt/tool");
  free_environment_paths();
}

TEST(Paths, TempFilesAreCreatedExclusivelyUnderUniqueNames) {
  testkit::TempDir dir;
  EnvGuard env;
  // Pointing HOME at a fresh directory makes each name HOME + "/" + prefix + pid, defaulting to
  // "sp" and ending in ".tmp". Each call gives a new name, and the file already exists with mode
  // 0600. The _n form adds "_n_" after the pid.
  env.set("HOME", dir.path().c_str());
  char* a = temp_file_name(nullptr);
  char* b = temp_file_name(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STRNE(a, b);
  const std::string pre = dir.path() + "/sp" + std::to_string(plat_getpid());
  EXPECT_EQ(std::string(a).compare(0, pre.size(), pre), 0) << a;
  EXPECT_EQ(std::string(a).substr(std::strlen(a) - 4), ".tmp");
  struct stat st;
  ASSERT_EQ(stat(a, &st), 0) << "the file exists already, owned by us";
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  char* n = temp_file_name_n("gp", 3);
  const std::string pre_n = dir.path() + "/gp" + std::to_string(plat_getpid()) + "_3_";
  EXPECT_EQ(std::string(n).compare(0, pre_n.size(), pre_n), 0) << n;
  char* name = nullptr;
  FILE* f = temp_file_open("sp", &name);
  ASSERT_NE(f, nullptr);
  std::fputs("saved args", f);
  std::fclose(f);
  EXPECT_EQ(testkit::read_file(name), "saved args");
  // Each result is both a file on disk and a heap string, so both are removed.
  for (char* p : {a, b, n, name}) {
    std::remove(p);
    tfree(p);
  }
}

TEST(Paths, FopenUtf8) {
  testkit::TempDir dir;
  EXPECT_EQ(fopen_utf8(nullptr, "r"), nullptr);
  // write creates a file under a non-ASCII name and returns its full path, which fopen_utf8 must
  // then open.
  std::string p = dir.write("na\xc3\xafve.cir", "* deck\n");
  FILE* f = fopen_utf8(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(fopen_utf8((dir.path() + "/missing").c_str(), "r"), nullptr);
}

TEST(Time, DateStringAndTimers) {
  std::string d = date_string();
  // "Thu Dec 17 18:22:26  2026": the year follows two blanks.
  ASSERT_EQ(d.size(), 25u) << d;
  EXPECT_EQ(d.substr(19, 2), "  ");
  EXPECT_EQ(d.find('\n'), std::string::npos);

  TimerStamp a{0, 5, 100}, b{0, 3, 900};
  int s = 0, ms = 0;
  // timer_diff subtracts b from a with a borrow: 5 s 100 ms minus 3 s 900 ms is 1 s 200 ms.
  timer_diff(&a, &b, &s, &ms);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(ms, 200);
  // The start-up stamp taken on itself makes every later reading relative to start-up.
  const TimerStamp saved = timer_startup;
  timer_stamp(&timer_startup);
  const double since = seconds_elapsed();
  EXPECT_GE(since, 0.0);
  EXPECT_LT(since, 5.0);
  // timer_startup is shared state, so the saved value is put back.
  timer_startup = saved;
  TimerStamp t1, t2;
  timer_stamp(&t1);
  timer_stamp(&t2);
  EXPECT_GE(t2.seconds, t1.seconds);
  EXPECT_GE(t1.milliseconds, 0);
  EXPECT_LT(t1.milliseconds, 1000);
}

}  // namespace
