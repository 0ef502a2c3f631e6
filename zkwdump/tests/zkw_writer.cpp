// Test-side writer of zkw waveform files.

#include "zkw_writer.h"

#include <cstring>

void zw_u8(zw_buf& b, unsigned v) { b.bytes.push_back(static_cast<char>(v & 0xff)); }

void zw_w32(zw_buf& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) zw_u8(b, b.big_endian ? v >> (24 - 8 * i) : v >> (8 * i));
}

void zw_i64(zw_buf& b, int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  const uint32_t hi = static_cast<uint32_t>(u >> 32), lo = static_cast<uint32_t>(u);
  if (b.big_endian) {
    zw_w32(b, hi);
    zw_w32(b, lo);
  } else {
    zw_w32(b, lo);
    zw_w32(b, hi);
  }
}

void zw_uv32(zw_buf& b, uint32_t v) {
  while (v >= 0x80) {
    zw_u8(b, (v & 0x7f) | 0x80);
    v >>= 7;
  }
  zw_u8(b, v);
}

void zw_sv64(zw_buf& b, int64_t v) {
  for (;;) {
    const unsigned byte = static_cast<unsigned>(v & 0x7f);
    v >>= 7;  // arithmetic shift
    const bool done = (v == 0 && !(byte & 0x40)) || (v == -1 && (byte & 0x40));
    zw_u8(b, done ? byte : byte | 0x80);
    if (done) return;
  }
}

void zw_sv32(zw_buf& b, int32_t v) { zw_sv64(b, v); }

void zw_f64(zw_buf& b, double v) {
  char raw[8];
  std::memcpy(raw, &v, 8);
  b.bytes.append(raw, 8);
}

void zw_tag(zw_buf& b, const char* tag) { b.bytes.append(tag, 3).push_back(0); }

void zw_header(zw_buf& b, int version, int order) {
  b.bytes.append("Zelkwave\n", 9);
  zw_u8(b, 16);
  zw_u8(b, 0);
  zw_u8(b, static_cast<unsigned>(version));
  zw_u8(b, static_cast<unsigned>(order));
  zw_u8(b, 0);
  zw_u8(b, 0);
  zw_u8(b, 0);
  b.big_endian = order == 2;
}

void zw_strings(zw_buf& b, const std::vector<std::string>& strings) {
  zw_tag(b, "STR");
  zw_w32(b, 0);
  size_t total = 0;
  for (const auto& s : strings) total += s.size();
  zw_w32(b, static_cast<uint32_t>(strings.size()));
  zw_w32(b, static_cast<uint32_t>(total));
  size_t prefix = 0;  // carried from the previous entry
  for (size_t i = 0; i < strings.size(); ++i) {
    b.bytes.append(strings[i], prefix, std::string::npos);
    size_t next = 0;
    if (i + 1 < strings.size()) {
      const std::string& n = strings[i + 1];
      while (next < n.size() && next < strings[i].size() && n[next] == strings[i][next]) ++next;
    }
    // Terminator: low five bits, then continuation bytes of five bits each.
    unsigned t = next & 0x1f;
    size_t rest = next >> 5;
    zw_u8(b, rest ? t | 0x80 : t);
    while (rest) {
      const unsigned c = rest & 0x1f;
      rest >>= 5;
      zw_u8(b, rest ? c | 0x80 : c);
    }
    prefix = next;
  }
  zw_tag(b, "EOS");
}

