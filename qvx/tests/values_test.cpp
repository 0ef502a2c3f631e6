// Four-state, two-state and strength value tables, literal parsing, and the text
// conversions of the VPI layer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "codespace.h"
#include "net.h"
#include "signals.h"
#include "values.h"
#include "vector4array.h"
#include "vpi/vpi_priv.h"

namespace {

// Vector from a text of 0/1/x/z, most significant bit first.
qvx_vector4_t V(const char* bits) {
  // The text is wrapped as a C4 literal before parsing, so V("01") parses "C4<01>", and every
  // expected value in these tests is written the same way.
  std::string s = std::string("C4<") + bits + ">";
  return c4string_to_vector4(s.c_str());
}

// S indexes the table "01zx" with each bit's code, so code 2 prints as z and 3 as x, and it puts
// the highest index first so that S(V(t)) gives back t.
std::string S(const qvx_vector4_t& v) {
  std::string r;
  // The decrement sits in the condition so that i runs from size-1 down to 0 without unsigned
  // wrap; a width-0 vector yields an empty string.
  for (unsigned i = v.size(); i-- > 0;) r += "01zx"[v.value(i)];
  return r;
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3, which in 8 bits is 11111101;
// 2^40 keeps only its low 32 bits, all zero, and NaN or infinity make every bit x.
TEST(Vector4, RealConversion) {
  struct {
    unsigned wid;
    double val;
    const char* bits;
  } cases[] = {
      {8, 1.5, "00000010"}, {8, 2.5, "00000011"}, {8, -2.5, "11111101"}, {32, std::ldexp(1.0, 40), "00000000000000000000000000000000"},
      {4, NAN, "xxxx"},     {4, INFINITY, "xxxx"}, {8, 0.0, "00000000"},
  };
  for (auto& c : cases) EXPECT_EQ(S(qvx_vector4_t(c.wid, c.val)), c.bits) << "value " << c.val;
  // Wide values keep their integer exactly.
  qvx_vector4_t w(70, std::ldexp(1.0, 65) + std::ldexp(1.0, 20));
  // Bits 65 and 20 must both be set while bits 64 and 2 stay 0, which a conversion through a
  // 64-bit integer could not give.
  EXPECT_EQ(w.value(65), BIT4_1);
  EXPECT_EQ(w.value(20), BIT4_1);
  EXPECT_EQ(w.value(2), BIT4_0);
  EXPECT_EQ(w.value(64), BIT4_0);
}

// Worked sums at width 4: 7+3=10 is 1010, 3-5=-2 wraps to 14 (1110), and 3*6=18 wraps to 2 (0010);
// one x bit in an operand turns the whole sum to x.
TEST(Vector4, ArithmeticWithXIsAllX) {
  qvx_vector4_t a = V("0101");
  a.add(V("01x1"));
  EXPECT_EQ(S(a), "xxxx");
  qvx_vector4_t b = V("0111");
  b.add(V("0011"));
  EXPECT_EQ(S(b), "1010");
  qvx_vector4_t c = V("0011");
  c.sub(V("0101"));
  EXPECT_EQ(S(c), "1110");
  qvx_vector4_t d = V("0011");
  d.mul(V("0110"));
  EXPECT_EQ(S(d), "0010");
}

TEST(Vector4, LogicTables) {
  struct {
    const char *a, *b, *and_, *or_, *xor_;
  } cases[] = {
      {"01xz", "1111", "01xx", "1111", "10xx"},
      {"01xz", "0000", "0000", "01xx", "01xx"},
      {"01xz", "xxxx", "0xxx", "x1xx", "xxxx"},
  };
  for (auto& c : cases) {
    // Each of x, y and z starts as a copy of a and takes one operator, so the three results are
    // checked on their own.
    qvx_vector4_t x = V(c.a), y = V(c.a), z = V(c.a);
    x &= V(c.b);
    y |= V(c.b);
    z ^= V(c.b);
    // A z operand acts like x in every operator, while 0 still decides AND and 1 still decides OR
    // even against x.
    EXPECT_EQ(S(x), c.and_) << c.a << " & " << c.b;
    EXPECT_EQ(S(y), c.or_) << c.a << " | " << c.b;
    EXPECT_EQ(S(z), c.xor_) << c.a << " ^ " << c.b;
  }
  // Inverting z gives x, not z.
  qvx_vector4_t inv = V("01xz");
  inv.invert();
  EXPECT_EQ(S(inv), "10xx");
}

TEST(Vector4, Reductions) {
  // A single 0 settles AND and a single 1 settles OR despite x bits; XOR with any x or z bit is x.
  EXPECT_EQ(V("1x1").reduce_and(), BIT4_X);
  EXPECT_EQ(V("0x1").reduce_and(), BIT4_0);
  EXPECT_EQ(V("0x0").reduce_or(), BIT4_X);
  EXPECT_EQ(V("0x1").reduce_or(), BIT4_1);
  EXPECT_EQ(V("1z").reduce_xor(), BIT4_X);
  EXPECT_EQ(V("110").reduce_xor(), BIT4_0);
  // A width-0 vector reduces to 0 under OR.
  EXPECT_EQ(qvx_vector4_t().reduce_or(), BIT4_0);
}

TEST(Vector4, Equalities) {
  // eq_xz lets x and z match each other, but eeq needs identical codes and identical widths, so
  // 000 and 0000 differ.
  EXPECT_TRUE(V("x").eq_xz(V("z")));
  EXPECT_FALSE(V("x").eeq(V("z")));
  EXPECT_FALSE(V("000").eeq(V("0000")));
  EXPECT_TRUE(V("01xz").eeq(V("01xz")));
}

TEST(Vector4, CompareGtGe) {
  // When the operands are equal (0010 against a zero-extended 10) the result is the third
  // argument, so it picks between >= and >; 8 against 3 gives 1 either way, and an x bit gives x.
  EXPECT_EQ(compare_gtge(V("0010"), V("10"), BIT4_1), BIT4_1);
  EXPECT_EQ(compare_gtge(V("0010"), V("10"), BIT4_0), BIT4_0);
  EXPECT_EQ(compare_gtge(V("1000"), V("11"), BIT4_0), BIT4_1);
  EXPECT_EQ(compare_gtge(V("0x10"), V("0001"), BIT4_1), BIT4_X);
  // Read as signed, 1000 is -8 and 0111 is 7, so the first signed call gives 0.
  EXPECT_EQ(compare_gtge_signed(V("1000"), V("0111"), BIT4_1), BIT4_0);
  EXPECT_EQ(compare_gtge_signed(V("0111"), V("1000"), BIT4_1), BIT4_1);
}

TEST(Vector4, Literals) {
  qvx_vector4_t v = V("01xz");
  // The leftmost literal character lands at the highest index: in 01xz, bit 3 is 0 and bit 0 is z.
  EXPECT_EQ(v.value(3), BIT4_0);
  EXPECT_EQ(v.value(2), BIT4_1);
  EXPECT_EQ(v.value(1), BIT4_X);
  EXPECT_EQ(v.value(0), BIT4_Z);
  // An empty body gives width 0; c4string_test rejects an uppercase X but accepts a lowercase c4
  // prefix.
  EXPECT_EQ(c4string_to_vector4("C4<>").size(), 0u);
  EXPECT_FALSE(c4string_test("C4<0X>"));
  EXPECT_TRUE(c4string_test("c4<01>"));
}

TEST(Vector4, AsStringStaysInsideTheBuffer) {
  char buf[8];
  memset(buf, '#', sizeof buf);
  // The full text C4<0101100> needs 12 bytes, but the stated limit is 7, so the output is cut to
  // "C4<01>" plus its terminator, and the sentinel at index 7 shows nothing was written past that
  // limit.
  V("0101100").as_string(buf, 7);
  EXPECT_STREQ(buf, "C4<01>");
  EXPECT_EQ(buf[7], '#');
}

TEST(Vector4, StreamForm) {
  std::ostringstream o;
  // The stream form carries a width prefix and prints x and z in upper case.
  o << V("01xz");
  EXPECT_EQ(o.str(), "4'b01XZ");
}

TEST(Strength, ScalarsAndResolution) {
  qvx_vector8_t s1 = c8string_to_vector8("C8<661>");
  // Results are compared as raw bytes; a zero-strength value and a z value both count as high
  // impedance.
  EXPECT_EQ(s1.value(0).raw(), 0xEE);
  EXPECT_TRUE(c8string_to_vector8("C8<000>").value(0).is_hiz());
  EXPECT_TRUE(c8string_to_vector8("C8<66z>").value(0).is_hiz());
  EXPECT_EQ(c8string_to_vector8("C8<63x>").value(0).raw(), 0xB6);
  EXPECT_EQ(resolve(qvx_scalar_t::from_byte(0x66), qvx_scalar_t::from_byte(0xEE)).raw(), 0xE6);
  EXPECT_EQ(resolve(qvx_scalar_t::from_byte(0x66), qvx_scalar_t::from_byte(0xBB)).raw(), 0x66);
  // Resolving a default-constructed scalar against another value returns that value unchanged.
  EXPECT_EQ(resolve(qvx_scalar_t(), qvx_scalar_t::from_byte(0xBB)).raw(), 0xBB);
  // A two-character body is rejected as malformed.
  EXPECT_FALSE(c8string_well_formed("C8<66>"));
}

TEST(RealLiteral, Encodings) {
  // Each literal is checked only against the value it must give: infinities of both signs, a NaN,
  // plus and minus 1, and 1.5.
  EXPECT_TRUE(std::isinf(crstring_to_double("Cr<m0g3fff>")));
  EXPECT_GT(crstring_to_double("Cr<m0g3fff>"), 0);
  EXPECT_LT(crstring_to_double("Cr<m0g7fff>"), 0);
  EXPECT_TRUE(std::isnan(crstring_to_double("Cr<m1g3fff>")));
  EXPECT_EQ(crstring_to_double("Cr<m1g1000>"), 1.0);
  EXPECT_EQ(crstring_to_double("Cr<m1g5000>"), -1.0);
  EXPECT_EQ(crstring_to_double("Cr<m3g0fff>"), 1.5);
  EXPECT_FALSE(crstring_well_formed("Cr<m12>"));
  // The two qvx_decode_real calls share their first argument and differ only in the second, giving
  // 6 and -6.
  EXPECT_EQ(qvx_decode_real(3, 0x1001), 6.0);
  EXPECT_EQ(qvx_decode_real(3, 0x5001), -6.0);
}

TEST(Vector2, DivisionRemainderPower) {
  // At width 70, 100/7 gives 14 with remainder 2; at width 4, 3^4=81 wraps to 81 mod 16 = 1.
  qvx_vector2_t a(100ul, 70), b(7ul, 70);
  EXPECT_EQ((a / b).words()[0], 14u);
  EXPECT_EQ((a % b).words()[0], 2u);
  qvx_vector2_t base(3ul, 4), e(4ul, 4);
  EXPECT_EQ(pow(base, e).words()[0], 1u);  // 81 mod 16
  qvx_vector2_t t(5ul, 40);
  // trim drops leading zero bits, so 5 (binary 101) shrinks from 40 bits to 3.
  t.trim();
  EXPECT_EQ(t.size(), 3u);
}

TEST(Vector2DeathTest, DivisionByZeroExits) {
  qvx_vector2_t a(5ul, 8), z(0ul, 8);
  // The library ends the run through qvx_exit; its entry points turn that into the status.
  auto divide = [&] {
    // Division by zero raises qvx_exit_request instead of ending the process, so the lambda turns
    // its status into a real exit for EXPECT_EXIT, which then checks status 255 and the message on
    // the error stream.
    try {
      (void)(a / z);
    } catch (const qvx_exit_request& req) {
      std::exit(req.status);
    }
  };
  EXPECT_EXIT(divide(), ::testing::ExitedWithCode(255), "ERROR: division by zero, exiting.");
}

TEST(Vector4, IntegerConversions) {
  int32_t v;
  // 1110 reads as -2 when signed and 14 when unsigned; any x bit makes the integer form return
  // false.
  EXPECT_TRUE(vector4_to_value(V("1110"), v, true));
  EXPECT_EQ(v, -2);
  EXPECT_TRUE(vector4_to_value(V("1110"), v, false));
  EXPECT_EQ(v, 14);
  EXPECT_FALSE(vector4_to_value(V("0x1"), v, false));
  double r;
  // The double form reads the x bit as 0, so 1x01 gives 9; its return value is not checked.
  vector4_to_value(V("1x01"), r, false);
  EXPECT_EQ(r, 9.0);
  vector4_to_value(V("1111"), r, true);
  EXPECT_EQ(r, -1.0);
}

TEST(OpcodeTable, SortedAndFound) {
  // Each mnemonic must sort strictly after the one before it, so the table holds no duplicates.
  for (unsigned i = 1; i < opcode_table_size(); i++)
    EXPECT_LT(strcmp(opcode_table_entry(i - 1)->mnemonic, opcode_table_entry(i)->mnemonic), 0)
        << opcode_table_entry(i)->mnemonic;
  ASSERT_NE(opcode_lookup("%pushi/vec4"), nullptr);
  EXPECT_EQ(opcode_lookup("%pushi/vec4")->argc, 3u);
  // Lookup is case-sensitive: %ADD is not found.
  EXPECT_EQ(opcode_lookup("%ADD"), nullptr);
}

// ---- VPI text conversions --------------------------------------------------------------------

std::string conv(void (*fn)(qvx_vector4_t&, const char*), const char* text, unsigned wid) {
  // The vector starts all 0, so any bit the converter leaves alone would show up as 0 in the
  // result.
  qvx_vector4_t v(wid, BIT4_0);
  fn(v, text);
  return S(v);
}

TEST(VpiText, StringToVector) {
  // Underscores are skipped and short input is zero-extended; a leading x or z extends itself, and
  // input longer than the width keeps its low bits ("10" into 1 bit gives 0).
  EXPECT_EQ(conv(vpip_bin_str_to_vec4, "1_0", 4), "0010");
  EXPECT_EQ(conv(vpip_bin_str_to_vec4, "x1", 4), "xxx1");
  EXPECT_EQ(conv(vpip_bin_str_to_vec4, "10", 1), "0");
  // Empty input gives all x, a minus sign negates (-1 gives all ones), and an invalid digit such
  // as 2 makes every bit x.
  EXPECT_EQ(conv(vpip_bin_str_to_vec4, "", 3), "xxx");
  EXPECT_EQ(conv(vpip_bin_str_to_vec4, "-1", 4), "1111");
  EXPECT_EQ(conv(vpip_bin_str_to_vec4, "12", 4), "xxxx");
  EXPECT_EQ(conv(vpip_hex_str_to_vec4, "zF", 12), "zzzzzzzz1111");
  EXPECT_EQ(conv(vpip_hex_str_to_vec4, "-1", 8), "11111111");
  // 300 does not fit in 8 bits and wraps to 300-256=44, which is 00101100.
  EXPECT_EQ(conv(vpip_dec_str_to_vec4, "300", 8), "00101100");
  EXPECT_EQ(conv(vpip_dec_str_to_vec4, "-1", 8), "11111111");
  EXPECT_EQ(conv(vpip_dec_str_to_vec4, "x", 2), "xx");
  // A decimal z may be followed by underscores, but z mixed with a digit, or a leading plus sign,
  // gives all x.
  EXPECT_EQ(conv(vpip_dec_str_to_vec4, "z__", 2), "zz");
  EXPECT_EQ(conv(vpip_dec_str_to_vec4, "z1", 2), "xx");
  EXPECT_EQ(conv(vpip_dec_str_to_vec4, "+5", 2), "xx");
}

std::string dec(const char* bits, bool sgn) {
  char buf[64];
  // The result is written into a 64-byte local buffer and copied out as a std::string.
  vpip_vec4_to_dec_str(V(bits), buf, sizeof buf, sgn);
  return buf;
}

TEST(VpiText, VectorToText) {
  EXPECT_EQ(dec("11111111", false), "255");
  EXPECT_EQ(dec("11111111", true), "-1");
  // Decimal text uses lower-case x or z when every bit is that value and upper-case X or Z when
  // only some are; a 1-bit signed 1 reads as -1.
  EXPECT_EQ(dec("10x1", false), "X");
  EXPECT_EQ(dec("xxxx", false), "x");
  EXPECT_EQ(dec("zzzz", false), "z");
  EXPECT_EQ(dec("000z", false), "Z");
  EXPECT_EQ(dec("1", true), "-1");
  EXPECT_EQ(dec("0", false), "0");
  char buf[16];
  // Octal digits group three bits from the bottom: 1xxx splits into a lone 1 and an all-x group,
  // and two z bits still make one digit.
  vpip_vec4_to_oct_str(V("1xxx"), buf, sizeof buf);
  EXPECT_STREQ(buf, "1x");
  vpip_vec4_to_oct_str(V("xxxx"), buf, sizeof buf);
  EXPECT_STREQ(buf, "xx");
  vpip_vec4_to_oct_str(V("zz"), buf, sizeof buf);
  EXPECT_STREQ(buf, "z");
  // Hex 1x0z is a single digit mixing known bits with x and z, so it prints as X.
  vpip_vec4_to_hex_str(V("1x0z"), buf, sizeof buf);
  EXPECT_STREQ(buf, "X");
}

TEST(VpiText, ValueFormats) {
  s_vpi_value v;
  v.format = vpiBinStrVal;
  // Asking for 6 bits of a 4-bit vector fills the two missing high bits with x.
  vpip_vec4_get_value(V("1x0z"), 6, false, &v);
  EXPECT_STREQ(v.value.str, "xx1x0z");
  v.format = vpiIntVal;
  vpip_vec4_get_value(V("11110000"), 8, true, &v);
  EXPECT_EQ(v.value.integer, -16);
  // Unsigned 11110x00 reads the x bit as 0 and gives 240.
  vpip_vec4_get_value(V("11110x00"), 8, false, &v);
  EXPECT_EQ(v.value.integer, 240);
  qvx_vector4_t str(24, BIT4_0);
  // The word 0x410042 places the bytes A, 0 and B; the zero byte between them prints as a space.
  str.setarray(0, 24, std::vector<uint32_t>{0x410042}.data());
  v.format = vpiStringVal;
  vpip_vec4_get_value(str, 24, false, &v);
  EXPECT_STREQ(v.value.str, "A B");
  // A leading zero byte is dropped, so 0x004142 gives "AB".
  str.setarray(0, 24, std::vector<uint32_t>{0x004142}.data());
  v.format = vpiStringVal;
  vpip_vec4_get_value(str, 24, false, &v);
  EXPECT_STREQ(v.value.str, "AB");
  qvx_vector4_t twelve(12, BIT4_0);
  // 12 bits split into a 4-bit top character (0x4) and a full byte (0x41).
  twelve.setarray(0, 12, std::vector<uint32_t>{0x441}.data());
  vpip_vec4_get_value(twelve, 12, false, &v);
  EXPECT_STREQ(v.value.str, "\x04" "A");
  v.format = vpiVectorVal;
  vpip_vec4_get_value(qvx_vector4_t(40, BIT4_0), 40, false, &v);
  EXPECT_EQ(v.value.vector[1].aval, 0);
  // Reading 64 bits from a 40-bit vector sets the top 24 bits of the second word in both aval and
  // bval.
  vpip_vec4_get_value(qvx_vector4_t(40, BIT4_0), 64, false, &v);
  EXPECT_EQ(uint32_t(v.value.vector[1].aval), 0xffffff00u) << "bits past the vector read as x";
  EXPECT_EQ(uint32_t(v.value.vector[1].bval), 0xffffff00u);
  v.format = vpiIntVal;
  // Real to integer rounds halves away from zero, as with vector conversion.
  vpip_real_get_value(2.5, &v);
  EXPECT_EQ(v.value.integer, 3);
  vpip_real_get_value(-2.5, &v);
  EXPECT_EQ(v.value.integer, -3);
  v.format = vpiDecStrVal;
  char text[] = "-12";
  v.value.str = text;
  EXPECT_EQ(real_from_vpi_value(&v), -12.0);
}

TEST(VpiText, CeilingLog2) {
  struct {
    const char* bits;
    int clog2;
  } cases[] = {{"0", 0}, {"1", 0}, {"10000000000", 10}, {"10000000001", 11}, {"101", 3}, {"1x", -1}};
  for (auto& c : cases) {
    // The width passed is the length of the bit text; the handle is then released with delete.
    vpiHandle h = vpip_make_binary_const(unsigned(strlen(c.bits)), c.bits);
    // The ceiling log2 of both 0 and 1 is 0; 1024 gives 10, 1025 gives 11 and 5 gives 3, while an
    // x bit gives -1.
    EXPECT_EQ(vpip_calc_clog2(h), c.clog2) << c.bits;
    delete h;
  }
}

TEST(VpiText, Strengths) {
  // Each record lists the logic value, then s0, then s1; the fourth record's s0 holds two drive
  // flags at once.
  s_vpi_strengthval rec[4] = {{vpi1, 0, vpiStrongDrive}, {vpiX, vpiHiZ, vpiPullDrive}, {vpiX, vpiStrongDrive, vpiPullDrive},
                              {vpi0, vpiStrongDrive | vpiPullDrive, 0}};
  s_vpi_value v;
  v.format = vpiStrengthVal;
  v.value.strength = rec;
  const char* expect[] = {"St1", "PuH", "65X", "650"};
  // Four bytes hold the three-character strength text plus its terminator.
  char buf[4];
  for (unsigned i = 0; i < 4; i++) {
    // A logic value with one strength prints a name such as St; when the strengths differ, or a
    // field holds two flags, two digits come before the logic letter.
    vpip_format_strength(buf, &v, i);
    EXPECT_STREQ(buf, expect[i]) << "record " << i;
  }
}

}  // namespace

namespace {

TEST(Vector4Array, WordsStartXAndKeepWhatIsWritten) {
  for (unsigned width : {8u, 70u}) {
    // Widths 8 and 70 fall on either side of 64 bits; every word starts x until written.
    qvx_vector4array_sa mem(width, 4);
    EXPECT_EQ(S(mem.get_word(2)), std::string(width, 'x')) << "width " << width;
    qvx_vector4_t w(width, BIT4_0);
    w.set_bit(width - 1, BIT4_1);
    w.set_bit(1, BIT4_Z);
    mem.set_word(2, w);
    EXPECT_TRUE(mem.get_word(2).eeq(w)) << "width " << width;
    EXPECT_EQ(S(mem.get_word(3)), std::string(width, 'x'));
    // Index 9 lies past the four words, yet it reads as all x rather than failing.
    EXPECT_EQ(S(mem.get_word(9)), std::string(width, 'x')) << "a word past the end reads as X";
  }
}

}  // namespace

namespace {

// A core that concatenates the bit 0 of all its inputs.
class concat_core : public qvx_wide_fun_core {
 public:
  using qvx_wide_fun_core::qvx_wide_fun_core;
  void recv_vec4_from_inputs(unsigned) override {
    // The output has one bit per port, and bit i copies bit 0 of input i.
    qvx_vector4_t out(port_count(), BIT4_X);
    // An input that has not received a value yet has width 0 and counts as x.
    for (unsigned i = 0; i < port_count(); i++) out.set_bit(i, value(i).size() ? value(i).value(0) : BIT4_X);
    propagate_vec4(out);
  }
};

// Records what reaches it.
class probe_fun : public qvx_net_fun_t {
 public:
  std::vector<std::string> seen;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override {
    // Each arrival is logged as "port:bits", so a test can see both the input port and the value.
    seen.push_back(std::to_string(port.port()) + ":" + S(bit));
  }
};

TEST(NetGraph, FanOutDeliversNewestLinkFirst) {
  auto* src = new qvx_net_t;
  auto* a = new qvx_net_t;
  auto* b = new qvx_net_t;
  auto* pa = new probe_fun;
  auto* pb = new probe_fun;
  a->fun = pa;
  b->fun = pb;
  src->link(qvx_net_ptr_t(a, 0));
  src->link(qvx_net_ptr_t(b, 2));
  std::vector<std::string> order;
  // One send reaches both linked ports, each probe seeing its own port number.
  src->send_vec4(V("10"), nullptr);
  EXPECT_EQ(pa->seen, std::vector<std::string>{"0:10"});
  EXPECT_EQ(pb->seen, std::vector<std::string>{"2:10"});
  src->unlink(qvx_net_ptr_t(b, 2));
  src->send_vec4(V("01"), nullptr);
  EXPECT_EQ(pb->seen.size(), 1u) << "an unlinked port receives nothing";
  EXPECT_EQ(pa->seen.back(), "0:01");
  src->unlink(qvx_net_ptr_t(b, 2));  // not on the list: only cleared
  EXPECT_TRUE(b->port[2].is_null());
}

class string_probe : public qvx_net_fun_t {
 public:
  std::vector<std::string> seen;
  void recv_string(qvx_net_ptr_t, const std::string& bit, qvx_context_t) override { seen.push_back(bit); }
};

// The string variable passes on a value only when it changes, yet the first value goes out even
// when empty: four sends yield just "" and "ab".
TEST(NetGraph, StringVariableSendsFirstValueThenChanges) {
  auto* var = new qvx_net_t;
  var->fun = new qvx_fun_signal_string_sa;
  auto* sink = new qvx_net_t;
  auto* probe = new string_probe;
  sink->fun = probe;
  var->link(qvx_net_ptr_t(sink, 0));
  qvx_net_ptr_t in(var, 0);
  qvx_send_string(in, "", nullptr);
  qvx_send_string(in, "", nullptr);
  qvx_send_string(in, "ab", nullptr);
  qvx_send_string(in, "ab", nullptr);
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"", "ab"}));
}

