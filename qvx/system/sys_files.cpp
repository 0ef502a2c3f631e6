// File tasks and functions: $fopen and $fclose of descriptors and multichannel descriptors,
// $fgetc, $fgets, $feof, $fflush, $sformat, and the scanners $fscanf and $sscanf.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "sys_format.h"
#include "sys_tasks.h"

namespace qvxsys {

namespace {

// Reads the argument's value and renders it as text through value_string, for file names, modes,
// formats and scanned strings.
std::string text_arg(vpiHandle arg) {
  sys_value v;
  read_value(arg, v);
  return value_string(v);
}

// The argument's 64-bit integer value narrowed to 32 bits, which is the width of a descriptor.
int32_t int_arg(vpiHandle arg) {
  sys_value v;
  read_value(arg, v);
  return int32_t(v.to_int64());
}

void error(vpiHandle call, const std::string& msg) {
  vpi_printf("%sERROR: %s: %s\n", call_location(call).c_str(), call_name(call).c_str(), msg.c_str());
}

// Only an exact match with one of these spellings is accepted, so "rw" or "r +" is rejected.
bool mode_ok(const std::string& m) {
  static const char* modes[] = {"r", "rb", "w", "wb", "a", "ab", "r+", "r+b", "rb+", "w+", "w+b", "wb+", "a+", "a+b", "ab+"};
  for (const char* x : modes)
    if (m == x) return true;
  return false;
}

// $fopen(name) gives a multichannel descriptor, $fopen(name, mode) a file descriptor; 0 when
// the file cannot be opened.
PLI_INT32 fopen_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.empty() || args.size() > 2) {
    error(call, "takes a file name and an optional mode.");
    put_int(call, 0);
    return 0;
  }
  std::string name = text_arg(args[0]);
  // With no mode, the result is a multichannel descriptor from vpi_mcd_open.
  if (args.size() == 1) {
    put_int(call, int32_t(vpi_mcd_open(const_cast<char*>(name.c_str()))));
    return 0;
  }
  std::string mode = text_arg(args[1]);
  // An unknown mode is reported and returns 0 without opening anything.
  if (!mode_ok(mode)) {
    error(call, "\"" + mode + "\" is not a file mode.");
    put_int(call, 0);
    return 0;
  }
  put_int(call, vpi_fopen(name.c_str(), mode.c_str()));
  return 0;
}

PLI_INT32 fclose_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.size() != 1) {
    error(call, "takes one descriptor.");
    return 0;
  }
  PLI_UINT32 fd = PLI_UINT32(int_arg(args[0]));
  // Standard output and the standard streams stay open.
  if (fd & 0x80000000u) {
    if ((fd & 0x7fffffffu) <= 2) return 0;
  } else {
    // Otherwise it is a multichannel mask. Bit 0, the standard-output channel, is cleared, so a
    // mask of 1 closes nothing and a mask of 3 closes only channel 2.
    fd &= ~1u;
    if (fd == 0) return 0;
  }
  // A nonzero result from vpi_mcd_close is reported as a warning and does not stop the simulation.
  if (vpi_mcd_close(fd) != 0)
    vpi_printf("%sWARNING: %s: descriptor 0x%x was not open.\n", call_location(call).c_str(), "$fclose", unsigned(fd));
  return 0;
}

FILE* file_arg(vpiHandle call, vpiHandle arg) {
  PLI_UINT32 fd = PLI_UINT32(int_arg(arg));
  // Only file descriptors, which have the top bit set, map to a FILE. A multichannel value yields
  // null together with the error message, and every caller treats null as failure.
  FILE* fp = (fd & 0x80000000u) ? vpi_get_file(PLI_INT32(fd)) : nullptr;
  if (!fp) {
    char buf[64];
    snprintf(buf, sizeof buf, "0x%x is not an open file descriptor.", unsigned(fd));
    error(call, buf);
  }
  return fp;
}

PLI_INT32 fgetc_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  FILE* fp = args.size() == 1 ? file_arg(call, args[0]) : nullptr;
  // A wrong argument count or a bad descriptor returns EOF.
  put_int(call, fp ? getc(fp) : EOF);
  return 0;
}