namespace {

// String numbers of the main fixture (1-based; 0 is anonymous).
enum {
  S_BIT = 1, S_B0, S_B1, S_BOOLEAN, S_FALSE, S_TRUE, S_INTEGER, S_NATURAL, S_REAL, S_TIME,
  S_FS, S_PS, S_NS, S_BIG, S_WORD, S_REC, S_A, S_B, S_AREC, S_W, S_AREC4, S_TOP, S_CLK, S_D,
  S_CNT, S_R, S_BLK, S_P1, S_G, S_T, S_X, S_FLAG, S_Q, S_CK, S_STATE, S_IDLE, S_RUN, S_DONE,
  S_ST, S_PKG, S_BYTE, S_W8, S_GEN
};
const std::vector<std::string> k_strings = {
    "bit",  "'0'",   "'1'",  "boolean", "false", "true", "integer", "natural", "real", "time",
    "fs",   "ps",    "ns",   "big",     "word",  "rec",  "a",       "b",       "arec", "w",
    "arec4", "top",  "clk",  "d",       "cnt",   "r",    "blk",     "p1",      "g",    "t",
    "x",    "flag",  "q",    "ck",      "state", "idle", "run",     "done",    "st",   "pkg",
    "byte", "w8",    "gen"};

// Type numbers (1-based).
enum {
  T_BIT = 1, T_BOOLEAN, T_INTEGER, T_NATURAL, T_REAL, T_TIME, T_BIG, T_WORD, T_WORD8, T_REC,
  T_AREC, T_AREC4, T_STATE, T_BYTE, T_TIME_SUB, T_REAL_SUB, T_WORD_UNB, T_AREC_UNB, T_COUNT
};

void range_i32(zw_buf& b, bool downto, int32_t l, int32_t r) {
  zw_u8(b, 25 | (downto ? 0x80 : 0));
  zw_sv32(b, l);
  zw_sv32(b, r);
}

void fixture_types(zw_buf& b) {
  zw_tag(b, "TYP");
  zw_w32(b, 0);
  zw_w32(b, T_COUNT - 1);
  // 1 bit: enum2
  zw_u8(b, 22); zw_uv32(b, S_BIT); zw_uv32(b, 2); zw_uv32(b, S_B0); zw_uv32(b, S_B1);
  // 2 boolean
  zw_u8(b, 22); zw_uv32(b, S_BOOLEAN); zw_uv32(b, 2); zw_uv32(b, S_FALSE); zw_uv32(b, S_TRUE);
  // 3 integer
  zw_u8(b, 25); zw_uv32(b, S_INTEGER);
  // 4 natural: subtype of integer range 0 to 2147483647
  zw_u8(b, 34); zw_uv32(b, S_NATURAL); zw_uv32(b, T_INTEGER); range_i32(b, false, 0, 2147483647);
  // 5 real
  zw_u8(b, 27); zw_uv32(b, S_REAL);
  // 6 time: phys64 with units (version 1)
  zw_u8(b, 29); zw_uv32(b, S_TIME); zw_uv32(b, 3);
  zw_uv32(b, S_FS); zw_sv64(b, 1);
  zw_uv32(b, S_PS); zw_sv64(b, 1000);
  zw_uv32(b, S_NS); zw_sv64(b, 1000000);
  // 7 big: int64
  zw_u8(b, 26); zw_uv32(b, S_BIG);
  // 8 word: array (natural range <>) of bit
  zw_u8(b, 31); zw_uv32(b, S_WORD); zw_uv32(b, T_BIT); zw_uv32(b, 1); zw_uv32(b, T_NATURAL);
  // 9 anonymous word (7 downto 0)
  zw_u8(b, 35); zw_uv32(b, 0); zw_uv32(b, T_WORD); range_i32(b, true, 7, 0);
  // 10 rec: record a: bit; b: natural
  zw_u8(b, 32); zw_uv32(b, S_REC); zw_uv32(b, 2);
  zw_uv32(b, S_A); zw_uv32(b, T_BIT); zw_uv32(b, S_B); zw_uv32(b, T_NATURAL);
  // 11 arec: record a: bit; w: word (unbounded)
  zw_u8(b, 32); zw_uv32(b, S_AREC); zw_uv32(b, 2);
  zw_uv32(b, S_A); zw_uv32(b, T_BIT); zw_uv32(b, S_W); zw_uv32(b, T_WORD);
  // 12 arec4: subtype of arec with w (0 to 2)
  zw_u8(b, 38); zw_uv32(b, S_AREC4); zw_uv32(b, T_AREC); range_i32(b, false, 0, 2);
  // 13 state: enum8 idle, run, done
  zw_u8(b, 23); zw_uv32(b, S_STATE); zw_uv32(b, 3); zw_uv32(b, S_IDLE); zw_uv32(b, S_RUN); zw_uv32(b, S_DONE);
  // 14 byte: subtype of word (0 to 1)... named constrained array with enum index? keep integer
  zw_u8(b, 35); zw_uv32(b, S_BYTE); zw_uv32(b, T_WORD); range_i32(b, false, 0, 1);
  // 15 anonymous subtype of time
  zw_u8(b, 34); zw_uv32(b, 0); zw_uv32(b, T_TIME);
  zw_u8(b, 29); zw_sv64(b, 0); zw_sv64(b, 9000000000LL);
  // 16 anonymous subtype of real
  zw_u8(b, 34); zw_uv32(b, 0); zw_uv32(b, T_REAL);
  zw_u8(b, 27); zw_f64(b, -1.5); zw_f64(b, 1e10);
  // 17 word_unb: anonymous unbounded subtype of word
  zw_u8(b, 37); zw_uv32(b, S_W8); zw_uv32(b, T_WORD);
  // 18 unbounded record subtype of arec
  zw_u8(b, 39); zw_uv32(b, 0); zw_uv32(b, T_AREC);
  zw_u8(b, 0);
}

void hie_elem(zw_buf& b, unsigned kind, uint32_t name, uint32_t type) {
  zw_u8(b, kind);
  zw_uv32(b, name);
  zw_uv32(b, type);
}

}  // namespace

