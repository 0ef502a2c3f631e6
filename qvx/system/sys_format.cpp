// The formatter of $display and its relatives: radix digits of four-state values, decimal
// with the standard column widths, reals, characters, strings, times, strengths and the
// hierarchical name, with field widths and the %0 form.

#include "sys_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace qvxsys {

namespace {

// Filled on first use by current_time_format, which supplies the units.
time_format g_time_format;

// A digit of bits_per_digit bits starting at bit lo: x and z where all its bits are x or z,
// X and Z where only some are.
char radix_digit(const sys_value& v, unsigned lo, unsigned nbits) {
  // n counts the bits that lie inside the width. A bit with b set is x when a is set and z when a
  // is clear.
  unsigned val = 0, nx = 0, nz = 0, n = 0;
  for (unsigned k = 0; k < nbits && lo + k < v.width; k++, n++) {
    bool a = v.bit_a(lo + k), b = v.bit_b(lo + k);
    if (b) {
      if (a)
        nx++;
      else
        nz++;
    } else if (a) {
      val |= 1u << k;
    }
  }
  // The n check keeps a digit lying wholly past the width from counting as x. With hex bits 1, x,
  // 0, 0 the digit is 'X'.
  if (nx == n && n) return 'x';
  if (nz == n && n) return 'z';
  if (nx) return 'X';
  if (nz) return 'Z';
  return "0123456789abcdef"[val];
}

// Decimal digits of the magnitude of a vector without x or z bits.
std::string decimal_magnitude(std::vector<uint32_t> words) {
  std::string out;
  for (;;) {
    bool zero = true;
    uint64_t rem = 0;
    // Divides the multiword number by 10^9 from the top word down. The remainder becomes the next
    // nine digits, prepended to the text. For 2^32 (words {0,1}) the first pass gives remainder
    // 294967296 and quotient 4, and the second gives 000000004, so the result is 4294967296.
    for (size_t i = words.size(); i-- > 0;) {
      uint64_t cur = (rem << 32) | words[i];
      words[i] = uint32_t(cur / 1000000000u);
      rem = cur % 1000000000u;
      if (words[i]) zero = false;
    }
    char chunk[16];
    snprintf(chunk, sizeof chunk, "%09u", unsigned(rem));
    out.insert(0, chunk);
    // The loop stops once the quotient is zero, after its last chunk has been added.
    if (zero) break;
  }
  size_t nz = out.find_first_not_of('0');
  // The leading zeros of the chunks are stripped, and an all-zero value gives "0".
  return nz == std::string::npos ? "0" : out.substr(nz);
}

// Columns of the widest decimal value of a width: the digits of 2^w - 1, or of 2^(w-1) and
// the sign when signed.
unsigned decimal_columns(unsigned width, bool is_signed) {
  if (width == 0) return 1;
  unsigned bits = is_signed ? width - 1 : width;
  // Computes floor(bits * log10 2) + 1 digits. Unsigned 8 bits gives 3 (255), signed 8 bits gives
  // 3 + 1 = 4 ("-128"), and unsigned 32 bits gives 10.
  unsigned digits = bits == 0 ? 1 : unsigned(std::floor(bits * 0.30102999566398119521)) + 1;
  return digits + (is_signed ? 1 : 0);
}

void pad_left(std::string& s, size_t width, char fill = ' ') {
  // Longer text is never cut.
  if (s.size() < width) s.insert(0, width - s.size(), fill);
}

// The number to the given digits after the point, written through a format we build from
// numbers only.
std::string real_text(double r, char conv, int width, int prec, bool left) {
  char spec[32];
  // Defaults to 6 digits. The clamps keep the built format within the size of spec.
  if (prec < 0) prec = 6;
  if (prec > 60) prec = 60;
  if (width > 200) width = 200;
  // Left-justified, width 10, 3 digits and f build "%-10.3f". A negative width becomes 0, meaning
  // no minimum.
  snprintf(spec, sizeof spec, "%%%s%d.%d%c", left ? "-" : "", width < 0 ? 0 : width, prec, conv);
  char buf[512];
  snprintf(buf, sizeof buf, spec, r);
  return buf;
}

double pow10i(int p) { return std::pow(10.0, double(p)); }

// A time value given in the caller's units, scaled to the $timeformat units.
std::string time_text(vpiHandle call, const sys_value& v, int width, bool zero_form) {
  time_format& tf = current_time_format();
  // The caller's time unit comes from vpiTimeUnit, with the $timeformat units as the fallback.
  int caller_units = call ? vpi_get(vpiTimeUnit, call) : tf.units;
  if (caller_units == vpiUndefined) caller_units = tf.units;
  double value = v.to_real();
  std::string s;
  // A value with x or z bits is printed as decimal letters instead of being scaled.
  if (v.kind == sys_value::VEC && v.has_xz()) {
    s = format_decimal(v, false);
  } else {
    // With the caller in ns (-9) and the format in ps (-12), the value is multiplied by 10^3.
    double scaled = value * pow10i(caller_units - tf.units);
    s = real_text(scaled, 'f', 0, tf.precision, false);
  }
  s += tf.suffix;
  // An explicit width wins over the format's minimum width, and the %0 form adds no padding.
  if (!zero_form) pad_left(s, width >= 0 ? size_t(width) : size_t(tf.min_width));
  return s;
}

std::string strength_text(vpiHandle arg, const sys_value& v) {
  std::string s;
  for (unsigned i = v.width; i-- > 0;) {
    if (!s.empty()) s += ' ';
    bool a = v.bit_a(i), b = v.bit_b(i);
    // Each bit becomes a strong-drive word, top bit first and separated by spaces: 2'b1z gives
    // "St1 HiZ".
    s += b ? (a ? "StX" : "HiZ") : (a ? "St1" : "St0");
  }
  (void)arg;
  return s;
}

std::string string_text(const sys_value& v, bool pad) {
  if (v.kind == sys_value::STR) return v.str;
  std::string s;
  // Walks the bytes from the highest down, with x and z bits counting as 0.
  unsigned nbytes = (v.width + 7) / 8;
  for (unsigned k = nbytes; k-- > 0;) {
    unsigned c = 0;
    for (unsigned j = 0; j < 8; j++)
      if (v.bit_a(8 * k + j) && !v.bit_b(8 * k + j)) c |= 1u << j;
    // Leading NUL bytes keep the column as spaces, or go with %0s.
    if (c == 0) {
      // A NUL byte becomes a space when padding, and is dropped under %0s.
      if (pad) s += ' ';
      continue;
    }
    s += char(c);
  }
  return s;
}

// Raw words for %u (two-state) and %z (four-state): little-endian 32-bit words.
std::string raw_text(const sys_value& v, bool four_state) {
  std::string s;
  auto put = [&](uint32_t w) {
    for (int k = 0; k < 4; k++) s += char((w >> (8 * k)) & 0xff);
  };
  // %z writes the a word and then the b word for each word. %u writes a & ~b, so x and z bits read
  // as 0.
  for (size_t i = 0; i < v.a.size(); i++) {
    if (four_state) {
      put(v.a[i]);
      put(v.b[i]);
    } else {
      put(v.a[i] & ~v.b[i]);
    }
  }
  return s;
}

struct spec_t {
  bool left = false;
  bool zero = false;  // the %0 form: no padding
  // -1 means no width was given and no precision was given.
  int width = -1;
  int prec = -1;
};

// One conversion of the argument v.
std::string convert(vpiHandle call, vpiHandle arg, const sys_value& v, char conv, const spec_t& sp) {
  std::string s;
  // Natural column padding applies only when no width was given and the form is not %0.
  bool pad = !sp.zero && sp.width < 0;
  switch (conv) {
    case 'b': case 'o': case 'h': case 'x': {
      unsigned bits = conv == 'b' ? 1 : conv == 'o' ? 3 : 4;
      // A real value is converted to a 64-bit integer before its digits are taken.
      if (v.kind == sys_value::REAL) {
        sys_value iv;
        iv.width = 64;
        uint64_t u = uint64_t(v.to_int64());
        iv.a = {uint32_t(u), uint32_t(u >> 32)};
        iv.b = {0, 0};
        s = format_radix(iv, bits, pad);
      } else {
        // With an explicit width, leading zeros are stripped and the text is zero-filled to the
        // width. %5h of 8'h0a gives "0000a", and longer text is kept whole.
        s = format_radix(v, bits, pad || sp.width > 0);
        if (sp.width > 0 && !sp.zero) {
          size_t nz = s.find_first_not_of('0');
          s = nz == std::string::npos ? "0" : s.substr(nz);
          pad_left(s, size_t(sp.width), '0');
        }
      }
      break;
    }
    case 'd':
      if (v.kind == sys_value::REAL) {
        // A real value under %d prints its integer conversion.
        s = std::to_string(v.to_int64());
      } else {
        s = format_decimal(v, pad);
      }
      if (sp.width > 0 && !sp.zero) pad_left(s, size_t(sp.width));
      break;
    case 'c': {
      unsigned c = 0;
      // %c takes the low 8 bits, with x and z bits as 0.
      for (unsigned j = 0; j < 8; j++)
        if (v.bit_a(j) && !v.bit_b(j)) c |= 1u << j;
      s = char(c);
      if (sp.width > 0) pad_left(s, size_t(sp.width));
      break;
    }
    case 's':
      s = string_text(v, !sp.zero);
      if (sp.width > 0) pad_left(s, size_t(sp.width));
      break;
    case 'e': case 'f': case 'g':
      // Real conversions return at once, since printf handles the width and left justification.
      return real_text(v.to_real(), conv, sp.zero ? 0 : sp.width, sp.prec, sp.left);
    case 't': return time_text(call, v, sp.width, sp.zero);
    case 'v': return strength_text(arg, v);
    case 'u': return raw_text(v, false);
    case 'z': return raw_text(v, true);
    default: break;
  }
  // Only leading spaces are moved, so %-5d of 3 gives "3    " while the zero fill of %-5h stays.
  if (sp.left && sp.width > 0) {
    // Left-justified: the padding moves behind the text.
    size_t nz = s.find_first_not_of(' ');
    s = s.substr(nz == std::string::npos ? 0 : nz);
    if (s.size() < size_t(sp.width)) s.append(size_t(sp.width) - s.size(), ' ');
  }
  return s;
}

std::string scope_name(vpiHandle call, bool library) {
  vpiHandle scope = call ? vpi_handle(vpiScope, call) : nullptr;
  if (!scope) return "";
  // %l gives "work." and the module's definition name, or the scope's own name when the scope has
  // no module.
  if (library) {
    vpiHandle mod = vpi_handle(vpiModule, scope);
    const char* def = vpi_get_str(vpiDefName, mod ? mod : scope);
    return std::string("work.") + (def ? def : "");
  }
  const char* n = vpi_get_str(vpiFullName, scope);
  return n ? n : "";
}

// The default text of an argument that no format names.
std::string default_text(vpiHandle call, vpiHandle arg, const sys_value& v, char radix) {
  if (v.kind == sys_value::STR) return v.str;
  // Strings print as they are and reals in %g form with 6 digits. Any other value takes the task's
  // radix with default column padding.
  if (v.kind == sys_value::REAL) return real_text(v.real, 'g', 0, 6, false);
  spec_t sp;
  (void)call;
  return convert(nullptr, arg, v, radix, sp);
}

}  // namespace

