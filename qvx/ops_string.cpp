// String instructions: loads and stores of string variables, immediates, conversions to and
// from vectors, concatenation, comparison and cutting.

#include <cstring>
#include <iostream>

#include "codespace.h"
#include "schedule.h"
#include "signals.h"
#include "vthread.h"

namespace {

// The bytes of an immediate: backslash and one to three octal digits is one byte (a 0 byte
// is dropped); a backslash before anything else is dropped.
std::string unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    if (*p != '\\') {
      out += *p++;
      continue;
    }
    // Skips the backslash; when it was the last character, *p is now the terminating NUL and the
    // loop ends.
    p++;
    if (*p >= '0' && *p <= '7') {
      unsigned v = 0;
      // At most three octal digits are taken, so "\1234" gives the byte 0123 (83) and then the
      // character '4'. The value is kept modulo 256, so "\777" (511) gives byte 255.
      for (int k = 0; k < 3 && *p >= '0' && *p <= '7'; k++) v = v * 8 + unsigned(*p++ - '0');
      // A value that is a multiple of 256, such as "\400", adds nothing, the same as "\0".
      if (v % 256) out += char(v % 256);
    }
  }
  return out;
}

// Packs the eight bits from base upward into a byte, bit base+j becoming bit j. Only a bit equal
// to BIT4_1 sets a bit, so every other value reads as 0, and so does any bit past the end of v.
// For a 12-bit vector and base 8, only bits 8–11 count.
unsigned char byte_of(const qvx_vector4_t& v, unsigned base) {
  unsigned char b = 0;
  for (unsigned j = 0; j < 8 && base + j < v.size(); j++)
    if (v.value(base + j) == BIT4_1) b |= (unsigned char)(1u << j);
  return b;
}

// The cast yields null for any other kind of functor, and the QVX_REQUIRE check rejects that, so
// callers use the result without testing it.
qvx_fun_signal_string* string_fun(qvx_net_t* net) {
  auto* fun = dynamic_cast<qvx_fun_signal_string*>(net->fun);
  QVX_REQUIRE(fun, "the net operand is not a string variable");
  return fun;
}

}  // namespace

bool of_LOAD_STR(vthread_t thr, qvx_code_s* cp) {
  thr->push_str(string_fun(cp->net)->get_string());
  return true;
}

bool of_STORE_STR(vthread_t thr, qvx_code_s* cp) {
  std::string s = thr->pop_str();
  // The popped string is delivered to port 0 of the net, carrying the thread's wt_context.
  qvx_send_string(qvx_net_ptr_t(cp->net, 0), s, thr->wt_context);
  return true;
}

bool of_PUSHI_STR(vthread_t thr, qvx_code_s* cp) {
  thr->push_str(unescape(cp->text));
  return true;
}

bool of_PUSHV_STR(vthread_t thr, qvx_code_s*) {
  qvx_vector4_t v = thr->pop_vec4();
  std::string s;
  // Walks the bytes from the most significant down, so the top byte becomes the first character.
  // Zero bytes are skipped: a 24-bit vector holding 0x004142 gives "AB". A partial top byte (width
  // 12 gives n = 2) uses only the bits that exist.
  for (unsigned n = (v.size() + 7) / 8; n-- > 0;)
    if (unsigned char b = byte_of(v, n * 8)) s += char(b);
  thr->push_str(s);
  return true;
}

bool of_POP_STR(vthread_t thr, qvx_code_s* cp) {
  for (uint32_t i = 0; i < cp->number; i++) thr->pop_str();
  return true;
}

bool of_CONCAT_STR(vthread_t thr, qvx_code_s*) {
  // The right operand is on top. It is popped and appended in place to the left one below, so
  // pushing "ab" then "cd" leaves "abcd".
  std::string r = thr->pop_str();
  thr->peek_str() += r;
  return true;
}

bool of_CONCATI_STR(vthread_t thr, qvx_code_s* cp) {
  // Appends in place to the string on top; nothing is popped.
  thr->peek_str() += unescape(cp->text);
  return true;
}

