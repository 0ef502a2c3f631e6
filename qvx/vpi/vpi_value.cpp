// VPI value formats and the text conversions of four-state values.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vpi_priv.h"

namespace {

// Digit tables indexed by two-bit codes per bit (0, 1, X=2, Z=3), least significant first.
const char oct_digits[65] = "01XZ23XZXXXXZZXZ45XZ67XZXXXXZZXZXXXXXXXXXXxXXXXXZZXZZZXZXXXXZZXz";
const char hex_digits[257] =
    "01XZ23XZXXXXZZXZ"
    "45XZ67XZXXXXZZXZ"
    "XXXXXXXXXXXXXXXX"
    "ZZXZZZXZXXXXZZXZ"
    "89XZabXZXXXXZZXZ"
    "cdXZefXZXXXXZZXZ"
    "XXXXXXXXXXXXXXXX"
    "ZZXZZZXZXXXXZZXZ"
    "XXXXXXXXXXXXXXXX"
    "XXXXXXXXXXXXXXXX"
    "XXXXXXXXXXxXXXXX"
    "XXXXXXXXXXXXXXXX"
    "ZZXZZZXZXXXXZZXZ"
    "ZZXZZZXZXXXXZZXZ"
    "XXXXXXXXXXXXXXXX"
    "ZZXZZZXZXXXXZZXz";

// Anything other than 0, 1 or X counts as Z (code 3).
unsigned code2(qvx_bit4_t b) {
  switch (b) {
    case BIT4_0: return 0;
    case BIT4_1: return 1;
    case BIT4_X: return 2;
    default: return 3;
  }
}

// Groups per bits per digit (3 for octal, 4 for hex), least significant group first. Each bit's
// two-bit code is placed at 2*j, so a hex index spans 0..255 and an octal one 0..63. Digits are
// written backwards from the end so the text reads most significant first. nbuf must exceed the
// digit count to leave room for the NUL. For example, width 10 in hex gives 3 digits, with the top
// one covering bits 8..9.
void vec4_to_radix_str(const qvx_vector4_t& bits, char* buf, unsigned nbuf, unsigned per, const char* table) {
  unsigned wid = bits.size();
  unsigned slen = (wid + per - 1) / per;
  QVX_CHECK(slen < nbuf);
  buf[slen] = 0;
  for (unsigned d = 0; d < slen; d++) {
    unsigned base = d * per;
    unsigned nb = std::min(per, wid - base);
    unsigned idx = 0;
    bool allx = true, allz = true;
    for (unsigned j = 0; j < nb; j++) {
      qvx_bit4_t b = bits.value(base + j);
      idx |= code2(b) << (2 * j);
      if (b != BIT4_X) allx = false;
      if (b != BIT4_Z) allz = false;
    }
    char c;
    // Only a partial top group that is all X or all Z gets the lowercase letter; full groups
    // always come from the table.
    if (nb < per && allx)
      c = 'x';
    else if (nb < per && allz)
      c = 'z';
    else
      c = table[idx];
    buf[slen - 1 - d] = c;
  }
}

}  // namespace

void vpip_vec4_to_oct_str(const qvx_vector4_t& bits, char* buf, unsigned nbuf) { vec4_to_radix_str(bits, buf, nbuf, 3, oct_digits); }
void vpip_vec4_to_hex_str(const qvx_vector4_t& bits, char* buf, unsigned nbuf) { vec4_to_radix_str(bits, buf, nbuf, 4, hex_digits); }