time_format& current_time_format() {
  if (!g_time_format.set) {
    // Only the units are filled in, from the simulation's time precision, and only on the first
    // call.
    g_time_format.units = vpi_get(vpiTimePrecision, nullptr);
    g_time_format.set = true;
  }
  return g_time_format;
}

std::string unit_name(int power) {
  static const char* names[] = {"s", "ms", "us", "ns", "ps", "fs"};
  if (power > 2 || power < -15) return "?";
  int p = power;
  // Groups powers of ten into s, ms, us, ns, ps and fs. -9 gives group 3 with multiplier 0, "1ns".
  // -8 gives "10ns", and 2 gives "100s". The range check keeps the group between 0 and 5.
  int group = p >= 0 ? 0 : (-p + 2) / 3;
  int mult = p + 3 * group;
  return std::string(mult == 2 ? "100" : mult == 1 ? "10" : "1") + names[group];
}

std::string format_radix(const sys_value& v, unsigned bits, bool pad) {
  if (v.kind == sys_value::STR) {
    sys_value vv;
    vv.width = v.width;
    vv.a.assign((v.width + 31) / 32, 0);
    vv.b.assign(vv.a.size(), 0);
    for (size_t k = 0; k < v.str.size(); k++) {
      // A string's last character goes into the lowest byte.
      unsigned c = (unsigned char)v.str[v.str.size() - 1 - k];
      for (unsigned j = 0; j < 8; j++)
        if ((c >> j) & 1) vv.a[(8 * k + j) / 32] |= 1u << ((8 * k + j) % 32);
    }
    return format_radix(vv, bits, pad);
  }
  // The digit count is the width divided by the bits per digit, rounded up: 8 bits in octal gives
  // 3 digits, and width 0 gives one digit.
  unsigned ndig = v.width ? (v.width + bits - 1) / bits : 1;
  std::string s(ndig, '0');
  if (!v.has_xz()) {
    // Two-state values: each digit straight from the words.
    for (unsigned d = 0; d < ndig && v.width; d++) {
      unsigned lo = d * bits, val = 0;
      for (unsigned k = 0; k < bits && lo + k < v.width; k++) val |= ((v.a[(lo + k) / 32] >> ((lo + k) % 32)) & 1u) << k;
      s[ndig - 1 - d] = "0123456789abcdef"[val];
    }
  } else {
    for (unsigned d = 0; d < ndig && v.width; d++) s[ndig - 1 - d] = radix_digit(v, d * bits, bits);
  }
  // Without padding, leading '0' digits are stripped, but x and z digits stay. An all-zero value
  // gives "0".
  if (!pad) {
    size_t nz = s.find_first_not_of('0');
    s = nz == std::string::npos ? "0" : s.substr(nz);
  }
  return s;
}

