// Internals of the reader: primitive decoders, the string table, counts and bounds,
// stepping through the dump part, and the value formatter.

#include <gtest/gtest.h>

#include <cstring>

#include "testkit.h"
#include "zkw.h"
#include "zkw_writer.h"
#include "zkwdump.h"

namespace {

// A reader on an in-memory byte string.
struct mem_reader {
  // Zero-initialised, so fields a test doesn't set start at 0 and a null skip list.
  zkw_reader r{};
  // The bytes are copied into data_ first, so the stream reads the member's buffer, which lives as
  // long as the reader.
  explicit mem_reader(const std::string& bytes, bool big = false) {
    data_ = bytes;
    r.stream = fmemopen(data_.data(), data_.size(), "rb");
    r.big_endian = big;
  }
  // Closes the stream first; zkw_release then frees what the reader loaded.
  ~mem_reader() {
    if (r.stream) std::fclose(r.stream);
    zkw_release(&r);
  }
  std::string data_;
};

TEST(ZkwPrimitives, VariableLengthIntegers) {
  {
    // 0x7f has bit 6 set and no continuation, so it reads as -1; 0x80 0x01 gives 0 + (1 << 7) =
    // 128; 0x00 gives 0; a fourth read hits the end.
    mem_reader m(std::string("\x7f\x80\x01\x00", 4));
    int32_t v;
    uint32_t u;
    ASSERT_EQ(zkw_read_sv32(m.r.stream, &v), 0);
    EXPECT_EQ(v, -1);
    ASSERT_EQ(zkw_read_uv32(m.r.stream, &u), 0);
    EXPECT_EQ(u, 128u);
    ASSERT_EQ(zkw_read_uv32(m.r.stream, &u), 0);
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(zkw_read_uv32(m.r.stream, &u), -1);  // end of input
  }
  // The values straddle the 7-bit boundaries: 64 is 0x40, whose bit 6 would read as a sign, so the
  // writer emits 0xC0 0x00; -65 likewise needs two bytes.
  for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{63}, int64_t{64}, int64_t{-64}, int64_t{-65},
                    int64_t{INT32_MAX}, int64_t{INT32_MIN}, INT64_MAX, INT64_MIN, int64_t{9000000000}}) {
    zw_buf b;
    zw_sv64(b, v);
    // A value that fits 32 bits is written twice, so the 32-bit decoder reads it right after the
    // 64-bit one.
    if (v >= INT32_MIN && v <= INT32_MAX) zw_sv32(b, static_cast<int32_t>(v));
    mem_reader m(b.bytes);
    int64_t got;
    ASSERT_EQ(zkw_read_sv64(m.r.stream, &got), 0);
    EXPECT_EQ(got, v);
    if (v >= INT32_MIN && v <= INT32_MAX) {
      int32_t g32;
      ASSERT_EQ(zkw_read_sv32(m.r.stream, &g32), 0);
      EXPECT_EQ(g32, v);
    }
  }
  // Six bytes are more than a 32-bit number may take.
  mem_reader m(std::string("\x80\x80\x80\x80\x80\x01", 6));
  uint32_t u;
  // A 32-bit number takes at most five bytes of seven bits each, so the sixth byte is refused.
  EXPECT_EQ(zkw_read_uv32(m.r.stream, &u), -1);
}

TEST(ZkwPrimitives, FixedWidthByteOrder) {
  zkw_reader le{}, be{};
  be.big_endian = 1;
  // 0xb2d05e00 is 3000000000; with the low word first and its bit 31 set, a sign mix-up would give
  // a negative result.
  const uint8_t b[8] = {0x00, 0x5e, 0xd0, 0xb2, 0x00, 0x00, 0x00, 0x00};
  // 3 000 000 000 little-endian: low word with bit 31 set comes first.
  EXPECT_EQ(zkw_get_i64(&le, b), 3000000000LL);
  EXPECT_EQ(zkw_get_u32(&le, b), 0xb2d05e00u);
  // The same bytes read big-endian give 0x005ed0b2.
  EXPECT_EQ(zkw_get_u32(&be, b), 0x005ed0b2u);
  // Big-endian puts the zero high word first and the low word 0xb2d05e00 last.
  const uint8_t c[8] = {0, 0, 0, 0, 0xb2, 0xd0, 0x5e, 0x00};
  EXPECT_EQ(zkw_get_i64(&be, c), 3000000000LL);
}