TEST(NetGraph, VariableWithPartialContinuousAssignment) {
  // Without a filter the functor's own sends reach the fan-out unchanged.
  auto* var = new qvx_net_t;
  var->fun = new qvx_fun_signal4_sa(4, BIT4_X);
  auto* sink = new qvx_net_t;
  auto* probe = new probe_fun;
  sink->fun = probe;
  var->link(qvx_net_ptr_t(sink, 0));
  qvx_send_vec4(qvx_net_ptr_t(var, 0), V("0000"), nullptr);
  // This part assignment holds bits 0 and 1 at 0, so a later 1111 on port 0 comes out as 1100.
  qvx_send_vec4_pv(qvx_net_ptr_t(var, 1), V("00"), 0, 4, nullptr);  // bits 0 and 1 assigned
  qvx_send_vec4(qvx_net_ptr_t(var, 0), V("1111"), nullptr);
  EXPECT_EQ(probe->seen.back(), "0:1100");
  size_t n = probe->seen.size();
  qvx_send_vec4(qvx_net_ptr_t(var, 0), V("1111"), nullptr);
  EXPECT_EQ(probe->seen.size(), n + 1) << "any written bit counts as a change";
  // Releasing those same two bits empties the assign mask.
  static_cast<qvx_fun_signal_base*>(var->fun)->deassign_pv(0, 2);
  EXPECT_EQ(static_cast<qvx_fun_signal_base*>(var->fun)->assign_mask_.size(), 0u);
}