// $fgets(reg, fd): reads up to the width of reg in characters, to the end of a line.
PLI_INT32 fgets_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  FILE* fp = args.size() == 2 ? file_arg(call, args[1]) : nullptr;
  if (!fp) {
    put_int(call, 0);
    return 0;
  }
  int size = vpi_get(vpiSize, args[0]);
  // room is the target's width in 8-bit characters: a reg [8*80:1] holds 80. A target narrower
  // than 8 bits gives 0, so nothing is read.
  size_t room = size > 0 ? size_t(size) / 8 : 0;
  std::string line;
  while (line.size() < room) {
    int c = getc(fp);
    if (c == EOF) break;
    line += char(c);
    // The newline is kept in the text and ends the read.
    if (c == '\n') break;
  }
  // When nothing was read the target keeps its old value, and the result is 0.
  if (!line.empty()) put_text(args[0], line);
  put_int(call, int32_t(line.size()));
  return 0;
}

PLI_INT32 feof_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  FILE* fp = args.size() == 1 ? file_arg(call, args[0]) : nullptr;
  // A bad descriptor counts as end of file.
  if (!fp) {
    put_int(call, 1);
    return 0;
  }
  // The end is seen by looking at the next character.
  int c = getc(fp);
  // The character is pushed back so the next read still sees it; only EOF is left unpushed.
  if (c != EOF) ungetc(c, fp);
  put_int(call, c == EOF ? 1 : 0);
  return 0;
}

PLI_INT32 fflush_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.empty()) {
    // With no argument, the simulator's output and then every C output stream are flushed.
    vpi_flush();
    fflush(nullptr);
  } else {
    // Otherwise the argument is passed to vpi_mcd_flush as a multichannel descriptor.
    vpi_mcd_flush(PLI_UINT32(int_arg(args[0])));
  }
  return 0;
}

// $sformat(reg, format, args...) and the function $sformatf(format, args...).
PLI_INT32 sformat_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.size() < 2) {
    error(call, "takes a variable and a format.");
    return 0;
  }
  // The format starts at args[1] with decimal as the default radix, and the text is written into
  // the variable args[0].
  put_text(args[0], format_args(call, args, 1, 'd'));
  return 0;
}

PLI_INT32 sformatf_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  // Here the format is args[0], and the text becomes the value of the call itself.
  std::string text = format_args(call, args, 0, 'd');
  s_vpi_value val;
  val.format = vpiStringVal;
  val.value.str = const_cast<char*>(text.c_str());
  vpi_put_value(call, &val, nullptr, vpiNoDelay);
  return 0;
}

// ---- the scanners ----

// Where a scanner reads its characters: a file or a string.
class char_source {
 public:
  virtual ~char_source() = default;
  // get returns the next character as a nonnegative value or EOF. unget returns the character just
  // read, so the scanner can peek one character ahead.
  virtual int get() = 0;
  virtual void unget(int c) = 0;
};

class file_source : public char_source {
 public:
  explicit file_source(FILE* fp) : fp_(fp) {}
  int get() override { return getc(fp_); }
  void unget(int c) override {
    // Pushing back EOF is skipped, which lets callers unget whatever get returned.
    if (c != EOF) ungetc(c, fp_);
  }

 private:
  FILE* fp_;
};

class string_source : public char_source {
 public:
  explicit string_source(std::string s) : s_(std::move(s)) {}
  // Bytes are returned as unsigned values, so a high byte is never mistaken for EOF.
  int get() override { return pos_ < s_.size() ? (unsigned char)s_[pos_++] : EOF; }
  void unget(int c) override {
    // unget only steps back one position and ignores c's value, so it relies on c being the
    // character just read.
    if (c != EOF && pos_ > 0) pos_--;
  }

 private:
  std::string s_;
  size_t pos_ = 0;
};