void vpip_vec4_to_dec_str(const qvx_vector4_t& bits, char* buf, unsigned, int signed_flag) {
  unsigned wid = bits.size();
  // The cases are tested in order: width 0 or all X gives "x", any X gives "X", all Z gives "z",
  // and any Z gives "Z". A mix of X and Z therefore prints "X".
  if (wid == 0) {
    strcpy(buf, "x");
    return;
  }
  unsigned count_x = 0, count_z = 0;
  for (unsigned i = 0; i < wid; i++) {
    qvx_bit4_t b = bits.value(i);
    if (b == BIT4_X) count_x++;
    if (b == BIT4_Z) count_z++;
  }
  if (count_x == wid) {
    strcpy(buf, "x");
    return;
  }
  if (count_x > 0) {
    strcpy(buf, "X");
    return;
  }
  if (count_z == wid) {
    strcpy(buf, "z");
    return;
  }
  if (count_z > 0) {
    strcpy(buf, "Z");
    return;
  }
  bool negative = signed_flag && bits.value(wid - 1) == BIT4_1;
  unsigned mbits = signed_flag ? wid - 1 : wid;
  // Magnitude as base-2^32 words, negated when the value is negative.
  std::vector<uint32_t> mag((wid + 31) / 32 + 1, 0);
  for (unsigned i = 0; i < wid; i++)
    if (bits.value(i) == BIT4_1) mag[i / 32] |= uint32_t(1) << (i % 32);
  // Two's complement across all words, then bits from wid upward are cleared. For 4-bit signed
  // 1110, the magnitude becomes 0010, which prints "-2".
  if (negative) {
    uint64_t carry = 1;
    for (auto& w : mag) {
      uint64_t s = uint64_t(uint32_t(~w)) + carry;
      w = uint32_t(s);
      carry = s >> 32;
    }
    // keep the magnitude inside the vector width
    for (unsigned i = wid; i < mag.size() * 32; i++) mag[i / 32] &= ~(uint32_t(1) << (i % 32));
    // mbits 0 means a 1-bit signed value whose only bit is 1, which is -1.
    if (mbits == 0) {
      strcpy(buf, "-1");
      return;
    }
  } else if (signed_flag) {
    // A non-negative signed value has its sign bit and everything above cleared.
    for (unsigned i = mbits; i < mag.size() * 32; i++) mag[i / 32] &= ~(uint32_t(1) << (i % 32));
  }
  // Repeated division by 10^9 produces the digits.
  std::string digits;
  bool nonzero = true;
  // Each pass divides the multiword number by 10^9, highest word first, and the remainder gives up
  // to nine digits. Every chunk except the most significant is zero-padded to nine. For
  // 1234567890123 the first pass gives remainder 567890123 and quotient 1234, and the second gives
  // "1234", so the result is "1234567890123". Zero prints as "0".
  while (nonzero) {
    uint64_t rem = 0;
    nonzero = false;
    for (size_t i = mag.size(); i-- > 0;) {
      uint64_t cur = (rem << 32) | mag[i];
      mag[i] = uint32_t(cur / 1000000000u);
      rem = cur % 1000000000u;
      if (mag[i]) nonzero = true;
    }
    char tmp[16];
    snprintf(tmp, sizeof tmp, nonzero ? "%09u" : "%u", unsigned(rem));
    digits.insert(0, tmp);
  }
  char* dp = buf;
  if (negative) *dp++ = '-';
  strcpy(dp, digits.c_str());
}

// ---- text to vector --------------------------------------------------------------------------

static void radix_str_to_vec4(qvx_vector4_t& vec, const char* str, unsigned per, const char* kind) {
  // tval gets per bits for each character not counted as '_' or '-'. Characters are read right to
  // left, so the last character fills the lowest bits. An x or z digit fills all per bits with X
  // or Z. Any other invalid character warns and sets all of vec to X.
  size_t len = strlen(str);
  size_t skip = 0;
  for (const char* cp = str; *cp; cp++)
    if (*cp == '-' || *cp == '_') skip++;
  qvx_vector4_t tval(unsigned((len - skip) * per), BIT4_X);
  unsigned idx = 0;
  for (size_t i = len; i-- > 0;) {
    char c = str[i];
    // Underscores are separators; a '-' is dropped only in the first position, where it marks the
    // sign.
    if (c == '_' || (c == '-' && i == 0)) continue;
    unsigned val = 0;
    qvx_bit4_t fill = BIT4_0;
    bool is_fill = false;
    if (c == 'x' || c == 'X') {
      fill = BIT4_X;
      is_fill = true;
    } else if (c == 'z' || c == 'Z') {
      fill = BIT4_Z;
      is_fill = true;
    } else if (per == 1 && (c == '0' || c == '1')) {
      val = unsigned(c - '0');
    } else if (per == 3 && c >= '0' && c <= '7') {
      val = unsigned(c - '0');
    } else if (per == 4 && isxdigit((unsigned char)c)) {
      val = unsigned(isdigit((unsigned char)c) ? c - '0' : (tolower(c) - 'a' + 10));
    } else {
      fprintf(stderr, "Warning: Invalid %s digit %c(%d) in \"%s\".\n", kind, c, c, str);
      vec.fill_bits(BIT4_X);
      return;
    }
    for (unsigned j = 0; j < per; j++) {
      if (idx < tval.size()) tval.set_bit(idx, is_fill ? fill : ((val >> j) & 1 ? BIT4_1 : BIT4_0));
      idx++;
    }
  }
  // A negative value is negated in two's complement, but becomes all X if any digit was x or z.
  bool neg = str[0] == '-';
  if (neg) {
    if (tval.has_xz()) {
      tval.fill_bits(BIT4_X);
    } else {
      tval.invert();
      tval += 1;
    }
  }
  // Bits of vec above the parsed text are padded. An X or Z top bit extends itself, a negative
  // value with top bit 1 extends with 1, and everything else pads with 0. Empty text pads with X.
  // In octal, "-3" parses to 011, negates to 101, and fills the rest of vec with 1s, giving -3.
  qvx_bit4_t pad = BIT4_0;
  if (tval.size() == 0) {
    pad = BIT4_X;
  } else {
    qvx_bit4_t top = tval.value(tval.size() - 1);
    if (top == BIT4_X || top == BIT4_Z)
      pad = top;
    else if (top == BIT4_1 && neg)
      pad = BIT4_1;
  }
  for (unsigned i = 0; i < vec.size(); i++) vec.set_bit(i, i < tval.size() ? tval.value(i) : pad);
}