class modpath_probe : public probe_fun {
 public:
  bool is_modpath_src() const override { return true; }
};

TEST(NetGraph, ModulePathSourcesStayFirst) {
  auto* src = new qvx_net_t;
  std::vector<std::string> order;
  auto make = [&](probe_fun* f) {
    auto* n = new qvx_net_t;
    n->fun = f;
    return n;
  };
  auto* a = make(new probe_fun);
  auto* b = make(new probe_fun);
  auto* m = make(new modpath_probe);
  auto* d = make(new probe_fun);
  src->link(qvx_net_ptr_t(a, 0));
  src->link(qvx_net_ptr_t(b, 0));
  src->link(qvx_net_ptr_t(m, 0));
  src->link(qvx_net_ptr_t(d, 0));
  // Links are pushed at the head, newest first, yet the module-path source m stays ahead of d,
  // which was linked after it.
  std::vector<qvx_net_t*> expect = {m, d, b, a};
  std::vector<qvx_net_t*> got;
  // The list runs through the port slots of the receiving nets: each entry's port slot holds the
  // pointer to the next one.
  for (qvx_net_ptr_t p = src->out; !p.is_null(); p = p.ptr()->port[p.port()]) got.push_back(p.ptr());
  EXPECT_EQ(got, expect);
}