// Consumes whitespace and pushes back the first other character, or EOF, for the next reader.
void skip_space(char_source& in) {
  int c;
  while ((c = in.get()) != EOF && isspace(c)) {
  }
  in.unget(c);
}

bool digit_of(int c, char conv) {
  c = tolower(c);
  // x, z, ? and _ are digits in every radix except that _ is not taken in decimal. An x, z or ?
  // first digit later fills a decimal target.
  if (c == 'x' || c == 'z' || c == '?' || c == '_') return conv != 'd' || c != '_';
  switch (conv) {
    case 'b': return c == '0' || c == '1';
    case 'o': return c >= '0' && c <= '7';
    case 'd': return isdigit(c);
    default: return isxdigit(c);
  }
}

// Reads the digits of a number in a radix into a four-state vector of the target's width.
bool scan_number(char_source& in, char conv, int width, vpiHandle target) {
  std::string digits;
  int c = in.get();
  bool neg = false;
  // Only the decimal conversion accepts a sign.
  if (conv == 'd' && (c == '-' || c == '+')) {
    neg = c == '-';
    c = in.get();
  }
  // width caps the digits stored. Underscores are skipped and not counted, so %4b reads 4 bits
  // from "1_0_1_1_0".
  while (c != EOF && digit_of(c, conv) && (width <= 0 || int(digits.size()) < width)) {
    if (c != '_') digits += char(tolower(c));
    c = in.get();
  }
  in.unget(c);
  // Without a single digit the conversion fails.
  if (digits.empty()) return false;
  // A suppressed conversion consumes its digits but writes nothing.
  if (!target) return true;
  int size = vpi_get(vpiSize, target);
  sys_value v;
  // The vector takes the target's width, or 32 bits when the size is unknown.
  v.width = size > 0 ? unsigned(size) : 32;
  v.a.assign((v.width + 31) / 32, 0);
  v.b.assign(v.a.size(), 0);
  auto set_bit = [&](unsigned i, int a, int b) {
    // Bits beyond the width are dropped, so a longer input keeps only its low bits.
    if (i >= v.width) return;
    if (a) v.a[i / 32] |= 1u << (i % 32);
    if (b) v.b[i / 32] |= 1u << (i % 32);
  };
  if (conv == 'd') {
    // In decimal, only the first digit decides whether the target becomes all x (a and b set) or
    // all z (b only).
    if (digits[0] == 'x' || digits[0] == 'z' || digits[0] == '?') {
      for (unsigned i = 0; i < v.width; i++) set_bit(i, digits[0] == 'x', 1);
    } else {
      // Decimal digits into the words, then the two's complement of a negative number.
      for (char d : digits) {
        // Each digit multiplies the words by 10 and adds the digit, with the carry moving upward
        // and anything past the last word dropped. "123" builds 1, 12, 123.
        uint64_t carry = uint64_t(d - '0');
        for (uint32_t& w : v.a) {
          uint64_t x = uint64_t(w) * 10 + carry;
          w = uint32_t(x);
          carry = x >> 32;
        }
      }
      if (neg) {
        uint64_t carry = 1;
        for (uint32_t& w : v.a) {
          // Negation inverts each word and adds one. In 8 bits, -5 becomes 0xFFFFFFFB, then 0xFB
          // after the mask below.
          uint64_t x = uint64_t(uint32_t(~w)) + carry;
          w = uint32_t(x);
          carry = x >> 32;
        }
      }
      // Clears the bits of the top word that lie above the width.
      if (v.width % 32) v.a.back() &= (1u << (v.width % 32)) - 1;
    }
  } else {
    unsigned bits = conv == 'b' ? 1 : conv == 'o' ? 3 : 4;
    unsigned pos = 0;
    // Walks the digits from the last, which is the least significant, with pos advancing by bits
    // per digit. Hex "1a" places a in bits 0-3 and 1 in bits 4-7.
    for (size_t k = digits.size(); k-- > 0; pos += bits) {
      char d = digits[k];
      for (unsigned j = 0; j < bits; j++) {
        if (d == 'x') set_bit(pos + j, 1, 1);
        else if (d == 'z' || d == '?') set_bit(pos + j, 0, 1);
        else set_bit(pos + j, ((isdigit((unsigned char)d) ? d - '0' : d - 'a' + 10) >> j) & 1, 0);
      }
    }
  }
  put_vector(target, v);
  return true;
}