std::string zw_fixture(bool big_endian) {
  zw_buf b;
  zw_header(b, 1, big_endian ? 2 : 1);
  zw_strings(b, k_strings);
  fixture_types(b);
  zw_tag(b, "WKT");
  zw_w32(b, 0);
  zw_u8(b, 1); zw_uv32(b, T_BIT);
  zw_u8(b, 2); zw_uv32(b, T_BOOLEAN);
  zw_u8(b, 3); zw_uv32(b, T_INTEGER);  // not an enumeration: ignored
  zw_u8(b, 0);
  // Signals: 1 clk, 2-9 d, 10 cnt, 11-12 r, 13 t, 14 x, 15 flag, 16-19 q, 20 st.
  zw_tag(b, "HIE");
  zw_w32(b, 0);
  zw_w32(b, 5);
  zw_w32(b, 10);
  zw_w32(b, 20);
  zw_u8(b, 7); zw_uv32(b, S_PKG); zw_u8(b, 15);  // an empty package
  zw_u8(b, 6); zw_uv32(b, S_TOP);
  hie_elem(b, 16, S_CLK, T_BIT); zw_uv32(b, 1);
  hie_elem(b, 17, S_CK, T_BIT); zw_uv32(b, 1);  // a port on the same signal
  hie_elem(b, 17, S_D, T_WORD8);
  for (uint32_t i = 2; i <= 9; ++i) zw_uv32(b, i);
  hie_elem(b, 16, S_CNT, T_NATURAL); zw_uv32(b, 10);
  hie_elem(b, 16, S_R, T_REC); zw_uv32(b, 11); zw_uv32(b, 12);
  zw_u8(b, 3); zw_uv32(b, S_BLK);
  zw_u8(b, 13); zw_uv32(b, S_P1);
  zw_u8(b, 5); zw_uv32(b, S_G); zw_uv32(b, T_NATURAL); zw_sv32(b, 3);
  hie_elem(b, 16, S_T, T_TIME_SUB); zw_uv32(b, 13);
  hie_elem(b, 16, S_X, T_REAL_SUB); zw_uv32(b, 14);
  zw_u8(b, 15);  // end of g
  zw_u8(b, 15);  // end of blk
  hie_elem(b, 16, S_FLAG, T_BOOLEAN); zw_uv32(b, 15);
  hie_elem(b, 18, S_Q, T_AREC4);
  for (uint32_t i = 16; i <= 19; ++i) zw_uv32(b, i);
  hie_elem(b, 19, S_ST, T_STATE); zw_uv32(b, 20);
  zw_u8(b, 4); zw_uv32(b, S_GEN); zw_u8(b, 15);  // an empty generate-if
  zw_u8(b, 0);  // eoh closes top
  zw_tag(b, "EOH");

  // Snapshot at 0 fs: every typed signal in increasing order.
  zw_tag(b, "SNP");
  zw_w32(b, 0);
  zw_i64(b, 0);
  zw_u8(b, 0);                                            // 1 clk
  for (int i = 0; i < 8; ++i) zw_u8(b, i % 2);            // 2-9 d
  zw_sv32(b, 0);                                          // 10 cnt
  zw_u8(b, 1); zw_sv32(b, -7);                            // 11-12 r
  zw_sv64(b, 1000);                                       // 13 t
  zw_f64(b, 0.5);                                         // 14 x
  zw_u8(b, 0);                                            // 15 flag
  zw_u8(b, 1); zw_u8(b, 0); zw_u8(b, 1); zw_u8(b, 1);     // 16-19 q
  zw_u8(b, 2);                                            // 20 st
  zw_tag(b, "ESN");

  // Cycles at 3e9 fs (the low word has bit 31 set), then +10, then +5.
  zw_tag(b, "CYC");
  zw_i64(b, 3000000000LL);
  zw_uv32(b, 1); zw_u8(b, 1);         // clk
  zw_uv32(b, 9); zw_sv32(b, 1);       // cnt
  zw_uv32(b, 0);
  zw_sv64(b, 10);
  zw_uv32(b, 1); zw_u8(b, 0);         // clk
  zw_uv32(b, 13); zw_f64(b, -2.25);   // x
  zw_uv32(b, 0);
  zw_sv64(b, 5);
  zw_uv32(b, 20); zw_u8(b, 7);        // st at position 7: beyond the literals
  zw_uv32(b, 0);
  zw_sv64(b, -1);
  zw_tag(b, "ECY");

  zw_tag(b, "DIR");
  zw_w32(b, 0);
  zw_w32(b, 2);
  zw_tag(b, "SNP"); zw_w32(b, 1234);
  zw_tag(b, "CYC"); zw_w32(b, 5678);
  zw_tag(b, "EOD");
  zw_tag(b, "TAI");
  zw_w32(b, 0);
  zw_w32(b, 4321);
  return b.bytes;
}