std::string format_decimal(const sys_value& v, bool pad) {
  std::string s;
  if (v.kind == sys_value::REAL) {
    s = std::to_string(v.to_int64());
  } else if (v.has_xz()) {
    unsigned nx = 0, nz = 0;
    for (unsigned i = 0; i < v.width; i++)
      if (v.bit_b(i)) (v.bit_a(i) ? nx : nz)++;
    // All x gives "x" and all z gives "z". Otherwise any x gives "X", and only z gives "Z".
    s = nx == v.width ? "x" : nz == v.width ? "z" : nx ? "X" : "Z";
  } else {
    std::vector<uint32_t> w = v.a;
    // The value is negative only when it is signed and its top bit is 1. For 8'sb11111011 the
    // inverted word plus one, masked to 8 bits, is 5, so the result is "-5".
    bool neg = v.is_signed && v.width > 0 && v.bit_a(v.width - 1);
    if (neg) {
      // Two's complement magnitude within the width.
      uint64_t carry = 1;
      for (size_t i = 0; i < w.size(); i++) {
        uint64_t x = uint64_t(uint32_t(~w[i])) + carry;
        w[i] = uint32_t(x);
        carry = x >> 32;
      }
      if (v.width % 32) w.back() &= (1u << (v.width % 32)) - 1;
    }
    s = decimal_magnitude(w);
    if (neg) s.insert(0, "-");
  }
  if (pad) pad_left(s, decimal_columns(v.width, v.is_signed));
  return s;
}