bool of_CMPSTR(vthread_t thr, qvx_code_s*) {
  // The right operand is on top, so it is popped first.
  std::string r = thr->pop_str();
  std::string l = thr->pop_str();
  // Each string ends at its first NUL byte.
  int c = strcmp(l.c_str(), r.c_str());
  // Flag 4 is set when the strings are equal and flag 5 when the left one sorts first. strcmp
  // compares the bytes as unsigned char.
  thr->flags[4] = c == 0 ? BIT4_1 : BIT4_0;
  thr->flags[5] = c < 0 ? BIT4_1 : BIT4_0;
  return true;
}

bool of_SUBSTR(vthread_t thr, qvx_code_s* cp) {
  int32_t s = int32_t(thr->words[cp->bit_idx[0]].w_int);
  int32_t e = int32_t(thr->words[cp->bit_idx[1]].w_int);
  // The result replaces the string on top, keeping characters s through e inclusive: "hello" with
  // s=1, e=3 gives "ell". A negative start, a start beyond the end, or an end at or past the
  // length (e=5 here) clears it.
  std::string& top = thr->peek_str();
  if (s < 0 || s > e || int64_t(e) >= int64_t(top.size()))
    top.clear();
  else
    top = top.substr(size_t(s), size_t(e - s + 1));
  return true;
}

bool of_SUBSTR_VEC4(vthread_t thr, qvx_code_s* cp) {
  int32_t i = int32_t(thr->words[cp->bit_idx[0]].w_int);
  unsigned wid = cp->bit_idx[1];
  QVX_REQUIRE(wid % 8 == 0, "the width of a character is not a multiple of 8");
  const std::string& top = thr->peek_str();
  // An index outside the string pushes a zero vector of the requested width without the width-8
  // check. The string stays on the stack in both cases.
  if (i < 0 || int64_t(i) >= int64_t(top.size())) {
    thr->push_vec4(qvx_vector4_t(wid, BIT4_0));
    return true;
  }
  QVX_REQUIRE(wid == 8, "a character is 8 bits wide");
  qvx_vector4_t v(8, BIT4_0);
  unsigned char b = (unsigned char)top[size_t(i)];
  // Bit j of the vector gets bit j of the character.
  for (unsigned j = 0; j < 8; j++)
    if ((b >> j) & 1) v.set_bit(j, BIT4_1);
  thr->push_vec4(std::move(v));
  return true;
}

bool of_PUTC_STR_VEC4(vthread_t thr, qvx_code_s* cp) {
  // A zero bit_idx[0] selects position 0 instead of reading word 0.
  int32_t i = cp->bit_idx[0] ? int32_t(thr->words[cp->bit_idx[0]].w_int) : 0;
  qvx_vector4_t v = thr->pop_vec4();
  QVX_REQUIRE(v.size() == 8, "a character is 8 bits wide");
  // The vector is already popped, so every early return still leaves the stack balanced. A
  // negative index changes nothing.
  if (i < 0) return true;
  std::string s = string_fun(cp->net)->get_string();
  unsigned char b = byte_of(v, 0);
  // An index at or past the length, or a zero byte, leaves the variable unchanged. Otherwise the
  // whole modified string is sent back through port 0.
  if (size_t(i) >= s.size() || b == 0) return true;
  s[size_t(i)] = char(b);
  qvx_send_string(qvx_net_ptr_t(cp->net, 0), s, thr->wt_context);
  return true;
}

bool of_CAST_VEC4_STR(vthread_t thr, qvx_code_s* cp) {
  unsigned wid = cp->number;
  std::string s = thr->pop_str();
  qvx_vector4_t v(wid, BIT4_0);
  // The width must be exactly eight bits per character, and the 64-bit product keeps a long string
  // from wrapping. On a mismatch a zero vector is still pushed so the stack holds a result, the
  // run is stopped and false is returned.
  if (uint64_t(wid) != 8 * uint64_t(s.size())) {
    std::cerr << thr->get_fileline() << "QVX error: size mismatch when casting string to vector." << std::endl;
    thr->push_vec4(std::move(v));
    schedule_stop(0);
    return false;
  }
  for (size_t k = 0; k < s.size(); k++) {
    // The first character fills the highest byte. "AB" cast to 16 bits puts 'A' in bits 8–15 and
    // 'B' in bits 0–7.
    unsigned base = wid - 8 * unsigned(k + 1);
    unsigned char b = (unsigned char)s[k];
    for (unsigned j = 0; j < 8; j++)
      if ((b >> j) & 1) v.set_bit(base + j, BIT4_1);
  }
  thr->push_vec4(std::move(v));
  return true;
}