void vpip_bin_str_to_vec4(qvx_vector4_t& vec, const char* str) { radix_str_to_vec4(vec, str, 1, "binary"); }
void vpip_oct_str_to_vec4(qvx_vector4_t& vec, const char* str) { radix_str_to_vec4(vec, str, 3, "octal"); }
void vpip_hex_str_to_vec4(qvx_vector4_t& vec, const char* str) { radix_str_to_vec4(vec, str, 4, "hex"); }

void vpip_dec_str_to_vec4(qvx_vector4_t& vec, const char* buf) {
  // Text starting with x or X yields all X even when other characters follow; a warning is printed
  // if any of them are not underscores. For z, trailing characters other than underscores give X
  // instead of Z.
  if (buf[0] == 'x' || buf[0] == 'X') {
    vec.fill_bits(BIT4_X);
    for (const char* cp = buf + 1; *cp; cp++)
      if (*cp != '_') {
        fprintf(stderr, "Warning: Invalid decimal \"x\" value \"%s\".\n", buf);
        break;
      }
    return;
  }
  if (buf[0] == 'z' || buf[0] == 'Z') {
    for (const char* cp = buf + 1; *cp; cp++)
      if (*cp != '_') {
        fprintf(stderr, "Warning: Invalid decimal \"z\" value \"%s\".\n", buf);
        vec.fill_bits(BIT4_X);
        return;
      }
    vec.fill_bits(BIT4_Z);
    return;
  }
  bool neg = buf[0] == '-';
  std::string digits;
  for (const char* cp = buf + (neg ? 1 : 0); *cp; cp++) {
    if (*cp == '_') continue;
    if (*cp < '0' || *cp > '9') {
      fprintf(stderr, "Warning: Invalid decimal digit %c(%d) in \"%s.\"\n", *cp, *cp, buf);
      vec.fill_bits(BIT4_X);
      return;
    }
    // Digits are stored as values 0..9, not characters, so the halving loop can do arithmetic on
    // them directly.
    digits += char(*cp - '0');
  }
  // Each bit is the parity of the last decimal digit, and then the digit string is halved. "6"
  // gives bit0 0, then 3 gives bit1 1, then 1 gives bit2 1, so the result is 110. Digits beyond
  // vec's width are dropped, and empty text gives zero.
  for (unsigned i = 0; i < vec.size(); i++) {
    bool odd = !digits.empty() && (digits.back() & 1);
    vec.set_bit(i, odd ? BIT4_1 : BIT4_0);
    // Halve the decimal digit string, most significant digit first.
    int carry = 0;
    for (char& d : digits) {
      int v = d + carry * 10;
      d = char(v / 2);
      carry = v % 2;
    }
  }
  if (neg) {
    vec.invert();
    vec += 1;
  }
}

