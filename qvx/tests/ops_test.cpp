// Instruction handlers run directly on a thread record: stack shaping, shifts, index
// registers, comparisons and flags, and real conversions, with the edge cases that matter.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codespace.h"
#include "values.h"
#include "vthread.h"

namespace {

// Builds a vector from text written most significant bit first by wrapping it in a C4<...>
// literal, so V and S round-trip.
qvx_vector4_t V(const char* bits) {
  std::string s = std::string("C4<") + bits + ">";
  return c4string_to_vector4(s.c_str());
}

std::string S(const qvx_vector4_t& v) {
  std::string r;
  // Walks from the top bit down, mapping each 4-state code 0..3 through "01zx".
  for (unsigned i = v.size(); i-- > 0;) r += "01zx"[v.value(i)];
  return r;
}

char F(qvx_bit4_t b) { return "01zx"[b]; }

struct ops : ::testing::Test {
  // A thread with null arguments serves only as an operand stack, word registers and flags for the
  // handlers.
  vthread_s thr{nullptr, nullptr};
  qvx_code_s cell{};
  void push(const char* bits) { thr.push_vec4(V(bits)); }
  std::string top() { return S(thr.peek_vec4()); }
  bool run(qvx_code_fun fn, uint32_t number = 0, uint32_t idx1 = 0, uint32_t idx2 = 0) {
    // The cell is reset on every call so immediates from an earlier call cannot leak; number and
    // bit_idx[0..1] carry the operands, and the handler's result is returned.
    cell = qvx_code_s{};
    cell.opcode = fn;
    cell.number = number;
    cell.bit_idx[0] = idx1;
    cell.bit_idx[1] = idx2;
    return fn(&thr, &cell);
  }
};

TEST_F(ops, PadPartConcatReplicateSplit) {
  push("10z1");
  // PAD_S copies the top bit, so 10z1 widened to 6 becomes 1110z1 and a top z fills with z; PAD_U
  // to a smaller width keeps the low bits.
  run(of_PAD_S, 6);
  EXPECT_EQ(top(), "1110z1");
  thr.pop_vec4(1);
  push("z001");
  run(of_PAD_S, 6);
  EXPECT_EQ(top(), "zzz001");
  thr.pop_vec4(1);
  push("1011");
  run(of_PAD_U, 2);
  EXPECT_EQ(top(), "11");
  thr.pop_vec4(1);

  push("10110101");
  push("0110");  // base 6
  // The base 6 is popped first; bits 6 and 7 of 10110101 are 0 and 1, and bits 8 and 9 lie past
  // the top so they read x, giving xx10.
  run(of_PART_U, 4);
  EXPECT_EQ(top(), "xx10");
  thr.pop_vec4(1);
  push("11110101");
  // With base -2 the part covers bits 1 down to -2: bits 1 and 0 are 0 and 1, and the two
  // positions below bit 0 read x.
  run(of_PARTI_S, 4, 0xE, 4);  // base -2 in four bits
  EXPECT_EQ(top(), "01xx");
  thr.pop_vec4(1);
  push("11110101");
  push("0x");
  // A base with an unknown bit makes the whole part x.
  run(of_PART_S, 4);
  EXPECT_EQ(top(), "xxxx");
  thr.pop_vec4(1);

  push("10");
  // The 3-bit immediate 1 (001) is appended below the popped vector, so 10 becomes 10001.
  run(of_CONCATI_VEC4, 3, 1, 0);
  EXPECT_EQ(top(), "10001");
  thr.pop_vec4(1);
  push("01");
  run(of_REPLICATE, 3);
  EXPECT_EQ(top(), "010101");
  thr.pop_vec4(1);
  push("01");
  // A count of 0 leaves an empty vector.
  run(of_REPLICATE, 0);
  EXPECT_EQ(thr.peek_vec4().size(), 0u);
  thr.pop_vec4(1);
  push("10110");
  // The low 2 bits go on top and the remaining high bits stay under them.
  run(of_SPLIT_VEC4, 2);
  EXPECT_EQ(top(), "10");
  EXPECT_EQ(S(thr.peek_vec4(1)), "101");
  thr.pop_vec4(2);
  push("10x1");
  push("1001");
  // Matching bits are kept and differing ones become x; only bit 1 differs here (x against 0).
  run(of_BLEND);
  EXPECT_EQ(top(), "10x1");
  thr.pop_vec4(1);
  push("xz10");
  // Both x and z become 0.
  run(of_CAST2);
  EXPECT_EQ(top(), "0010");
  thr.pop_vec4(1);
  // Every block above popped what it pushed, so an empty stack shows no handler left extra entries
  // behind.
  EXPECT_TRUE(thr.stack_vec4_.empty());
}

// The amount comes from word 2 because number is 2; shifting by the width or more gives zeros for
// SHIFTL and sign fill for SHIFTR_S, flag 4 at 1 gives all x, and an x sign bit is copied like any
// other.
TEST_F(ops, Shifts) {
  struct {
    qvx_code_fun fn;
    const char* in;
    uint64_t amount;
    qvx_bit4_t flag4;
    const char* out;
  } cases[] = {
      {of_SHIFTL, "00000011", 2, BIT4_0, "00001100"}, {of_SHIFTL, "00000011", 8, BIT4_0, "00000000"},
      {of_SHIFTL, "00000011", 2, BIT4_1, "xxxxxxxx"}, {of_SHIFTR_S, "10000000", 3, BIT4_0, "11110000"},
      {of_SHIFTR_S, "10000000", 100, BIT4_0, "11111111"}, {of_SHIFTR_S, "x0000000", 1, BIT4_0, "xx000000"},
      {of_SHIFTR, "11000000", 5, BIT4_X, "00000000"},   {of_SHIFTR, "11000000", 6, BIT4_0, "00000011"},
  };
  for (auto& c : cases) {
    push(c.in);
    thr.words[2].w_uint = c.amount;
    thr.flags[4] = c.flag4;
    run(c.fn, 2);
    EXPECT_EQ(top(), c.out) << c.in << " by " << c.amount;
    thr.pop_vec4(1);
  }
}

TEST_F(ops, IndexRegisters) {
  // idx1 lands in the low 32 bits and idx2 in the high 32, so 5 and 1 give 2^32 + 5.
  run(of_IX_LOAD, 3, 5, 1);
  EXPECT_EQ(thr.words[3].w_uint, (uint64_t(1) << 32) + 5);
  thr.words[0].w_uint = 0;
  // 0 - 1 wraps and reads back as -1 through the signed view.
  run(of_IX_SUB, 0, 1, 0);
  EXPECT_EQ(thr.words[0].w_int, -1);
  push("1110");
  // 1110 reads as -2 signed and 14 unsigned; flag 4 stays 0 when the value is fully known.
  run(of_IX_VEC4_S, 1);
  EXPECT_EQ(thr.words[1].w_int, -2);
  EXPECT_EQ(thr.flags[4], BIT4_0);
  push("1110");
  run(of_IX_VEC4, 1);
  EXPECT_EQ(thr.words[1].w_int, 14);
  // An unknown bit makes the result 0 and sets flag 4 to 1.
  push("000000x1");
  run(of_IX_VEC4, 1);
  EXPECT_EQ(thr.words[1].w_int, 0);
  EXPECT_EQ(thr.flags[4], BIT4_1);
  // A set bit above bit 63 cannot fit in a word, so flag 4 becomes x; 96 signed ones still read -1
  // but also give x.
  qvx_vector4_t wide(70, BIT4_0);
  wide.set_bit(65, BIT4_1);
  thr.push_vec4(wide);
  run(of_IX_VEC4, 1);
  EXPECT_EQ(thr.flags[4], BIT4_X);
  thr.push_vec4(qvx_vector4_t(96, BIT4_1));
  run(of_IX_VEC4_S, 1);
  EXPECT_EQ(thr.flags[4], BIT4_X);
  EXPECT_EQ(thr.words[1].w_int, -1);
}

TEST_F(ops, Equalities) {
  struct {
    qvx_code_fun fn;
    const char *l, *r;
    const char* flags46;  // flag 4 then flag 6 ('-' when not written)
  } cases[] = {
      {of_CMPE, "10x1", "1011", "x0"},  {of_CMPE, "10x1", "0011", "00"}, {of_CMPE, "10x1", "10x1", "x1"},
      {of_CMPNE, "10x1", "10x1", "x0"}, {of_CMPX, "1x0z", "1101", "1-"}, {of_CMPZ, "1x0z", "1101", "0-"},
      {of_CMPWE, "1010", "1x1z", "1-"}, {of_CMPWE, "1x10", "1010", "x-"}, {of_CMPWE, "1x10", "0010", "0-"},
      {of_CMPWNE, "1x10", "1010", "x-"},
  };
  // Flag 4 is logical equality, x when only unknown bits leave it open, and flag 6 is an exact
  // 4-state match; CMPX treats x and z on either side as don't-care, CMPZ only z, CMPWE only
  // wildcards on the right.
  for (auto& c : cases) {
    // Presetting flag 6 to z lets the '-' cases check that it was left alone.
    thr.flags[6] = BIT4_Z;
    push(c.l);
    push(c.r);
    run(c.fn);
    std::string got{F(thr.flags[4]), thr.flags[6] == BIT4_Z ? '-' : F(thr.flags[6])};
    EXPECT_EQ(got, c.flags46) << c.l << " vs " << c.r;
  }
}

TEST_F(ops, OrderedComparisons) {
  push("1000");
  push("0111");
  // Signed 1000 is -8 against 7, so flag 5 (less than) is 1 while flags 4 and 6 are 0; unsigned 8
  // against 7 leaves flag 5 at 0.
  run(of_CMPS);
  EXPECT_EQ(std::string({F(thr.flags[4]), F(thr.flags[5]), F(thr.flags[6])}), "010");
  push("1000");
  push("0111");
  run(of_CMPU);
  EXPECT_EQ(std::string({F(thr.flags[4]), F(thr.flags[5])}), "00");
  // Bit 1 is known to differ, so equality is 0 while the order stays x; when only the unknown bit
  // 0 decides, both become x.
  push("0000000x");
  push("00000010");
  run(of_CMPU);
  EXPECT_EQ(std::string({F(thr.flags[4]), F(thr.flags[5])}), "0x");
  push("0000000x");
  push("00000001");
  run(of_CMPU);
  EXPECT_EQ(std::string({F(thr.flags[4]), F(thr.flags[5]), F(thr.flags[6])}), "xx0");
  // A set bit above bit 63 on the right makes the left smaller, so wide compares must look past
  // the first word.
  qvx_vector4_t a(70, BIT4_0), b(70, BIT4_0);
  b.set_bit(65, BIT4_1);
  thr.push_vec4(a);
  thr.push_vec4(b);
  run(of_CMPU);
  EXPECT_EQ(thr.flags[5], BIT4_1);
  thr.push_real(NAN);
  thr.push_real(1.0);
  // NaN is neither equal nor less, so both flags are 0.
  run(of_CMPWR);
  EXPECT_EQ(std::string({F(thr.flags[4]), F(thr.flags[5])}), "00");
}

TEST_F(ops, Flags) {
  thr.push_vec4(qvx_vector4_t());
  // An empty vector sets the flag to x.
  run(of_FLAG_SET_VEC4, 9);
  EXPECT_EQ(thr.flags[9], BIT4_X);
  thr.flags[10] = BIT4_Z;
  // FLAG_INV of z gives x, while FLAG_OR of z with 1 gives 1 because a 1 decides an OR.
  run(of_FLAG_INV, 0, 10);
  EXPECT_EQ(thr.flags[10], BIT4_X);
  thr.flags[11] = BIT4_Z;
  thr.flags[12] = BIT4_1;
  run(of_FLAG_OR, 0, 11, 12);
  EXPECT_EQ(thr.flags[11], BIT4_1);
  // The immediate 2 is the z code in the "01zx" order; the test also checks flags 0, 3 and 7 hold
  // 0, z and x.
  run(of_FLAG_SET_IMM, 13, 2);
  EXPECT_EQ(thr.flags[13], BIT4_Z);
  EXPECT_EQ(thr.flags[0], BIT4_0);
  EXPECT_EQ(thr.flags[3], BIT4_Z);
  EXPECT_EQ(thr.flags[7], BIT4_X);
}

TEST_F(ops, Reals) {
  struct {
    qvx_code_fun fn;
    double l, r, out;
  } cases[] = {
      {of_MOD_WR, -7.5, 2.0, -1.5}, {of_MOD_WR, 7.5, -2.0, 1.5}, {of_POW_WR, 2.0, -1.0, 0.5}, {of_MIN_WR, NAN, 3.0, 3.0},
      {of_MAX_WR, 3.0, NAN, 3.0},   {of_BLEND_WR, 1.0, 1.0, 1.0}, {of_BLEND_WR, 1.0, 2.0, 0.0},
  };
  for (auto& c : cases) {
    thr.push_real(c.l);
    thr.push_real(c.r);
    run(c.fn);
    EXPECT_EQ(thr.pop_real(), c.out) << c.l << ", " << c.r;
  }
  thr.push_real(-0.0);
  run(of_ABS_WR);
  // The absolute value of -0.0 must clear the sign bit.
  EXPECT_FALSE(std::signbit(thr.pop_real()));
  push("1x01");
  // x counts as 0, so 1x01 converts as 1001, which is 9.
  run(of_CVT_RV);
  EXPECT_EQ(thr.pop_real(), 9.0);
  push("1111");
  run(of_CVT_RV_S);
  EXPECT_EQ(thr.pop_real(), -1.0);
  thr.push_real(-1.0);
  // -1.0 in 8 bits is all ones in two's complement.
  run(of_CVT_VR, 8);
  EXPECT_EQ(top(), "11111111");
  thr.pop_vec4(1);
  thr.push_real(-2.5);
  // The signed conversion rounds -2.5 away from zero to -3, and the unsigned one rounds 2.49 down
  // to 2.
  run(of_CVT_SR, 0, 4);
  EXPECT_EQ(thr.words[4].w_int, -3);
  thr.push_real(2.49);
  run(of_CVT_UR, 0, 4);
  EXPECT_EQ(thr.words[4].w_int, 2);
  // These immediates are expected to produce an infinity.
  run(of_PUSHI_REAL, 0, 0, 0x3fff);
  EXPECT_TRUE(std::isinf(thr.pop_real()));
}

TEST_F(ops, DebugDump) {
  push("01xz");
  thr.set_fileline("t.v", 12);
  // The label comes from the cell's text and heads the dump, which goes to stderr.
  char label[] = "here";
  cell = qvx_code_s{};
  cell.text = label;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(of_DEBUG_THR(&thr, &cell));
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("**** here\n**** ThreadId: ", 0), 0u) << out;
  // The first eight flags print upper case, one character each, and each stack entry shows its
  // width and binary value.
  EXPECT_NE(out.find("**** Flags: 01XZXXXX"), std::string::npos) << out;
  EXPECT_NE(out.find("**** vec4 stack...\n    0: 4'b01XZ\n"), std::string::npos) << out;
  EXPECT_NE(out.find("**** file/line (t.v:12)\n**** Done ****\n"), std::string::npos) << out;
  // The stored location is formatted as "file:line: ".
  EXPECT_EQ(thr.get_fileline(), "t.v:12: ");
  thr.pop_vec4(1);
}