bool scan_real(char_source& in, int width, vpiHandle target) {
  std::string text;
  int c = in.get();
  // take appends the current character only when ok holds and the width still has room, then reads
  // the next one. It returns whether it took the character, which drives the loops below.
  auto take = [&](bool ok) {
    if (!ok || (width > 0 && int(text.size()) >= width)) return false;
    text += char(c);
    c = in.get();
    return true;
  };
  take(c == '+' || c == '-');
  while (take(c != EOF && isdigit(c))) {
  }
  if (take(c == '.'))
    while (take(c != EOF && isdigit(c))) {
    }
  // An exponent is taken only after some mantissa text.
  if (!text.empty() && take(c == 'e' || c == 'E')) {
    take(c == '+' || c == '-');
    while (take(c != EOF && isdigit(c))) {
    }
  }
  in.unget(c);
  // A lone sign or point is not a number, so the conversion fails.
  if (text.empty() || text == "+" || text == "-" || text == ".") return false;
  if (!target) return true;
  double r = strtod(text.c_str(), nullptr);
  // A real variable gets the value itself, and any other target gets it truncated to an integer.
  if (vpi_get(vpiType, target) == vpiRealVar)
    put_real(target, r);
  else
    put_int(target, int32_t(r));
  return true;
}

// Matches the format against the input; returns the number of arguments given values, or
// -1 when the input ended before the first conversion.
int scan(vpiHandle call, char_source& in, const std::string& fmt, const std::vector<vpiHandle>& targets) {
  size_t next = 0;
  int assigned = 0;
  bool any_conversion = false;
  for (size_t k = 0; k < fmt.size(); k++) {
    char f = fmt[k];
    // Whitespace in the format skips any amount of input whitespace, including none.
    if (isspace((unsigned char)f)) {
      skip_space(in);
      continue;
    }
    // A literal character, or a '%' that ends the format, must match the next input character. A
    // mismatch stops the scan, and -1 is returned only when the input ended before any conversion.
    if (f != '%' || k + 1 >= fmt.size()) {
      int c = in.get();
      if (c != (unsigned char)f) {
        in.unget(c);
        return (c == EOF && !any_conversion) ? -1 : assigned;
      }
      continue;
    }
    k++;
    bool suppress = false;
    // '*' makes the conversion consume input without a target and without being counted.
    if (fmt[k] == '*') {
      suppress = true;
      k++;
    }
    int width = 0;
    while (k < fmt.size() && isdigit((unsigned char)fmt[k])) width = width * 10 + (fmt[k++] - '0');
    // A format that ends after '%' and its width stops the scan.
    if (k >= fmt.size()) break;
    char conv = char(tolower((unsigned char)fmt[k]));
    // "%%" matches a literal percent after skipping whitespace.
    if (conv == '%') {
      skip_space(in);
      int c = in.get();
      if (c != '%') {
        in.unget(c);
        return assigned;
      }
      continue;
    }
    vpiHandle target = nullptr;
    if (!suppress && conv != 'm') {
      // When there are more conversions than targets, an error is printed but the values already
      // stored are kept and counted.
      if (next >= targets.size()) {
        error(call, "the format names more values than there are arguments.");
        return assigned;
      }
      target = targets[next++];
    }
    // Every conversion except %c skips leading whitespace. %c takes the next character even when
    // it is a space.
    if (conv != 'c') skip_space(in);
    int c = in.get();
    // The end of input before the first conversion gives -1. After that it gives the count so far.
    if (c == EOF) return any_conversion ? assigned : -1;
    in.unget(c);
    // This is set before parsing, so a conversion that fails later returns a count, not -1.
    any_conversion = true;
    bool ok = false;
    switch (conv) {
      // %x is read as %h.
      case 'b': case 'o': case 'd': case 'h': case 'x': ok = scan_number(in, conv == 'x' ? 'h' : conv, width, target); break;
      // %t is read as a real number.
      case 'f': case 'e': case 'g': case 't': ok = scan_real(in, width, target); break;
      case 'c':
        c = in.get();
        // %c stores the character's code as an integer.
        if (target) put_int(target, c);
        ok = true;
        break;
      case 's': {
        std::string word;
        while ((c = in.get()) != EOF && !isspace(c) && (width <= 0 || int(word.size()) < width)) word += char(c);
        in.unget(c);
        if (target) put_text(target, word);
        // An empty word fails the conversion.
        ok = !word.empty();
        break;
      }
      // %m reads no input. It still comes after the whitespace skip and the end check above, so at
      // the end of input the scan returns first. Otherwise it writes the calling scope's full name
      // into the next target and counts it.
      case 'm':
        if (!suppress && next < targets.size()) {
          vpiHandle scope = vpi_handle(vpiScope, call);
          const char* n = scope ? vpi_get_str(vpiFullName, scope) : "";
          put_text(targets[next++], n ? n : "");
          assigned++;
        }
        continue;
      default:
        error(call, std::string("%") + conv + " is not a conversion of the scanners.");
        return assigned;
    }
    if (!ok) return assigned;
    // Only stored values are counted. For $sscanf("12 ab", "%d %h", a, b) the result is 2.
    if (target) assigned++;
  }
  return assigned;
}