// ---- value formats ---------------------------------------------------------------------------

void vpip_vec4_get_value(const qvx_vector4_t& word_val, unsigned width, bool signed_flag, p_vpi_value vp) {
  // Converts the low width bits into the requested format. Text and vector results go into the
  // buffer from need_result_buf, and vpiObjTypeVal is answered as vpiVectorVal.
  char* rbuf;
  switch (vp->format) {
    case vpiBinStrVal:
      rbuf = need_result_buf(width + 1, RBUF_VAL);
      // Each character is chosen by indexing the literal with the bit's qvx_bit4_t value, filled
      // from the highest bit down.
      for (unsigned i = 0; i < width; i++) rbuf[width - 1 - i] = "01zx"[word_val.value(i)];
      rbuf[width] = 0;
      vp->value.str = rbuf;
      break;
    case vpiOctStrVal: {
      // Buffer size is the digit count plus one for the NUL; width 8 gives 3 octal digits and 4
      // bytes.
      unsigned n = (width + 2) / 3 + 1;
      rbuf = need_result_buf(n, RBUF_VAL);
      qvx_vector4_t v(word_val, 0, width);
      vpip_vec4_to_oct_str(v, rbuf, n);
      vp->value.str = rbuf;
      break;
    }
    case vpiDecStrVal: {
      rbuf = need_result_buf(width + 3, RBUF_VAL);
      qvx_vector4_t v(word_val, 0, width);
      vpip_vec4_to_dec_str(v, rbuf, width + 3, signed_flag);
      vp->value.str = rbuf;
      break;
    }
    case vpiHexStrVal: {
      unsigned n = (width + 3) / 4 + 1;
      rbuf = need_result_buf(n, RBUF_VAL);
      qvx_vector4_t v(word_val, 0, width);
      vpip_vec4_to_hex_str(v, rbuf, n);
      vp->value.str = rbuf;
      break;
    }
    case vpiScalarVal:
      switch (word_val.size() ? word_val.value(0) : BIT4_X) {
        case BIT4_0: vp->value.scalar = vpi0; break;
        case BIT4_1: vp->value.scalar = vpi1; break;
        case BIT4_Z: vp->value.scalar = vpiZ; break;
        default: vp->value.scalar = vpiX; break;
      }
      break;
    case vpiIntVal: {
      // At 32 bits or more only the low word is used: a bit is 1 where the a plane is set and the
      // b plane is clear. Narrower values take 1 only from BIT4_1 bits and sign-extend from the
      // top bit when signed. So 4-bit 1111 gives -1 when signed and 15 otherwise.
      if (word_val.size() >= 32) {
        // Whole words: a 1 only where the a plane is set and the b plane clear.
        vp->value.integer = int32_t(word_val.aw()[0] & ~word_val.bw()[0]);
        break;
      }
      uint32_t v = 0;
      for (unsigned i = 0; i < 32; i++) {
        bool one;
        if (i < word_val.size())
          one = word_val.value(i) == BIT4_1;
        else
          one = signed_flag && word_val.size() > 0 && word_val.value(word_val.size() - 1) == BIT4_1;
        if (one) v |= uint32_t(1) << i;
      }
      vp->value.integer = int32_t(v);
      break;
    }
    case vpiRealVal: {
      double r;
      vector4_to_value(word_val, r, signed_flag);
      vp->value.real = r;
      break;
    }
    case vpiStringVal: {
      // Holds width/8 bytes plus a partial top byte and the NUL. The partial byte is written only
      // when nonzero. Zero bytes are skipped until something has been written and become spaces
      // after that, so 24 bits holding 0, 'A', 0 give "A ".
      rbuf = need_result_buf(width / 8 + 2, RBUF_VAL);
      char* dp = rbuf;
      unsigned rem = width % 8;
      if (rem) {
        unsigned c = 0;
        for (unsigned k = 0; k < rem; k++)
          if (word_val.value(width - rem + k) == BIT4_1) c |= 1u << k;
        if (c) *dp++ = char(c);
      }
      for (unsigned idx = width / 8; idx-- > 0;) {
        unsigned c = 0;
        for (unsigned k = 0; k < 8; k++)
          if (word_val.value(8 * idx + k) == BIT4_1) c |= 1u << k;
        if (c)
          *dp++ = char(c);
        else if (dp != rbuf)
          *dp++ = ' ';
      }
      *dp = 0;
      vp->value.str = rbuf;
      break;
    }
    case vpiObjTypeVal: vp->format = vpiVectorVal; [[fallthrough]];
    case vpiVectorVal: {
      // A 1 sets aval only, Z sets bval only, and X sets both. Bits past word_val's own size are
      // reported as X.
      unsigned n = (width + 31) / 32;
      auto* vec = reinterpret_cast<s_vpi_vecval*>(need_result_buf(n * sizeof(s_vpi_vecval) + 1, RBUF_VAL));
      for (unsigned i = 0; i < n; i++) vec[i].aval = vec[i].bval = 0;
      for (unsigned i = 0; i < width; i++) {
        qvx_bit4_t b = i < word_val.size() ? word_val.value(i) : BIT4_X;
        uint32_t m = uint32_t(1) << (i % 32);
        if (b == BIT4_1 || b == BIT4_X) vec[i / 32].aval = int32_t(uint32_t(vec[i / 32].aval) | m);
        if (b == BIT4_Z || b == BIT4_X) vec[i / 32].bval = int32_t(uint32_t(vec[i / 32].bval) | m);
      }
      vp->value.vector = vec;
      break;
    }
    case vpiSuppressVal: break;
    default: fprintf(stderr, "sorry: Format %d not implemented for getting vector values.\n", vp->format); break;
  }
}