std::string zw_sparse_fixture() {
  zw_buf b;
  zw_header(b, 0, 2);  // version 0, big-endian
  zw_strings(b, {"integer", "s1", "s2", "s3", "s4", "s6", "time", "top"});
  zw_tag(b, "TYP");
  zw_w32(b, 0);
  zw_w32(b, 4);
  zw_u8(b, 25); zw_uv32(b, 1);                                        // 1 integer
  zw_u8(b, 34); zw_uv32(b, 0); zw_uv32(b, 1); range_i32(b, false, -5, 5);  // 2 anonymous subtype
  zw_u8(b, 28); zw_uv32(b, 7);                                        // 3 time, no units in version 0
  zw_u8(b, 34); zw_uv32(b, 0); zw_uv32(b, 3);
  zw_u8(b, 28); zw_sv32(b, 0); zw_sv32(b, 100);                       // 4 subtype of time
  zw_u8(b, 0);
  zw_tag(b, "HIE");
  zw_w32(b, 0);
  zw_w32(b, 1);
  zw_w32(b, 5);
  zw_w32(b, 6);
  zw_u8(b, 3); zw_uv32(b, 8);
  const uint32_t names[] = {2, 3, 4, 5, 6}, nums[] = {1, 2, 3, 4, 6};
  for (int i = 0; i < 5; ++i) {
    hie_elem(b, 16, names[i], i == 4 ? 4 : 2);
    zw_uv32(b, nums[i]);
  }
  zw_u8(b, 15);
  zw_u8(b, 0);
  zw_tag(b, "EOH");
  zw_tag(b, "SNP");
  zw_w32(b, 0);
  zw_i64(b, 7);
  for (int v : {1, 2, 3, 4}) zw_sv32(b, v);
  zw_sv32(b, 60);  // signal 6
  zw_tag(b, "ESN");
  zw_tag(b, "CYC");
  zw_i64(b, 8);
  zw_uv32(b, 4); zw_sv32(b, -4);  // rank 4: signal 4
  zw_uv32(b, 1); zw_sv32(b, 66);  // rank 5: signal 6
  zw_uv32(b, 0);
  zw_sv64(b, -1);
  zw_tag(b, "ECY");
  return b.bytes;
}

std::string zw_big_file(uint32_t nsigs, uint32_t ncycles, uint32_t changes) {
  zw_buf b;
  zw_header(b, 1, 1);
  zw_strings(b, {"integer", "s", "top"});
  zw_tag(b, "TYP");
  zw_w32(b, 0);
  zw_w32(b, 2);
  zw_u8(b, 25); zw_uv32(b, 1);
  zw_u8(b, 34); zw_uv32(b, 0); zw_uv32(b, 1); range_i32(b, false, INT32_MIN, INT32_MAX);
  zw_u8(b, 0);
  zw_tag(b, "HIE");
  zw_w32(b, 0);
  zw_w32(b, 1);
  zw_w32(b, nsigs);
  zw_w32(b, nsigs);
  zw_u8(b, 6); zw_uv32(b, 3);
  for (uint32_t i = 1; i <= nsigs; ++i) {
    hie_elem(b, 16, 2, 2);
    zw_uv32(b, i);
  }
  zw_u8(b, 0);
  zw_tag(b, "EOH");
  zw_tag(b, "SNP");
  zw_w32(b, 0);
  zw_i64(b, 0);
  for (uint32_t i = 1; i <= nsigs; ++i) zw_sv32(b, 0);
  zw_tag(b, "ESN");
  zw_tag(b, "CYC");
  zw_i64(b, 1);
  const uint32_t stride = changes ? nsigs / changes : nsigs;
  for (uint32_t c = 0; c < ncycles; ++c) {
    if (c) zw_sv64(b, 1);
    uint32_t first = 1 + c % (stride ? stride : 1);
    for (uint32_t k = 0; k < changes; ++k) {
      zw_uv32(b, k == 0 ? first : stride);
      zw_sv32(b, static_cast<int32_t>(c * 7 + k));
    }
    zw_uv32(b, 0);
  }
  zw_sv64(b, -1);
  zw_tag(b, "ECY");
  return b.bytes;
}