std::string format_args(vpiHandle call, const std::vector<vpiHandle>& args, size_t first, char radix) {
  std::string out;
  sys_value v;
  size_t i = first;
  while (i < args.size()) {
    vpiHandle a = args[i++];
    // An empty argument prints a single space.
    if (is_empty_arg(a)) {
      out += ' ';
      continue;
    }
    // Only string literals act as formats. Any other argument prints its default text in the
    // task's radix.
    if (!is_string_literal(a)) {
      read_value(a, v);
      out += default_text(call, a, v, radix);
      continue;
    }
    read_value(a, v);
    // v is reused for the values that follow, so the format text is moved out of it first.
    const std::string fmt = std::move(v.str);
    for (size_t k = 0; k < fmt.size(); k++) {
      char c = fmt[k];
      if (c != '%') {
        out += c;
        continue;
      }
      spec_t sp;
      size_t start = k;
      k++;
      if (k < fmt.size() && fmt[k] == '-') {
        sp.left = true;
        k++;
      }
      if (k < fmt.size() && fmt[k] == '0') {
        sp.zero = true;
        k++;
      }
      if (k < fmt.size() && isdigit((unsigned char)fmt[k])) {
        sp.width = 0;
        while (k < fmt.size() && isdigit((unsigned char)fmt[k]) && sp.width < 100000) sp.width = sp.width * 10 + (fmt[k++] - '0');
        // Digits after '0' cancel the %0 form, so %05d pads with spaces to 5 like %5d.
        sp.zero = false;
      }
      if (k < fmt.size() && fmt[k] == '.') {
        k++;
        sp.prec = 0;
        while (k < fmt.size() && isdigit((unsigned char)fmt[k]) && sp.prec < 100000) sp.prec = sp.prec * 10 + (fmt[k++] - '0');
      }
      // A format that ends inside a specification is copied as text.
      if (k >= fmt.size()) {
        out += fmt.substr(start);
        break;
      }
      char conv = char(tolower((unsigned char)fmt[k]));
      switch (conv) {
        // %%, %m and %l consume no argument.
        case '%': out += '%'; continue;
        case 'm': out += scope_name(call, false); continue;
        case 'l': out += scope_name(call, true); continue;
        case 'b': case 'o': case 'd': case 'h': case 'x': case 'c': case 's': case 't':
        case 'e': case 'f': case 'g': case 'v': case 'u': case 'z': break;
        default:
          // An unknown conversion is kept as text.
          out += fmt.substr(start, k - start + 1);
          continue;
      }
      // When the arguments run out, the specification is kept as text.
      if (i >= args.size()) {
        out += fmt.substr(start, k - start + 1);
        continue;
      }
      vpiHandle va = args[i++];
      if (is_empty_arg(va)) {
        out += ' ';
        continue;
      }
      read_value(va, v);
      out += convert(call, va, v, conv, sp);
    }
  }
  return out;
}

}  // namespace qvxsys