void vpip_vec2_get_value(const qvx_vector2_t& word_val, unsigned width, bool signed_flag, p_vpi_value vp) {
  switch (vp->format) {
    case vpiObjTypeVal: vp->format = vpiIntVal; [[fallthrough]];
    case vpiIntVal: {
      int v;
      vector2_to_value(word_val, v, signed_flag);
      vp->value.integer = v;
      break;
    }
    case vpiVectorVal: {
      unsigned n = (width + 31) / 32;
      auto* vec = reinterpret_cast<s_vpi_vecval*>(need_result_buf(n * sizeof(s_vpi_vecval) + 1, RBUF_VAL));
      for (unsigned i = 0; i < n; i++) {
        // Words beyond word_val's storage read as 0, and bval is always 0 because the value has
        // only two states.
        vec[i].aval = i < word_val.nwords() ? int32_t(word_val.words()[i]) : 0;
        vec[i].bval = 0;
      }
      vp->value.vector = vec;
      break;
    }
    case vpiSuppressVal: break;
    default: fprintf(stderr, "sorry: Format %d not implemented for getting vector2 values.\n", vp->format); break;
  }
}

void vpip_real_get_value(double real, p_vpi_value vp) {
  switch (vp->format) {
    case vpiObjTypeVal: vp->format = vpiRealVal; [[fallthrough]];
    case vpiRealVal: vp->value.real = real; break;
    case vpiIntVal:
      // Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN and infinities give 0.
      if (std::isnan(real) || std::isinf(real))
        vp->value.integer = 0;
      else
        vp->value.integer = int32_t(real < 0 ? ceil(real - 0.5) : floor(real + 0.5));
      break;
    case vpiDecStrVal: {
      // The real is converted through a 1024-bit signed vector and printed as a decimal integer;
      // NaN prints "nan".
      char* rbuf = need_result_buf(1025, RBUF_VAL);
      if (std::isnan(real)) {
        strcpy(rbuf, "nan");
      } else {
        qvx_vector4_t v(1024, real);
        vpip_vec4_to_dec_str(v, rbuf, 1025, true);
      }
      vp->value.str = rbuf;
      break;
    }
    case vpiSuppressVal: break;
    default: fprintf(stderr, "sorry: Format %d not implemented for getting real values.\n", vp->format); break;
  }
}