// $fscanf(fd, format, args...) and $sscanf(string, format, args...).
PLI_INT32 scanf_calltf(PLI_BYTE8* data) {
  // Only $fscanf is registered with non-null user data.
  bool from_file = data != nullptr;
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.size() < 2) {
    error(call, "takes a source and a format.");
    put_int(call, -1);
    return 0;
  }
  std::string fmt = text_arg(args[1]);
  // The values go to the arguments after the source and the format.
  std::vector<vpiHandle> targets(args.begin() + 2, args.end());
  int n;
  if (from_file) {
    FILE* fp = file_arg(call, args[0]);
    if (!fp) {
      put_int(call, -1);
      return 0;
    }
    file_source in(fp);
    n = scan(call, in, fmt, targets);
  } else {
    string_source in(text_arg(args[0]));
    n = scan(call, in, fmt, targets);
  }
  put_int(call, n);
  return 0;
}

}  // namespace

void register_file_tasks() {
  struct entry {
    const char* name;
    int type;
    PLI_INT32 (*calltf)(PLI_BYTE8*);
    const void* data;
  };
  // Only the address of file_marker matters: it makes $fscanf's user data non-null.
  static const char file_marker = 1;
  static const entry tasks[] = {
      {"$fopen", vpiSysFunc, fopen_calltf, nullptr},     {"$fclose", vpiSysTask, fclose_calltf, nullptr},
      {"$fgetc", vpiSysFunc, fgetc_calltf, nullptr},     {"$fgets", vpiSysFunc, fgets_calltf, nullptr},
      {"$feof", vpiSysFunc, feof_calltf, nullptr},       {"$fflush", vpiSysTask, fflush_calltf, nullptr},
      {"$sformat", vpiSysTask, sformat_calltf, nullptr}, {"$sformatf", vpiSysFunc, sformatf_calltf, nullptr},
      {"$fscanf", vpiSysFunc, scanf_calltf, &file_marker}, {"$sscanf", vpiSysFunc, scanf_calltf, nullptr},
  };
  for (const entry& e : tasks) {
    s_vpi_systf_data tf;
    memset(&tf, 0, sizeof tf);
    tf.type = e.type;
    // Every entry gets an integer result type, which matters only for the function entries.
    tf.sysfunctype = vpiSysFuncInt;
    tf.tfname = e.name;
    tf.calltf = e.calltf;
    tf.user_data = static_cast<PLI_BYTE8*>(const_cast<void*>(e.data));
    vpi_register_systf(&tf);
  }
}

}  // namespace qvxsys