TEST(ZkwStrings, PrefixCompression) {
  zw_buf b;
  zw_strings(b, {"clk", "clock", "cnt"});
  // clk + terminator 2, ock + terminator 1, nt + terminator 0.
  EXPECT_EQ(b.bytes.substr(16, 11), std::string("clk\x02ock\x01nt\x00", 11));
  // substr(4) drops the "STR" tag, so the loader starts at the first word after it.
  mem_reader m(b.bytes.substr(4));
  m.r.verbose = 0;
  ASSERT_EQ(zkw_load_strings(&m.r), 0);
  // Four entries: index 0 is the anonymous name, followed by the three strings.
  ASSERT_EQ(m.r.str_count, 4u);
  EXPECT_STREQ(m.r.strings[0], "<anon>");
  EXPECT_STREQ(m.r.strings[1], "clk");
  EXPECT_STREQ(m.r.strings[2], "clock");
  EXPECT_STREQ(m.r.strings[3], "cnt");
}

TEST(ZkwStrings, LongPrefixUsesContinuationBytes) {
  const std::string a(45, 'a');
  const std::string bstr = a.substr(0, 40) + "xyz";
  zw_buf b;
  zw_strings(b, {a, bstr});
  // A 40-character prefix is 0b101000: its low five bits 8 with 0x80 give 0x88, then 40 >> 5 = 1
  // follows as 0x01.
  EXPECT_EQ(b.bytes.substr(16 + 45, 2), std::string("\x88\x01", 2));
  mem_reader m(b.bytes.substr(4));
  ASSERT_EQ(zkw_load_strings(&m.r), 0);
  // Index 2 holds the second string, since index 0 is the anonymous entry.
  EXPECT_EQ(std::string(m.r.strings[2]), bstr);
}

TEST(ZkwStrings, EmptyTableAndMissingEnd) {
  zw_buf b;
  zw_strings(b, {});
  mem_reader m(b.bytes.substr(4));
  ASSERT_EQ(zkw_load_strings(&m.r), 0);
  // An empty table still holds the anonymous entry.
  EXPECT_EQ(m.r.str_count, 1u);
  // Drops the last two bytes of the closing tag, so the load must fail.
  mem_reader cut(b.bytes.substr(4, b.bytes.size() - 6));
  EXPECT_EQ(zkw_load_strings(&cut.r), -1);
}

TEST(ZkwStep, SnapshotCyclesDirectoryTailer) {
  testkit::TempDir dir;
  const std::string f = dir.write("t.zkw", zw_fixture());
  zkw_reader r{};
  ASSERT_EQ(zkw_open_input(&r, f.c_str()), 0);
  EXPECT_EQ(r.version, 1);
  ASSERT_EQ(zkw_read_base(&r), 0);
  // The fixture has signals 1 to 20, and the reader reports 21 slots.
  EXPECT_EQ(r.slot_count, 21u);
  EXPECT_EQ(r.dense, 1);
  int state = 0;
  std::vector<int> results;
  std::vector<int64_t> times;
  for (int rc; (rc = zkw_step(&r, &state)) > 0;) {
    results.push_back(rc);
    times.push_back(r.time);
  }
  // 1 is the snapshot, each 2 a cycle; the loop stops at the first result that is not positive.
  EXPECT_EQ(results, (std::vector<int>{1, 2, 2, 2}));
  // The first cycle is stored as an absolute time; the following ones add the deltas 10 and 5.
  EXPECT_EQ(times, (std::vector<int64_t>{0, 3000000000LL, 3000000010LL, 3000000015LL}));
  EXPECT_EQ(zkw_step(&r, &state), -2);
  // Change lists give distances: 1 then 9 reach signal 10 (cnt), which the first cycle sets to 1;
  // signal 14 gets -2.25 in the second.
  EXPECT_EQ(r.sigs[10].cell->i32, 1);
  EXPECT_EQ(r.sigs[14].cell->f64, -2.25);
  EXPECT_EQ(r.sigs[12].cell->i32, -7);  // not in any change list: kept
  zkw_close_input(&r);
  zkw_release(&r);
}

