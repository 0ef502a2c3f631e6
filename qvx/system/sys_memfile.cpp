// Memory files: $readmemh and $readmemb load the words of a memory from a text file of
// hexadecimal or binary numbers and "@address" marks; $writememh and $writememb write them.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "sys_tasks.h"
#include "sys_value.h"

namespace qvxsys {

namespace {

// Prints one message as "file:line: KIND: $task: text", so every diagnostic of these tasks names
// the call that raised it.
void message(vpiHandle call, const char* kind, const std::string& msg) {
  vpi_printf("%s%s: %s: %s\n", call_location(call).c_str(), kind, call_name(call).c_str(), msg.c_str());
}

// Reads one bound of the memory's declared range as an integer. The value stays 0 if the simulator
// leaves it unset.
int range_value(vpiHandle mem, int code) {
  s_vpi_value v;
  v.format = vpiIntVal;
  v.value.integer = 0;
  vpi_get_value(vpi_handle(code, mem), &v);
  return v.value.integer;
}

// The arguments shared by the four tasks: file name, memory and the optional start and
// finish addresses. The direction runs from start to finish; without them from the lowest
// address to the highest.
struct mem_request {
  std::string file;
  vpiHandle mem = nullptr;
  int64_t start = 0, finish = 0;
  // Set only when a finish address is passed. Only then does $readmem warn about a file with too
  // few words.
  bool finish_given = false;
};

bool read_request(vpiHandle call, mem_request& r) {
  std::vector<vpiHandle> args = call_args(call);
  // The count is checked before any index, so args[1] and the later arguments read below are in
  // range.
  if (args.size() < 2 || args.size() > 4) {
    message(call, "ERROR", "takes a file name, a memory and optional start and finish addresses.");
    return false;
  }
  sys_value name;
  read_value(args[0], name);
  r.file = value_string(name);
  r.mem = args[1];
  if (vpi_get(vpiType, r.mem) != vpiMemory) {
    message(call, "ERROR", "the second argument must be a memory.");
    return false;
  }
  // low and high order the bounds whatever the declaration, so [7:0] and [0:7] both default to
  // start 0 and finish 7.
  int left = range_value(r.mem, vpiLeftRange), right = range_value(r.mem, vpiRightRange);
  int64_t low = std::min(left, right), high = std::max(left, right);
  r.start = low;
  r.finish = high;
  for (size_t i = 2; i < args.size(); i++) {
    sys_value v;
    read_value(args[i], v);
    // Only vector values are checked for x or z, since to_int64 would read those bits as 0.
    if (v.kind == sys_value::VEC && v.has_xz()) {
      message(call, "ERROR", std::string(i == 2 ? "the start" : "the finish") + " address has x or z bits.");
      return false;
    }
    int64_t a = v.to_int64();
    if (a < low || a > high) {
      message(call, "ERROR",
              std::string(i == 2 ? "the start" : "the finish") + " address " + std::to_string(a) + " is outside the memory's range [" +
                  std::to_string(low) + ":" + std::to_string(high) + "].");
      return false;
    }
    if (i == 2) {
      r.start = a;
      // With only a start address, the request runs from that address to an end of the memory.
      if (args.size() == 3) r.finish = a <= high ? high : low;
    } else {
      r.finish = a;
      r.finish_given = true;
    }
  }
  return true;
}

struct file_closer {
  void operator()(FILE* f) const { fclose(f); }
};

// Puts the digits of one number (hexadecimal or binary, x, z and _ allowed) into a word of
// the memory's width: missing high bits are 0, extra high digits are dropped.
bool put_word(vpiHandle mem, int64_t addr, const std::string& digits, bool hex) {
  // vpi_handle_by_index takes an int index, so the 64-bit address is narrowed to int. A null word
  // returns false and nothing is written.
  vpiHandle word = vpi_handle_by_index(mem, int(addr));
  if (!word) return false;
  unsigned width = unsigned(vpi_get(vpiSize, word));
  // The value uses the VPI vector layout of 32-bit words. aval and bval start at 0, so bits that
  // no digit reaches stay 0.
  std::vector<s_vpi_vecval> vec((width + 31) / 32, s_vpi_vecval{0, 0});
  unsigned step = hex ? 4 : 1;
  unsigned bit = 0;
  unsigned top_a = 0, top_b = 0;
  // Walks the digits from the rightmost one, which lands in bit 0, and stops once width bits are
  // filled. Example: width 8, hex "1A5" puts 5 in bits 0-3 and A in bits 4-7, and the 1 is never
  // read.
  for (size_t i = digits.size(); i-- > 0 && bit < width;) {
    char c = digits[i];
    if (c == '_') continue;
    unsigned a = 0, b = 0;
    // In this encoding a=1,b=0 is 1, a=0,b=1 is z and a=1,b=1 is x. An x or z digit sets all four
    // bits for hex, and in binary only bit 0 is used.
    if (c == 'x' || c == 'X') {
      a = b = 0xf;
    } else if (c == 'z' || c == 'Z') {
      b = 0xf;
    } else {
      a = unsigned(hex ? (isdigit((unsigned char)c) ? c - '0' : tolower((unsigned char)c) - 'a' + 10) : c - '0');
    }
    for (unsigned k = 0; k < step && bit < width; k++, bit++) {
      if ((a >> k) & 1) vec[bit / 32].aval |= PLI_INT32(1u << (bit % 32));
      if ((b >> k) & 1) vec[bit / 32].bval |= PLI_INT32(1u << (bit % 32));
    }
    // Keeps bit 0 of the last digit placed, which is the leftmost one read. Only an x or z digit
    // leaves top_b set.
    top_a = a & 1;
    top_b = b & 1;
  }
  // As in a Verilog number, a leading x or z digit fills the missing high bits with x or z.
  if (top_b)
    for (; bit < width; bit++) {
      // Example: width 12, digits "z5": the 5 fills bits 0-3, the z fills bits 4-7, and this loop
      // makes bits 8-11 z as well.
      if (top_a) vec[bit / 32].aval |= PLI_INT32(1u << (bit % 32));
      vec[bit / 32].bval |= PLI_INT32(1u << (bit % 32));
    }

  s_vpi_value v;
  v.format = vpiVectorVal;
  v.value.vector = vec.data();
  vpi_put_value(word, &v, nullptr, vpiNoDelay);
  return true;
}

// A number token may hold only digits of its radix plus x, z and the _ separator. Anything else
// stops the load with an error.
bool digit_ok(int c, bool hex) {
  if (c == '_' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') return true;
  return hex ? isxdigit(c) != 0 : (c == '0' || c == '1');
}

PLI_INT32 readmem_calltf(PLI_BYTE8* data) {
  // user_data is non-null only for $readmemh in the registration below, so it selects hex digits.
  bool hex = data != nullptr;
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  mem_request r;
  if (!read_request(call, r)) return 0;
  std::unique_ptr<FILE, file_closer> f(fopen(r.file.c_str(), "r"));
  if (!f) {
    message(call, "ERROR", "unable to open " + r.file + " for reading.");
    return 0;
  }
  // lo and hi bound the loadable addresses in either direction. dir steps from start toward
  // finish: start 7 and finish 0 give dir -1 and load 7, 6, ... 0.
  int64_t lo = std::min(r.start, r.finish), hi = std::max(r.start, r.finish);
  int dir = r.start <= r.finish ? 1 : -1;
  int64_t addr = r.start;
  bool saw_address = false, past_end = false;
  uint64_t words = 0;
  unsigned line = 1;
  int c = fgetc(f.get());
  while (c != EOF) {
    // Newlines are counted as they are met, so messages can name the file line. Block comments
    // count their own newlines below.
    if (c == '\n') line++;
    if (isspace(c)) {
      c = fgetc(f.get());
      continue;
    }
    if (c == '/') {
      int d = fgetc(f.get());
      if (d == '/') {
        while (c != EOF && c != '\n') c = fgetc(f.get());
        continue;
      }
      if (d == '*') {
        int prev = 0;
        c = fgetc(f.get());
        while (c != EOF && !(prev == '*' && c == '/')) {
          if (c == '\n') line++;
          prev = c;
          c = fgetc(f.get());
        }
        if (c == EOF) {
          message(call, "ERROR", r.file + ":" + std::to_string(line) + ": unterminated comment.");
          return 0;
        }
        c = fgetc(f.get());
        continue;
      }
      message(call, "ERROR", r.file + ":" + std::to_string(line) + ": invalid character '/'.");
      return 0;
    }
    std::string tok;
    bool is_addr = c == '@';
    if (is_addr) c = fgetc(f.get());
    // A token also ends at '/' or '@', so "FF//note" and "FF@10" split without spaces.
    while (c != EOF && !isspace(c) && c != '/' && c != '@') {
      tok += char(c);
      c = fgetc(f.get());
    }
    bool ok = !tok.empty();
    for (char ch : tok)
      if (is_addr ? !(isxdigit((unsigned char)ch) || ch == '_') : !digit_ok((unsigned char)ch, hex)) ok = false;
    if (!ok) {
      message(call, "ERROR", r.file + ":" + std::to_string(line) + ": invalid " + (is_addr ? "address" : "number") + " \"" +
                                 (is_addr ? "@" : "") + tok + "\".");
      return 0;
    }
    if (is_addr) {
      uint64_t a = 0;
      bool big = false;
      for (char ch : tok) {
        if (ch == '_') continue;
        // Once any of the top five bits is set, multiplying by 16 would pass the signed 64-bit
        // range. The address is then flagged as out of range instead.
        if (a >> 59) big = true;
        a = a * 16 + unsigned(isdigit((unsigned char)ch) ? ch - '0' : tolower((unsigned char)ch) - 'a' + 10);
      }
      if (big || int64_t(a) < lo || int64_t(a) > hi) {
        message(call, "ERROR", r.file + ":" + std::to_string(line) + ": address @" + tok + " is outside the range [" +
                                   std::to_string(lo) + ":" + std::to_string(hi) + "].");
        return 0;
      }
      addr = int64_t(a);
      saw_address = true;
      // A new address reopens loading even after the finish word was written.
      past_end = false;
      continue;
    }
    // past_end is set once the finish address has been written. A further word that follows no new
    // @address ends the load here.
    if (past_end || addr < lo || addr > hi) {
      message(call, "WARNING", r.file + ":" + std::to_string(line) + ": too many words in the file for the requested range [" +
                                   std::to_string(lo) + ":" + std::to_string(hi) + "].");
      return 0;
    }
    put_word(r.mem, addr, tok, hex);
    words++;
    // Tested before stepping, so the finish word itself is loaded and then closes the run.
    if (addr == r.finish) past_end = true;
    addr += dir;
  }
  // Warns only when a finish was passed and the file held no @address. Example: a range of 0..15
  // and 10 words give the warning, and the 10 loaded words stay.
  if (r.finish_given && !saw_address && words < uint64_t(hi - lo + 1))
    message(call, "WARNING", r.file + ": not enough words in the file for the requested range [" + std::to_string(lo) + ":" +
                                 std::to_string(hi) + "].");
  return 0;
}

PLI_INT32 writemem_calltf(PLI_BYTE8* data) {
  // Selects hex digits the same way as for reading.
  bool hex = data != nullptr;
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  mem_request r;
  if (!read_request(call, r)) return 0;
  std::unique_ptr<FILE, file_closer> f(fopen(r.file.c_str(), "w"));
  if (!f) {
    message(call, "ERROR", "unable to open " + r.file + " for writing.");
    return 0;
  }
  int dir = r.start <= r.finish ? 1 : -1;
  // The finish word is written before the break, so both ends are included. When start equals
  // finish, one line is written.
  for (int64_t addr = r.start;; addr += dir) {
    vpiHandle word = vpi_handle_by_index(r.mem, int(addr));
    // An index without a word handle produces no line, so the following lines shift up.
    if (word) {
      s_vpi_value v;
      v.format = hex ? vpiHexStrVal : vpiBinStrVal;
      v.value.str = nullptr;
      vpi_get_value(word, &v);
      // Writes one value per line in the chosen radix, with no address marks.
      fprintf(f.get(), "%s\n", v.value.str ? v.value.str : "");
    }
    if (addr == r.finish) break;
  }
  // fflush surfaces buffered write errors before file_closer closes the file.
  if (fflush(f.get()) != 0) message(call, "ERROR", "writing " + r.file + " failed.");
  return 0;
}

}  // namespace

void register_memfile_tasks() {
  // Only the address of hex_marker matters: a non-null user_data tells the calltf to use hex
  // digits.
  static const char hex_marker = 1;
  struct entry {
    const char* name;
    PLI_INT32 (*calltf)(PLI_BYTE8*);
    const void* data;
  };
  static const entry tasks[] = {
      {"$readmemh", readmem_calltf, &hex_marker},
      {"$readmemb", readmem_calltf, nullptr},
      {"$writememh", writemem_calltf, &hex_marker},
      {"$writememb", writemem_calltf, nullptr},
  };
  for (const entry& e : tasks) {
    s_vpi_systf_data tf;
    // Zeroing leaves the compiletf and sizetf callbacks null.
    memset(&tf, 0, sizeof tf);
    tf.type = vpiSysTask;
    tf.tfname = e.name;
    tf.calltf = e.calltf;
    tf.user_data = static_cast<PLI_BYTE8*>(const_cast<void*>(e.data));
    vpi_register_systf(&tf);
  }
}

}  // namespace qvxsys