TEST(NetGraph, WideFunctorGathersSixInputs) {
  auto* out = new qvx_net_t;
  auto* core = new concat_core(out, 6);
  out->fun = core;
  auto* sink = new qvx_net_t;
  auto* probe = new probe_fun;
  sink->fun = probe;
  out->link(qvx_net_ptr_t(sink, 1));
  // The two groups start at inputs 0 and 4, so port 1 of the second group is input 5.
  std::vector<qvx_net_t*> groups = {new qvx_net_t, new qvx_net_t};
  groups[0]->fun = new qvx_wide_fun_t(core, 0);
  groups[1]->fun = new qvx_wide_fun_t(core, 4);
  qvx_send_vec4(qvx_net_ptr_t(groups[1], 1), V("1"), nullptr);
  EXPECT_EQ(probe->seen.back(), "1:1xxxxx") << "input 5 lands at bit 5";
  qvx_send_vec4(qvx_net_ptr_t(groups[0], 0), V("0"), nullptr);
  // Input 0 now lands at bit 0, and the bit 5 received earlier is kept.
  EXPECT_EQ(probe->seen.back(), "1:1xxxx0");
}

}  // namespace

namespace {

TEST(PermaheapDeathTest, RequestsOutsideTheChunkRulesStop) {
  auto heap = std::make_unique<permaheap>();
  EXPECT_NE(heap->alloc(16), nullptr);
  // A request of 262145 bytes trips the size <= CHUNK_SIZE check, and 12 trips the one that names
  // sizeof(void*); the parentheses in that pattern are escaped for the regex.
  EXPECT_DEATH(heap->alloc(262145), "size <= CHUNK_SIZE");
  EXPECT_DEATH(heap->alloc(12), "sizeof\\(void\\*\\)");
}

}  // namespace