TEST_F(ops, DivisionIgnoresBitsAboveTheWidth) {
  push("0001");
  run(of_INV);  // 1110, with the unused high bits of the word set
  push("0010");
  // DIV must ignore those high bits: 14 / 2 is 7.
  run(of_DIV);
  EXPECT_EQ(top(), "0111");
}

TEST_F(ops, ArithmeticEdgeCases) {
  push("10000000");
  push("11111111");
  // -128 / -1 overflows 8 bits and wraps back to -128; the 32-bit case checks the same at a
  // machine word size.
  run(of_DIV_S);
  EXPECT_EQ(top(), "10000000") << "-128 / -1 wraps";
  thr.pop_vec4(1);
  qvx_vector4_t min32(32, BIT4_0), m1(32, BIT4_1);
  min32.set_bit(31, BIT4_1);
  thr.push_vec4(min32);
  thr.push_vec4(m1);
  run(of_DIV_S);
  EXPECT_TRUE(thr.peek_vec4().eeq(min32));
  thr.pop_vec4(1);
  push("00000111");
  push("11111110");
  // MOD_S takes the dividend's sign, so 7 % -2 is 1, and the 64-bit minimum % -1 is 0.
  run(of_MOD_S);
  EXPECT_EQ(top(), "00000001") << "7 % -2";
  thr.pop_vec4(1);
  qvx_vector4_t min64(64, BIT4_0), n1(64, BIT4_1);
  min64.set_bit(63, BIT4_1);
  thr.push_vec4(min64);
  thr.push_vec4(n1);
  run(of_MOD_S);
  EXPECT_EQ(thr.peek_vec4().reduce_or(), BIT4_0);
  thr.pop_vec4(1);
  qvx_vector4_t m7(100, BIT4_1), two(100, BIT4_0);
  m7.set_bit(0, BIT4_1);
  m7.set_bit(1, BIT4_0);
  m7.set_bit(2, BIT4_0);  // ...11111001 = -7
  two.set_bit(1, BIT4_1);
  thr.push_vec4(m7);
  thr.push_vec4(two);
  run(of_MOD_S);
  EXPECT_EQ(thr.peek_vec4().reduce_and(), BIT4_1) << "100-bit -7 % 2 is -1";
  thr.pop_vec4(1);
  thr.push_vec4(qvx_vector4_t(100, BIT4_1));
  thr.push_vec4(qvx_vector4_t(100, BIT4_0));
  // Dividing by zero makes every bit x.
  run(of_MOD);
  EXPECT_EQ(thr.peek_vec4().reduce_and(), BIT4_X);
  thr.pop_vec4(1);
  struct {
    const char *base, *exp, *out;
  } pows[] = {{"00000010", "11111111", "00000000"},
              {"11111111", "11111101", "11111111"},
              {"00000000", "11111111", "xxxxxxxx"},
              {"00000001", "11111011", "00000001"}};
  // Negative exponents: 2**-1 is 0, -1**-3 is -1, 0**-1 is all x, and 1**-5 is 1.
  for (auto& p : pows) {
    push(p.base);
    push(p.exp);
    run(of_POW_S);
    EXPECT_EQ(top(), p.out) << p.base << " ** " << p.exp;
    thr.pop_vec4(1);
  }
  push(std::string(40, '0').c_str());
  // Adds the immediate 5 into the 40-bit zero; with bit_idx[1] at 1 the result becomes all x.
  run(of_ADDI, 40, 5, 0);
  EXPECT_EQ(thr.peek_vec4().aw()[0], 5u);
  run(of_ADDI, 40, 1, 1);
  EXPECT_EQ(thr.peek_vec4().reduce_and(), BIT4_X);
  thr.pop_vec4(1);
}

}  // namespace