TEST(ZkwStep, ChangeListGivesSignalNumbers) {
  testkit::TempDir dir;
  const std::string f = dir.write("s.zkw", zw_sparse_fixture());
  zkw_reader r{};
  ASSERT_EQ(zkw_open_input(&r, f.c_str()), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(zkw_read_base(&r), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: zkw_read_hie: NULL type signal 5d.\nLoading this file may take a long time.\n");
  EXPECT_EQ(r.dense, 0);
  // 1 for the snapshot; passing nullptr skips collecting a change list.
  EXPECT_EQ(zkw_step_section(&r, nullptr), 1);
  uint32_t list[8];
  // The sparse file numbers its signals 1, 2, 3, 4 and 6. The cycle's distances 4 and 1 give ranks
  // 4 and 5, which map to signals 4 and 6; the list ends with 0.
  ASSERT_EQ(zkw_step_section(&r, list), 2);
  EXPECT_EQ(list[0], 4u);
  EXPECT_EQ(list[1], 6u);
  EXPECT_EQ(list[2], 0u);
  EXPECT_EQ(r.sigs[6].cell->i32, 66);
  // After the last cycle, the delta, the end check and the rest of the file each load with status
  // 0.
  EXPECT_EQ(zkw_load_cycle_delta(&r), 0);
  EXPECT_EQ(zkw_check_cycle_end(&r), 0);
  EXPECT_EQ(zkw_load_rest(&r), 0);
  zkw_close_input(&r);
  zkw_release(&r);
}

TEST(ZkwSelect, SelectionAndFormat) {
  testkit::TempDir dir;
  const std::string f = dir.write("t.zkw", zw_fixture());
  zkw_reader r{};
  ASSERT_EQ(zkw_open_input(&r, f.c_str()), 0);
  ASSERT_EQ(zkw_read_base(&r), 0);
  ASSERT_EQ(zkw_load_rest(&r), 0);
  const uint32_t pick[] = {20, 1, 500};
  // 500 is past the last signal; the selection still marks 1 and 20 and skips the others.
  zkw_select_signals(&r, pick, 3);
  EXPECT_EQ(r.skip[1], 0);
  EXPECT_EQ(r.skip[2], 1);
  EXPECT_EQ(r.skip[20], 0);
  // An empty selection clears the skip table instead of skipping everything.
  zkw_select_signals(&r, nullptr, 0);
  EXPECT_EQ(r.skip, nullptr);
  char buf[16];
  zkw_format_value(buf, sizeof buf, r.sigs[1].cell, r.sigs[1].type);
  EXPECT_STREQ(buf, "'0'");
  zkw_format_value(buf, sizeof buf, r.sigs[20].cell, r.sigs[20].type);
  // Signal 20 holds 7, which the state type has no literal for.
  EXPECT_STREQ(buf, "?7");  // beyond the three literals
  zkw_cell c{};
  c.e8 = 3;
  zkw_format_value(buf, sizeof buf, &c, r.sigs[20].type);
  EXPECT_STREQ(buf, "??");
  c.e8 = 2;
  // A 3-byte buffer keeps two characters and the terminator, so "done" becomes "do".
  zkw_format_value(buf, 3, &c, r.sigs[20].type);
  EXPECT_STREQ(buf, "do");  // truncated to the buffer
  zkw_format_value(buf, sizeof buf, r.sigs[14].cell, r.sigs[14].type);
  EXPECT_STREQ(buf, "-2.25");
  zkw_format_value(buf, sizeof buf, r.sigs[13].cell, r.sigs[13].type);
  // Signal 13 holds the snapshot time 1000 and formats as the bare number.
  EXPECT_STREQ(buf, "1000");
  zkw_close_input(&r);
  zkw_release(&r);
}

TEST(ZkwSignalList, Ranges) {
  std::vector<uint32_t> out;
  ASSERT_EQ(zkwdump_parse_signal_list("1,3,5-7", out), 0);
  // A descending range is expanded in ascending order, and the output vector keeps what the first
  // call added.
  ASSERT_EQ(zkwdump_parse_signal_list("7-5,0", out), 0);
  EXPECT_EQ(out, (std::vector<uint32_t>{1, 3, 5, 6, 7, 5, 6, 7, 0}));
}

// Files that break the format in one place stop with the invalid-data message.
struct InvalidCase {
  // A label for failure messages; first_message must be the very start of stderr.
  const char* name;
  std::string file;
  std::string first_message;
};

// A version 1, little-endian header, the given string table and a type section with the given
// count; the tests append any further sections to the result.
std::string head_with_types(const std::vector<std::string>& strings, const std::string& typ_body, uint32_t ntypes) {
  zw_buf b;
  zw_header(b, 1, 1);
  zw_strings(b, strings);
  zw_tag(b, "TYP");
  zw_w32(b, 0);
  zw_w32(b, ntypes);
  b.bytes += typ_body;
  return b.bytes;
}

TEST(ZkwInvalid, StopsWithStatusOne) {
  std::vector<InvalidCase> cases;
  {  // type 2 refers to itself
    zw_buf t;
    zw_u8(t, 25); zw_uv32(t, 1);
    // Type 2 is a subtype whose base type number is 2 itself.
    zw_u8(t, 34); zw_uv32(t, 0); zw_uv32(t, 2);
    cases.push_back({"self reference", head_with_types({"integer"}, t.bytes, 2), "Invalid typeid ID 2 in zkw file\n"});
  }
  {  // string reference past the table
    zw_buf t;
    // String 9 lies past a table of one string plus the anonymous entry.
    zw_u8(t, 25); zw_uv32(t, 9);
    cases.push_back({"string ref", head_with_types({"integer"}, t.bytes, 1), "Invalid string ID 9 in zkw file\n"});
  }
  {  // a range of an unknown kind
    zw_buf t;
    zw_u8(t, 25); zw_uv32(t, 1);
    // Kind 40 after the subtype is not a range kind the reader handles.
    zw_u8(t, 34); zw_uv32(t, 0); zw_uv32(t, 1); zw_u8(t, 40);
    cases.push_back({"range kind", head_with_types({"integer"}, t.bytes, 2), "zkw_read_range: type 40 unhandled\n"});
  }
  {  // an array whose scalar count does not fit in 32 bits
    zw_buf t;
    zw_u8(t, 22); zw_uv32(t, 1); zw_uv32(t, 2); zw_uv32(t, 0); zw_uv32(t, 0);
    zw_u8(t, 25); zw_uv32(t, 0);
    zw_u8(t, 31); zw_uv32(t, 0); zw_uv32(t, 1); zw_uv32(t, 2); zw_uv32(t, 2); zw_uv32(t, 2);
    zw_u8(t, 35); zw_uv32(t, 0); zw_uv32(t, 3);
    // Each dimension spans 0 to INT32_MAX-1, i.e. INT32_MAX elements, and their product, about
    // 4.6e18, is far beyond 32 bits.
    zw_u8(t, 25); zw_sv32(t, 0); zw_sv32(t, INT32_MAX - 1);
    zw_u8(t, 25); zw_sv32(t, 0); zw_sv32(t, INT32_MAX - 1);
    cases.push_back({"count overflow", head_with_types({"bit"}, t.bytes, 4), "Failed to load zkw file"});
  }
  {  // an enumeration claiming more literals than a byte can address
    zw_buf t;
    // 100000 literals for a type whose values a byte must address, which holds at most 256.
    zw_u8(t, 23); zw_uv32(t, 1); zw_uv32(t, 100000);
    cases.push_back({"enum size", head_with_types({"e"}, t.bytes, 1), "Failed to load zkw file"});
  }
  {  // string area size that wraps in 32 bits
    zw_buf b;
    zw_header(b, 1, 1);
    zw_tag(b, "STR");
    zw_w32(b, 0);
    // A count of 0x7fffffff with an area of 0xffffffff bytes.
    zw_w32(b, 0x7fffffff);
    zw_w32(b, 0xffffffff);
    cases.push_back({"string area", b.bytes, "Failed to load zkw file"});
  }
  {  // negative count
    zw_buf b;
    zw_header(b, 1, 1);
    zw_tag(b, "STR");
    zw_w32(b, 0);
    // 0xfffffffe is -2 as a signed 32-bit count.
    zw_w32(b, 0xfffffffe);
    zw_w32(b, 0);
    cases.push_back({"negative count", b.bytes, "Failed to load zkw file"});
  }
  {  // more characters than the area holds
    zw_buf b;
    zw_header(b, 1, 1);
    zw_tag(b, "STR");
    zw_w32(b, 0);
    zw_w32(b, 1);
    zw_w32(b, 1);
    // One string with an area of one character, followed by six characters and no terminator.
    b.bytes += "abcdef";
    cases.push_back({"string overflow", b.bytes, "Invalid string entry in ZKW file.\n"});
  }
  {  // a signal typed directly by an integer type, and eos at the root
    // Variant 0 types a signal directly by the integer type, variant 1 ends a scope at the root,
    // variant 2 puts kind 1 inside the hierarchy.
    for (int variant = 0; variant < 3; ++variant) {
      zw_buf t;
      zw_u8(t, 25); zw_uv32(t, 1);
      zw_u8(t, 0);
      std::string file = head_with_types({"integer", "s"}, t.bytes, 1);
      zw_buf h;
      zw_tag(h, "HIE");
      zw_w32(h, 0); zw_w32(h, 0); zw_w32(h, 1); zw_w32(h, 1);
      if (variant == 0) { zw_u8(h, 16); zw_uv32(h, 2); zw_uv32(h, 1); zw_uv32(h, 1); }
      else if (variant == 1) zw_u8(h, 15);
      else zw_u8(h, 1);
      cases.push_back({variant == 0 ? "integer signal" : variant == 1 ? "eos at root" : "design inside",
                       file + h.bytes,
                       variant == 0 ? "zkw_read_signal: type kind 25 unhandled\n"
                       : variant == 1 ? "Failed to load zkw file" : "zkw_read_hie: unhandled kind 1\n"});
    }
  }
  testkit::TempDir dir;
  for (const auto& c : cases) {
    // Every case reuses the same file name and overwrites the previous case's file.
    const std::string f = dir.write("bad.zkw", c.file);
    const auto r = testkit::run("zkwdump", {"-h", f});
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    // rfind with start 0 succeeds only when stderr begins with the expected message.
    EXPECT_EQ(r.err.rfind(c.first_message, 0), 0u) << c.name << ": expected " << c.first_message << " got " << r.err;
    // Besides its own message, every case must end with the common invalid-data stop.
    EXPECT_NE(r.err.find("Failed to load zkw file due to invalid data. Terminating.\nError raised at "),
              std::string::npos)
        << c.name << ": " << r.err;
  }
}

}  // namespace