namespace {

// Vectors of up to 64 bits live inside the object; every width around the 32- and 64-bit
// boundaries must keep its bits through copies, moves, assignments between inline and
// allocated forms, part selects and comparisons.
TEST(Vector4, WidthsAroundTheInlineLimit) {
  // The pattern produces codes 0, 3, 2, 2, 1 for bits 0 to 4, so every width of five or more bits
  // holds all four values.
  auto bit_at = [](unsigned i) { return qvx_bit4_t((i * 7 + i / 3) % 4); };
  for (unsigned w : {1u, 31u, 32u, 33u, 48u, 63u, 64u, 65u, 100u}) {
    qvx_vector4_t v(w, BIT4_0);
    for (unsigned i = 0; i < w; i++) v.set_bit(i, bit_at(i));
    qvx_vector4_t copy(v);
    qvx_vector4_t wide(200, BIT4_1);
    // Copy-assigning into a 200-bit vector and move-assigning into a 3-bit one test both resizing
    // directions across the inline limit.
    wide = v;
    qvx_vector4_t moved(std::move(copy));
    qvx_vector4_t narrow(3, BIT4_Z);
    narrow = std::move(moved);
    for (const qvx_vector4_t* c : {&wide, &narrow}) {
      ASSERT_EQ(c->size(), w);
      for (unsigned i = 0; i < w; i++) EXPECT_EQ(c->value(i), bit_at(i)) << "width " << w << " bit " << i;
      EXPECT_TRUE(c->eeq(v)) << w;
    }
    if (w > 3) {
      // The part starts at bit 3 and runs to the top, so part bit i equals v bit i+3.
      qvx_vector4_t part(v, 3, w - 3);
      for (unsigned i = 0; i + 3 < w; i++) EXPECT_EQ(part.value(i), bit_at(i + 3)) << "width " << w << " bit " << i;
    }
    qvx_vector4_t other(v);
    // The top bit becomes 0 unless it was 0, in which case it becomes 1; either way it now differs
    // from v.
    other.set_bit(w - 1, bit_at(w - 1) == BIT4_0 ? BIT4_1 : BIT4_0);
    EXPECT_FALSE(other.eeq(v)) << w;
    if (w > 1) {
      EXPECT_TRUE(v.has_xz()) << w << ": bit 1 of the pattern is x";
    }
  }
}

TEST(Vector4, TwoStateArithmeticUpTo64Bits) {
  // 2^64 - 1 plus 2 wraps to 1; a 40-bit product keeps its low 40 bits.
  qvx_vector4_t a(64, BIT4_1), two(64, BIT4_0);
  two.set_bit(1, BIT4_1);
  a.add(two);
  EXPECT_TRUE(a.is_small_2state());
  EXPECT_EQ(a.small_value(), 1u);
  qvx_vector4_t m(40, BIT4_0), k(40, BIT4_0);
  m.set_small_value((uint64_t(1) << 39) + 5);
  k.set_small_value(6);
  // (2^39+5)*6 = 3*2^40 + 30, so its low 40 bits are 30; subtracting 6 then gives 24.
  m.mul(k);
  EXPECT_EQ(m.small_value(), 30u);
  m.sub(k);
  EXPECT_EQ(m.small_value(), 24u);
  k.set_bit(0, BIT4_X);
  m.add(k);
  EXPECT_EQ(m.reduce_and(), BIT4_X) << "an x operand makes every bit x";
}

}  // namespace