double real_from_vpi_value(p_vpi_value vp) {
  // Text formats are parsed into a 1024-bit vector, and a leading '-' selects signed conversion.
  // Unsupported formats print a message and return 0.0.
  qvx_vector4_t vec(1024, BIT4_0);
  double result = 0.0;
  switch (vp->format) {
    case vpiBinStrVal:
    case vpiOctStrVal:
    case vpiDecStrVal:
    case vpiHexStrVal: {
      if (vp->format == vpiBinStrVal) vpip_bin_str_to_vec4(vec, vp->value.str);
      if (vp->format == vpiOctStrVal) vpip_oct_str_to_vec4(vec, vp->value.str);
      if (vp->format == vpiDecStrVal) vpip_dec_str_to_vec4(vec, vp->value.str);
      if (vp->format == vpiHexStrVal) vpip_hex_str_to_vec4(vec, vp->value.str);
      vector4_to_value(vec, result, vp->value.str[0] == '-');
      break;
    }
    case vpiIntVal: result = vp->value.integer; break;
    case vpiRealVal: result = vp->value.real; break;
    default: fprintf(stderr, "sorry: Format %d not implemented for putting real values.\n", vp->format); break;
  }
  return result;
}

void vpip_string_get_value(const std::string& val, p_vpi_value vp) {
  switch (vp->format) {
    case vpiObjTypeVal: vp->format = vpiStringVal; [[fallthrough]];
    case vpiStringVal: {
      char* rbuf = need_result_buf(unsigned(val.size() + 1), RBUF_VAL);
      memcpy(rbuf, val.c_str(), val.size() + 1);
      vp->value.str = rbuf;
      break;
    }
    case vpiSuppressVal: break;
    default: fprintf(stderr, "sorry: Format %d not implemented for getting string values.\n", vp->format); break;
  }
}

// ---- strengths -------------------------------------------------------------------------------

static void strength_letters(char* dst, int s) {
  static const struct {
    int bit;
    const char* l;
  } names[] = {{vpiSupplyDrive, "Su"}, {vpiStrongDrive, "St"}, {vpiPullDrive, "Pu"}, {vpiLargeCharge, "La"},
               {vpiWeakDrive, "We"},   {vpiMediumCharge, "Me"}, {vpiSmallCharge, "Sm"}, {vpiHiZ, "Hi"}};
  // Only the low 8 bits count. Zero gives "..", and a single bit found in names gives its two
  // letters. Otherwise the two digits are the highest and lowest set bit positions, so 0x24 gives
  // "52". Exactly two characters are written.
  s &= 0xff;
  if (s == 0) {
    dst[0] = dst[1] = '.';
    return;
  }
  if ((s & (s - 1)) == 0) {
    for (auto& n : names)
      if (n.bit == s) {
        dst[0] = n.l[0];
        dst[1] = n.l[1];
        return;
      }
  }
  int hi = 7, lo = 0;
  while (!(s & (1 << hi))) hi--;
  while (!(s & (1 << lo))) lo++;
  dst[0] = char('0' + hi);
  dst[1] = char('0' + lo);
}

extern "C" void vpip_format_strength(char* str, s_vpi_value* value, unsigned idx) {
  // str must hold 4 bytes. Logic 0 or 1 gives strength letters plus the value, and Z gives "HiZ".
  // For X, an HiZ side shows the other side with H or L, and equal strengths show X. Otherwise the
  // top set bit of s0 and of s1 are shown as digits followed by X. An unknown logic value keeps
  // "..." and prints a message.
  QVX_CHECK(value->format == vpiStrengthVal);
  strcpy(str, "...");
  const s_vpi_strengthval& r = value->value.strength[idx];
  switch (r.logic) {
    case vpi0:
      strength_letters(str, r.s0);
      str[2] = '0';
      break;
    case vpi1:
      strength_letters(str, r.s1);
      str[2] = '1';
      break;
    case vpiZ: strcpy(str, "HiZ"); break;
    case vpiX:
      if (r.s0 == vpiHiZ) {
        strength_letters(str, r.s1);
        str[2] = 'H';
      } else if (r.s1 == vpiHiZ) {
        strength_letters(str, r.s0);
        str[2] = 'L';
      } else if (r.s0 == r.s1) {
        strength_letters(str, r.s0);
        str[2] = 'X';
      } else {
        int hi0 = 7, hi1 = 7;
        while (hi0 > 0 && !(r.s0 & (1 << hi0))) hi0--;
        while (hi1 > 0 && !(r.s1 & (1 << hi1))) hi1--;
        str[0] = char('0' + hi0);
        str[1] = char('0' + hi1);
        str[2] = 'X';
      }
      break;
    default: fprintf(stderr, "Unsupported type %d.\n", r.logic); break;
  }
  str[3] = 0;
}
