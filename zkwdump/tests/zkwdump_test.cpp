// Runs the real zkwdump program on waveform files made by the test writer and checks what
// it prints for every option, compressed inputs, and damaged files.

#include <gtest/gtest.h>

#include "platform.h"
#include "testkit.h"
#include "zkw_writer.h"

namespace {

// Golden output files are read from the data subdirectory of the directory given by the
// TEST_DATA_DIR build macro.
const std::string k_data = std::string(TEST_DATA_DIR) + "/data";

// Runs the built zkwdump with ARGS through testkit and returns its status, standard output and
// standard error; an empty CWD is the default.
plat_run_result zkwdump(const std::vector<std::string>& args, const std::string& cwd = {}) {
  return testkit::run("zkwdump", args, cwd);
}

// The usage text names the program by the path it was started with, so each occurrence of the
// binary's path is replaced by "zkwdump" so the text can be compared with a fixed string.
std::string strip_prog(std::string s) {
  const std::string bin = testkit::bin_path("zkwdump");
  for (std::size_t p; (p = s.find(bin)) != std::string::npos;) s.replace(p, bin.size(), "zkwdump");
  return s;
}

// compare_golden gives an empty string when ACTUAL matches the named golden file and a description
// of the difference otherwise, which is attached to the failure.
void expect_golden(const std::string& actual, const std::string& golden) {
  const std::string diff = testkit::compare_golden(actual, k_data + "/" + golden);
  EXPECT_TRUE(diff.empty()) << golden << ": " << diff;
}

// One run of the option test: the options to pass before the file name, and the golden file that
// standard output must equal.
struct OptionCase {
  std::vector<std::string> options;
  const char* golden;
};

const OptionCase k_option_cases[] = {
    {{}, "none.out"},
    {{"-t"}, "types.out"},
    {{"-t", "-v"}, "types_verbose.out"},
    {{"-h"}, "hier.out"},
    {{"-H"}, "hier_full.out"},
    {{"-T"}, "time.out"},
    {{"-s"}, "values.out"},
    {{"-s", "-f", "1,3,5-7", "-f", "20-19"}, "values_selected.out"},
    {{"-l"}, "list.out"},
    {{"-l", "-S", "-t"}, "list_strings.out"},
    {{"-l", "-t"}, "list_types.out"},
    {{"-l", "-v"}, "list_verbose.out"},
    {{"-l", "-v", "-v"}, "list_verbose2.out"},
    {{"-thT", "-s"}, "all.out"},
};

// Every case runs on the same main fixture with the file path appended as the last argument. It
// must exit 0, write nothing to standard error, and match its golden output.
TEST(ZkwdumpOptions, EachOptionMatchesGolden) {
  testkit::TempDir dir;
  const std::string file = dir.write("t.zkw", zw_fixture());
  for (const auto& c : k_option_cases) {
    std::vector<std::string> args = c.options;
    args.push_back(file);
    const auto r = zkwdump(args);
    EXPECT_EQ(r.status, 0) << c.golden << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.golden;
    expect_golden(r.out, c.golden);
  }
}

// The two fixtures differ only in the byte order of their encoding, so types, hierarchy and values
// must print identically. Only the big-endian run's stderr is shown on failure, since that is the
// side under test.
TEST(ZkwdumpOptions, BigEndianFileReadsTheSame) {
  testkit::TempDir dir;
  const std::string le = dir.write("le.zkw", zw_fixture(false));
  const std::string be = dir.write("be.zkw", zw_fixture(true));
  const auto a = zkwdump({"-t", "-h", "-s", le});
  const auto b = zkwdump({"-t", "-h", "-s", be});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
}

// In the sparse fixture signal 5 has no type, so value changes name signals by their rank among
// typed signals rather than by number.
TEST(ZkwdumpOptions, UntypedSignalsAreSelectedByRank) {
  testkit::TempDir dir;
  const std::string file = dir.write("s.zkw", zw_sparse_fixture());
  const auto r = zkwdump({"-t", "-h", "-s", file});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_golden(r.out, "sparse.out");
}

// Both files are dumped in argument order into one output, with the same -f selection applied to
// each.
TEST(ZkwdumpOptions, SeveralFilesInTurn) {
  testkit::TempDir dir;
  const std::string a = dir.write("a.zkw", zw_fixture());
  const std::string b = dir.write("b.zkw", zw_sparse_fixture());
  const auto r = zkwdump({"-s", "-f", "1,6", a, b});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_golden(r.out, "two_files.out");
}

// gzip -n leaves the name and timestamp out of the compressed data. Both compressed copies must
// give exactly the plain file's output in normal mode and in list mode.
TEST(ZkwdumpCompressed, GzipAndBzip2GiveTheSameOutput) {
  testkit::TempDir dir;
  const std::string plain = dir.write("t.zkw", zw_fixture());
  dir.write("t2.zkw", zw_fixture());
  dir.write("t3.zkw", zw_fixture());
  ASSERT_EQ(plat_run({"gzip", "-n", "t2.zkw"}, dir.path()).status, 0);
  ASSERT_EQ(plat_run({"bzip2", "t3.zkw"}, dir.path()).status, 0);
  const auto want = zkwdump({"-t", "-h", "-s", plain});
  ASSERT_EQ(want.status, 0);
  for (const char* name : {"t2.zkw.gz", "t3.zkw.bz2"}) {
    const auto got = zkwdump({"-t", "-h", "-s", dir.file(name)});
    EXPECT_EQ(got.status, 0) << name << ": " << got.err;
    EXPECT_EQ(got.out, want.out) << name;
    const auto list = zkwdump({"-l", dir.file(name)});
    EXPECT_EQ(list.status, 0) << name;
    EXPECT_EQ(list.out, zkwdump({"-l", plain}).out) << name;
  }
}

TEST(ZkwdumpCompressed, PathIsOneArgumentToTheDecompressor) {
  // A name that a shell or an option parser would take apart reaches the decompressor whole.
  testkit::TempDir dir;
  dir.write("x.zkw", zw_fixture());
  ASSERT_EQ(plat_run({"gzip", "-n", "x.zkw"}, dir.path()).status, 0);
  // The new name starts with '-' and contains shell metacharacters and quotes. "--" ends option
  // parsing, and the run uses the directory as its working directory so the bare name resolves
  // there.
  const std::string odd = "-q; echo hi $(id) 'x'.gz";
  ASSERT_EQ(std::rename(dir.file("x.zkw.gz").c_str(), dir.file(odd).c_str()), 0);
  const auto r = zkwdump({"-T", "--", odd}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // One time line for the snapshot and one for each of the fixture's three cycles.
  EXPECT_EQ(r.out, "Time is 0 fs\nTime is 3000000000 fs\nTime is 3000000010 fs\nTime is 3000000015 fs\n");
}

TEST(ZkwdumpCompressed, BrokenCompressedFileFailsToOpen) {
  testkit::TempDir dir;
  // The data starts with the two gzip magic bytes but is not valid gzip. The failure must be
  // reported as an open failure naming the file, with status 1.
  const std::string f = dir.write("bad.gz", std::string("\x1f\x8b", 2) + "not really gzip data");
  const auto r = zkwdump({"-h", f});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot open zkw file " + f + "\n"), std::string::npos) << r.err;
}

TEST(ZkwdumpCli, UsageAndStatuses) {
  const std::string usage_tail =
      "Options are:\n -t  display types\n -h  display hierarchy\n -H  display hierarchy with full pathnames\n"
      " -T  display time\n -s  display signals (and time)\n -S  display strings\n"
      " -f  <lst> list of signals to display (default: all, example: -f 1,3,5-7,21-33)\n"
      " -l  display list of sections\n -v  verbose\n";
  // With no arguments the usage goes to standard output and the status is 1. With -h alone it is
  // the same text with status 0.
  auto r = zkwdump({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(strip_prog(r.out), "usage: zkwdump [OPTIONS] FILEs...\n" + usage_tail);
  r = zkwdump({"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(strip_prog(r.out), "usage: zkwdump [OPTIONS] FILEs...\n" + usage_tail);
  r = zkwdump({"--help"});
  EXPECT_EQ(r.status, 0);
  // An unknown option gives status 2, an "invalid option" message, and the usage.
  r = zkwdump({"-x", "f"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("invalid option"), std::string::npos) << r.err;
  EXPECT_EQ(strip_prog(r.out), "usage: zkwdump [OPTIONS] FILEs...\n" + usage_tail);
  // -f as the last argument has no list to take, which is also status 2.
  r = zkwdump({"f", "-f"});
  EXPECT_EQ(r.status, 2);
}

// With a file, -h is the hierarchy option rather than help. The output is stable across runs and
// begins with the design root.
TEST(ZkwdumpCli, HelpWithAFilePrintsItsHierarchy) {
  testkit::TempDir dir;
  const std::string file = dir.write("t.zkw", zw_fixture());
  const auto r = zkwdump({"-h", file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, zkwdump({"-h", file}).out);
  EXPECT_EQ(r.out.rfind("design\n", 0), 0u) << r.out;
}

TEST(ZkwdumpCli, BadSignalLists) {
  testkit::TempDir dir;
  const std::string file = dir.write("t.zkw", zw_fixture());
  // Each pair is a malformed list and the text the message quotes: the list from the start of the
  // item that failed, e.g. "1,,2" quotes ",2" and "2,a" quotes "a".
  const std::pair<const char*, const char*> cases[] = {
      {"1-3x", "1-3x"}, {"1,,2", ",2"}, {"1,", ""}, {"-3", "-3"}, {"2,a", "a"}, {"", ""}, {"1-", "1-"},
  };
  for (const auto& [list, shown] : cases) {
    const auto r = zkwdump({"-s", "-f", list, file});
    EXPECT_EQ(r.status, 1) << list;
    EXPECT_EQ(r.err, std::string("incorrect signal range specification\"") + shown +
                         "\" found in command line, aborting\n")
        << list;
    // The list is rejected before anything is printed.
    EXPECT_EQ(r.out, "") << list;
  }
}

TEST(ZkwdumpErrors, HeaderFaultsFailToOpen) {
  testkit::TempDir dir;
  const std::string good = zw_fixture();
  struct Case {
    const char* name;
    std::size_t offset;
    char value;
  };
  // Each case damages one byte of the 16-byte header: the magic, the version (11) set to 2, the
  // byte order (12) set to 3, or bytes 9 and 15.
  const Case cases[] = {{"magic", 0, 'z'}, {"byte 9", 9, 15}, {"version", 11, 2}, {"byte order", 12, 3}, {"byte 15", 15, 1}};
  for (const auto& c : cases) {
    std::string bad = good;
    bad[c.offset] = c.value;
    const std::string f = dir.write("bad.zkw", bad);
    const std::string second = dir.write("good.zkw", good);
    // A good file follows the bad one. The empty output shows that the first open failure stops
    // the run before the good file is dumped.
    const auto r = zkwdump({"-h", f, second});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "cannot open zkw file " + f + "\n") << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
  const auto r = zkwdump({"-h", dir.file("missing.zkw")});
  EXPECT_EQ(r.status, 1);
  // Four bytes are shorter than the 16-byte header.
  const std::string tiny = dir.write("tiny.zkw", "Zelk");
  EXPECT_EQ(zkwdump({"-h", tiny}).status, 1);
}

TEST(ZkwdumpErrors, SecondFileThatCannotBeOpened) {
  testkit::TempDir dir;
  const std::string file = dir.write("t.zkw", zw_fixture());
  // The first file is dumped completely, then the missing file stops the run with status 1, so the
  // third argument never produces output.
  const auto r = zkwdump({"-T", file, dir.file("none.zkw"), file});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Time is 0 fs\nTime is 3000000000 fs\nTime is 3000000010 fs\nTime is 3000000015 fs\n");
  EXPECT_EQ(r.err, "cannot open zkw file " + dir.file("none.zkw") + "\n");
}

// Every prefix of a valid file: never a crash, and the status tells whether it was whole.
TEST(ZkwdumpErrors, TruncatedFilesNeverCrash) {
  testkit::TempDir dir;
  const std::string good = zw_fixture();
  // The EOH tag with its NUL ends the header part, so eoh + 4 is the first byte of the dump part.
  const std::size_t eoh = good.find(std::string("EOH\0", 4));
  ASSERT_NE(eoh, std::string::npos);
  for (std::size_t len = 0; len < good.size(); ++len) {
    const std::string f = dir.write("cut.zkw", good.substr(0, len));
    const auto r = zkwdump({"-s", f});
    // Status 0 only when the cut falls on a section boundary of the dump part.
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << len << ": " << r.status << r.err;
    // A cut inside the 16-byte header always fails to open (status 1).
    if (len < 16) {
      EXPECT_EQ(r.status, 1) << len;
    } else if (len < eoh + 4) {
      // A cut inside the header part fails either while loading (1) or while reading (2).
      EXPECT_TRUE(r.status == 1 || r.status == 2) << len << r.err;
    }
  }
  const std::string f = dir.write("cut.zkw", good.substr(0, eoh + 4));
  // Cut exactly after EOH, the file has a complete header part and no dump part, which is a valid
  // file.
  EXPECT_EQ(zkwdump({"-s", f}).status, 0);  // a file without dump part
}

TEST(ZkwdumpErrors, MissingCycleEnd) {
  testkit::TempDir dir;
  std::string bad = zw_fixture();
  // Renaming the ECY tag makes the cycle-end check fail. Normal mode reports it as a read error
  // (status 2), while list mode stops with status 1 and does not print the end-of-file line.
  const std::size_t ecy = bad.find(std::string("ECY\0", 4));
  bad[ecy] = 'X';
  const std::string f = dir.write("t.zkw", bad);
  auto r = zkwdump({"-T", f});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "cannot read zkw file\n");
  r = zkwdump({"-l", f});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("eof of file"), std::string::npos);
}

TEST(ZkwdumpErrors, ListModeReportsBadSections) {
  testkit::TempDir dir;
  std::string bad = zw_fixture();
  const std::size_t dir_at = bad.find(std::string("DIR\0", 4));
  // Changing one letter of the directory tag makes it unknown. The message prints all four tag
  // bytes, including the NUL.
  bad[dir_at] = 'Q';
  const std::string f = dir.write("t.zkw", bad);
  auto r = zkwdump({"-l", f});
  EXPECT_EQ(r.status, 1);
  // "Unknown section\n" is 16 characters, so it must be the last line of the listing.
  EXPECT_EQ(r.out.substr(r.out.size() - 16), "Unknown section\n") << r.out;
  EXPECT_EQ(r.err, std::string("zkw_read_section: unknown ZKW section QIR") + '\0' + "\n");
  // A tag cut short is an error in the file.
  const std::string cut = dir.write("c.zkw", zw_fixture() + "SN");
  r = zkwdump({"-l", cut});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(r.out.size() - 14), "Error in file\n");
  // Normal mode reports an unknown section of the dump part as a read error.
  r = zkwdump({"-T", f});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, std::string("unknown ZKW section QIR") + '\0' + "\ncannot read zkw file\n");
}

}  // namespace

namespace {

// Damaged copies of a valid file: whatever the damage, the program ends with one of its
// own statuses (never a crash) and reports nothing from a sanitizer.
TEST(ZkwdumpErrors, CorruptedFilesNeverCrash) {
  testkit::TempDir dir;
  const std::string good = zw_fixture();
  // A fixed seed makes every damaged file, and so every failing case number, reproducible.
  uint64_t seed = 12345;
  auto next = [&] {
    // A 64-bit linear congruential step; the top 31 bits are returned because the low bits of such
    // a generator vary poorly.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(seed >> 33);
  };
  for (int i = 0; i < 150; ++i) {
    std::string bad = good;
    const int flips = 1 + static_cast<int>(next() % 3);
    // One to three random bytes are overwritten, only from offset 16 on. This keeps the header
    // valid so the file opens and the damage reaches the section readers.
    for (int k = 0; k < flips; ++k) bad[16 + next() % (bad.size() - 16)] = static_cast<char>(next() & 0xff);
    const std::string f = dir.write("bad.zkw", bad);
    // One option set drives the normal loading and printing path, the other the section listing
    // path.
    for (const auto& opts : {std::vector<std::string>{"-t", "-H", "-s"}, std::vector<std::string>{"-l", "-S", "-t", "-v"}}) {
      std::vector<std::string> args = opts;
      args.push_back(f);
      const auto r = zkwdump(args);
      // Statuses 0, 1 and 2 are the program's own exits. A signal or abort would show up as
      // another status.
      EXPECT_TRUE(r.status >= 0 && r.status <= 2) << "case " << i << " status " << r.status << "\n" << r.err;
      // Sanitizer builds report their findings on standard error with these words.
      EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << "case " << i << "\n" << r.err;
      EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << "case " << i << "\n" << r.err;
    }
  }
}

TEST(ZkwdumpErrors, NestingDeeperThanAnyDesignIsInvalid) {
  zw_buf b;
  zw_header(b, 1, 1);
  zw_strings(b, {"integer", "f"});
  zw_tag(b, "TYP");
  zw_w32(b, 0);
  // Type 1 is an enumeration, and each type i from 2 to 5000 is a record with one field of type i
  // - 1. The nesting therefore far exceeds zkw_max_type_depth, and loading must stop with the
  // invalid-data message.
  const uint32_t n = 5000;
  zw_w32(b, n);
  zw_u8(b, 22); zw_uv32(b, 1); zw_uv32(b, 1); zw_uv32(b, 2);
  for (uint32_t i = 2; i <= n; ++i) {
    zw_u8(b, 32); zw_uv32(b, 0); zw_uv32(b, 1); zw_uv32(b, 2); zw_uv32(b, i - 1);
  }
  // A zero kind ends the type list. The error must come while types are read, before any
  // hierarchy.
  zw_u8(b, 0);
  testkit::TempDir dir;
  const auto r = zkwdump({"-h", dir.write("deep.zkw", b.bytes)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Failed to load zkw file due to invalid data. Terminating.\n", 0), 0u) << r.err;
}

TEST(ZkwdumpOptions, SignalNumberRuns) {
  // Numbers 1,2,3,5 print as #1-#3 #5; numbers 4,2 as two runs.
  zw_buf b;
  zw_header(b, 1, 1);
  // String indexes are 1-based here: 1 is "bit", 2 and 3 are its literals, 4 and 5 are the signal
  // names, 6 is the array name.
  zw_strings(b, {"bit", "0", "1", "v", "w", "arr"});
  zw_tag(b, "TYP");
  zw_w32(b, 0);
  zw_w32(b, 5);
  zw_u8(b, 22); zw_uv32(b, 1); zw_uv32(b, 2); zw_uv32(b, 2); zw_uv32(b, 3);  // 1 bit
  zw_u8(b, 25); zw_uv32(b, 0);                                              // 2 anonymous integer
  zw_u8(b, 34); zw_uv32(b, 0); zw_uv32(b, 2);
  zw_u8(b, 25); zw_sv32(b, 0); zw_sv32(b, 9);                               // 3 0 to 9
  zw_u8(b, 31); zw_uv32(b, 6); zw_uv32(b, 1); zw_uv32(b, 1); zw_uv32(b, 3); // 4 arr: array (..) of bit
  zw_u8(b, 35); zw_uv32(b, 0); zw_uv32(b, 4);
  zw_u8(b, 25); zw_sv32(b, 0); zw_sv32(b, 3);                               // 5 (0 to 3)
  zw_u8(b, 0);
  zw_tag(b, "HIE");
  zw_w32(b, 0); zw_w32(b, 0); zw_w32(b, 2); zw_w32(b, 5);
  // Signal "v" has type 5, four scalar elements, so four signal numbers follow.
  zw_u8(b, 16); zw_uv32(b, 4); zw_uv32(b, 5);
  for (uint32_t v : {1, 2, 3, 5}) zw_uv32(b, v);
  // Signal "w" lists numbers that decrease or repeat, so no run of consecutive numbers forms and
  // each prints alone.
  zw_u8(b, 16); zw_uv32(b, 5); zw_uv32(b, 5);
  for (uint32_t v : {4, 2, 1, 1}) zw_uv32(b, v);
  zw_u8(b, 0);
  zw_tag(b, "EOH");
  testkit::TempDir dir;
  const auto r = zkwdump({"-h", dir.write("runs.zkw", b.bytes)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "design\n signal v: arr (0 to 3): #1-#3 #5\n signal w: arr (0 to 3): #4 #2 #1 #1\n");
}

}  // namespace

namespace {

TEST(ZkwdumpCli, SignalListTooLargeToHold) {
  testkit::TempDir dir;
  // The range from 0 to 4294967295 holds 4294967296 numbers of 4 bytes. That cannot be allocated,
  // so the run stops with status 12.
  const auto r = zkwdump({"-s", "-f", "0-4294967295", dir.write("t.zkw", zw_fixture())});
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.err, "libzkw could not allocate 4294967296 elements of size 4 bytes. Terminating.\n");
}

}  // namespace

namespace {

// The fixture with the 32-bit little-endian word at WORD bytes after the 4-byte TAG set to V.
std::string with_count(const char* tag, std::size_t word, uint32_t v) {
  std::string s = zw_fixture();
  // The fixture is little-endian by default, so the count is written in that order. If TAG is
  // absent the fixture is returned unchanged.
  const std::size_t at = s.find(std::string(tag, 4));
  if (at == std::string::npos) return s;
  // The count starts WORD bytes after the 4-byte tag.
  for (int i = 0; i < 4; ++i) s[at + 4 + word + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

struct CountCase {
  const char* name;
  const char* tag;
  std::size_t word;  // offset of the count after the tag
  const char* what;
};

// The string and type counts are the second word after their tags. The signal element count is the
// fourth word after HIE.
const CountCase k_count_cases[] = {
    {"strings", "STR\0", 4, "strings"},
    {"types", "TYP\0", 4, "types"},
    {"signal elements", "HIE\0", 12, "signal elements"},
};

}  // namespace

// A count in the header that the rest of the file cannot hold is refused before anything is
// allocated for it: a file of a few hundred bytes once asked for gigabytes.
TEST(ZkwdumpErrors, CountsBeyondTheFileAreRefused) {
  testkit::TempDir dir;
  for (const CountCase& c : k_count_cases) {
    // 0x7ffffff0 is 2147483632, the number the message must quote.
    const std::string f = dir.write("big.zkw", with_count(c.tag, c.word, 0x7ffffff0));
    const double start = plat_clock_monotonic();
    const auto r = zkwdump({"-s", f});
    // Finishing within two seconds shows the count was refused before any allocation or reading
    // sized by it.
    EXPECT_LT(plat_clock_monotonic() - start, 2.0) << c.name;
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(std::string("Invalid number of ") + c.what + " (2147483632) in ZKW file: only "),
              std::string::npos)
        << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("Failed to load zkw file due to invalid data. Terminating."), std::string::npos) << r.err;
  }
}

// Through a decompressor the file's size is not known in advance: large counts are checked
// against the size of the decompressed data.
TEST(ZkwdumpErrors, CountsBeyondACompressedFileAreRefused) {
  testkit::TempDir dir;
  // Once gzipped, the file size is unknown when the file is opened. The count is compared with the
  // decompressed bytes remaining after it, 579 for this fixture.
  dir.write("big.zkw", with_count("HIE\0", 12, 0x7ffffff0));
  ASSERT_EQ(plat_run({"gzip", "-n", "big.zkw"}, dir.path()).status, 0);
  const auto r = zkwdump({"-s", dir.file("big.zkw.gz")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Invalid number of signal elements (2147483632) in ZKW file: only 579 bytes follow."),
            std::string::npos)
      << r.err;
}

// Output that cannot be written (a full disk) is a failure, not a clean run.
TEST(ZkwdumpErrors, FullDiskEndsWithAFailure) {
  testkit::TempDir dir;
  // The file is large enough that output exceeds standard output buffering, so a write actually
  // reaches /dev/full and fails.
  const std::string file = dir.write("t.zkw", zw_big_file(200, 200, 50));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-s", file},
                                               std::vector<std::string>{"-l", "-S", file}}) {
    // Every write to /dev/full fails for lack of space. Both the value dump and the string listing
    // must end with status 1 and the write error message.
    const auto r = testkit::run_stdout_to("zkwdump", args, "/dev/full");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("cannot write the output"), std::string::npos) << r.err;
  }
}
