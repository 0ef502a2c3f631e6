/*
 * Implements the string units declared in zrt_strings.h and the C-callable stream glue. A Vstring
 * appends into its inline array until that overflows, then moves to the heap. An Rstring keeps its
 * text right-aligned in a heap block, so prepending only lowers First. Strings offers byte-level
 * scans and a digit parser, and Astdio formats integers by hand. The extern "C" block wraps stdio
 * and the platform's dynamic loader as plain functions.
 */
#include "common/zrt_strings.h"

#include <cstring>
#include <limits>

#include "common/types.h"

namespace Zrt::Vstrings {
namespace Detail {
// Extends LEN by N and returns the buffer; the caller then fills the N new characters at the end.
// MAX is 0 only before the first growth. After that, MAX equal to SIZE means STR is the inline BUF
// and MAX above SIZE means heap memory, which decides between malloc plus copy and realloc. For
// SIZE 16, LEN 10 and N 20: 30 exceeds 16, the capacity doubles from 16 to 32, and the 10
// characters are copied out of BUF into a new 32-byte block.
char* Grow(char*& str, std::int32_t& max, std::int32_t& len, char* buf, std::int32_t size, std::int32_t n) {
  std::int64_t l = static_cast<std::int64_t>(len) + n;
  HDL_CHECK(l <= std::numeric_limits<std::int32_t>::max());
  if (l <= max) {
    len = static_cast<std::int32_t>(l);
    return str;
  }
  std::int64_t cap;
  if (max == 0) {
    HDL_ASSERT(str == nullptr);
    max = size;
    if (size >= l) {
      str = buf;
      len = static_cast<std::int32_t>(l);
      return str;
    }
    // With no inline buffer, the first heap block is 32 bytes.
    cap = size == 0 ? 32 : size;
  } else {
    cap = max;
  }
  while (cap < l) {
    cap *= 2;
    HDL_CHECK(cap <= std::numeric_limits<std::int32_t>::max());
  }
  char* p;
  if (max > size) {
    p = static_cast<char*>(std::realloc(str, static_cast<std::size_t>(cap)));
  } else {
    p = static_cast<char*>(std::malloc(static_cast<std::size_t>(cap)));
    if (p != nullptr && len > 0) std::memcpy(p, str, static_cast<std::size_t>(len));
  }
  if (p == nullptr) throw Types::Storage_Error("vstring: out of memory", __FILE__, __LINE__);
  str = p;
  max = static_cast<std::int32_t>(cap);
  len = static_cast<std::int32_t>(l);
  return str;
}
}  // namespace Detail

// A string may only be cut to a length from 0 up to its current length.
void Check_Truncate(std::int32_t len, std::int32_t l) { HDL_CHECK(l >= 0 && l <= len); }
}  // namespace Zrt::Vstrings

namespace Zrt::Rstrings {
namespace {
// The text occupies the last Length characters of Str, and First is the 1-based position of its
// first character, so an empty string has First equal to Max + 1. Growing starts from 32 or the
// old size and doubles until the text fits, copies the text to the end of the new block and frees
// the old one. For Max 32 holding 30 characters, adding 5 gives a 64-byte block with First 35.
void Grow(Rstring& r, std::int32_t n) {
  std::int32_t len = Length(r);
  std::int64_t l = static_cast<std::int64_t>(len) + n;
  if (l <= r.Max) return;
  std::int64_t cap = r.Max == 0 ? 32 : r.Max;
  while (cap < l) cap *= 2;
  HDL_CHECK(cap <= std::numeric_limits<std::int32_t>::max());
  char* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(cap)));
  if (p == nullptr) throw Types::Storage_Error("rstring: out of memory", __FILE__, __LINE__);
  if (len > 0) std::memcpy(p + cap - len, r.Str + r.First - 1, static_cast<std::size_t>(len));
  std::free(r.Str);
  r.Str = p;
  r.Max = static_cast<std::int32_t>(cap);
  r.First = r.Max - len + 1;
}
}  // namespace

std::int32_t Length(const Rstring& r) { return r.Max - r.First + 1; }

// First is lowered after growing, so the new character lands just before the old text.
void Prepend(Rstring& r, char ch) {
  Grow(r, 1);
  r.First--;
  r.Str[r.First - 1] = ch;
}

void Prepend(Rstring& r, std::string_view s) {
  Grow(r, static_cast<std::int32_t>(s.size()));
  r.First -= static_cast<std::int32_t>(s.size());
  if (!s.empty()) std::memcpy(r.Str + r.First - 1, s.data(), s.size());
}

const char* Get_Address(const Rstring& r) {
  HDL_ASSERT(r.Str != nullptr);
  return r.Str + r.First - 1;
}

// Copies as much as fits but returns the full length, so a result above TARGET_LEN shows the copy
// was cut.
std::int32_t Copy(const Rstring& r, char* target, std::int32_t target_len) {
  std::int32_t len = Length(r);
  std::int32_t n = len < target_len ? len : target_len;
  if (n > 0) std::memcpy(target, r.Str + r.First - 1, static_cast<std::size_t>(n));
  return len;
}

// Returns the record to its default empty state, so it can be prepended to again.
void Free(Rstring& r) {
  std::free(r.Str);
  r.Str = nullptr;
  r.Max = 0;
  r.First = 1;
}
}  // namespace Zrt::Rstrings

namespace Zrt::Strings {
// The top bit is masked off, so byte 0xA0 counts as a space as well as 0x20.
bool Is_Whitespace(char ch) { return (static_cast<unsigned char>(ch) & 0x7f) == ' '; }

int First_Non_Whitespace_Pos(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); i++)
    if (!Is_Whitespace(s[i])) return static_cast<int>(i);
  return -1;
}

int Last_Non_Whitespace_Pos(std::string_view s) {
  for (std::size_t i = s.size(); i > 0; i--)
    if (!Is_Whitespace(s[i - 1])) return static_cast<int>(i - 1);
  return -1;
}

// A negative START passes the check only for an empty string, where the loop does not run.
int Find(std::string_view s, char ch, int start) {
  HDL_CHECK(start >= 0 || s.empty());
  for (std::size_t i = static_cast<std::size_t>(start < 0 ? 0 : start); i < s.size(); i++)
    if (s[i] == ch) return static_cast<int>(i);
  return -1;
}

// Only ASCII capitals change; every other byte passes through.
char To_Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; }

int Value(char ch) { return ch >= '0' && ch <= '9' ? ch - '0' : -1; }

// Scans from the last character and adds each digit times its power of ten. Any non-digit gives
// -1. More than nine characters throw, even when they are leading zeros, which keeps the value
// within int. "042" gives 2 + 40 + 0 = 42, and an empty string gives 0.
int To_Natural(std::string_view s) {
  std::int64_t v = 0, mul = 1;
  int digits = 0;
  for (std::size_t i = s.size(); i > 0; i--) {
    int d = Value(s[i - 1]);
    if (d < 0) return -1;
    if (++digits > 9) throw Types::Constraint_Error("to_natural: overflow", __FILE__, __LINE__);
    v += d * mul;
    mul *= 10;
  }
  return static_cast<int>(v);
}
}  // namespace Zrt::Strings

namespace Zrt::Astdio {
void Put(std::FILE* stream, std::string_view s) { std::fwrite(s.data(), 1, s.size(), stream); }
void Put(std::FILE* stream, char ch) { std::fputc(ch, stream); }
void New_Line(std::FILE* stream) { std::fputc('\n', stream); }
void Put_Line(std::FILE* stream, std::string_view s) {
  Put(stream, s);
  New_Line(stream);
}

namespace {
// Digits formed right to left with the magnitude kept negative, so the most negative value
// needs no special case.
void Put_Signed(std::FILE* stream, std::int64_t v) {
  // Twenty-one bytes hold the 19 digits of the widest value plus a sign. N is never positive, so N
  // % 10 lies in -9..0 and '0' - N % 10 is the digit: -7 yields '7'.
  char buf[21];
  int p = 21;
  std::int64_t n = v < 0 ? v : -v;
  do {
    buf[--p] = static_cast<char>('0' - n % 10);
    n /= 10;
  } while (n != 0);
  if (v < 0) buf[--p] = '-';
  Put(stream, std::string_view(buf + p, static_cast<std::size_t>(21 - p)));
}
void Put_Unsigned(std::FILE* stream, std::uint64_t v) {
  // Twenty bytes hold the 20 digits of the largest 64-bit value.
  char buf[20];
  int p = 20;
  do {
    buf[--p] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  Put(stream, std::string_view(buf + p, static_cast<std::size_t>(20 - p)));
}
}  // namespace

void Put_I32(std::FILE* stream, std::int32_t v) { Put_Signed(stream, v); }
void Put_U32(std::FILE* stream, std::uint32_t v) { Put_Unsigned(stream, v); }
void Put_I64(std::FILE* stream, std::int64_t v) { Put_Signed(stream, v); }
void Put_U64(std::FILE* stream, std::uint64_t v) { Put_Unsigned(stream, v); }
void Put_F64(std::FILE* stream, double v) { std::fprintf(stream, "%g", v); }
// Always writes 16 hexadecimal digits in capitals, zero padded, filling the buffer from the least
// significant nibble at the right end.
void Put_Hex64(std::FILE* stream, std::uint64_t v) {
  static const char digits[] = "0123456789ABCDEF";
  char buf[16];
  for (int i = 15; i >= 0; i--) {
    buf[i] = digits[v & 15];
    v >>= 4;
  }
  Put(stream, std::string_view(buf, 16));
}
}  // namespace Zrt::Astdio

#include <cstring>

#include "platform.h"

extern "C" {
std::FILE* zrt_get_stdout() { return stdout; }
std::FILE* zrt_get_stdin() { return stdin; }
std::FILE* zrt_get_stderr() { return stderr; }

int zrt_snprintf_g(char* buf, std::size_t len, double v) {
  int n = std::snprintf(buf, len, "%g", v);
  // An encoding error yields an empty result.
  if (n < 0) return 0;
  // The length of what the buffer holds, not of what would have been written.
  return len == 0 ? 0 : static_cast<int>(std::strlen(buf));
}

int zrt_snprintf_fmt(char* buf, std::size_t len, const char* format, double v) {
  return std::snprintf(buf, len, format, v);
}

void zrt_fprintf_g(std::FILE* stream, double v) { std::fprintf(stream, "%g", v); }
void zrt_fprintf_ms(std::FILE* stream, int a, int b) { std::fprintf(stream, "%3d.%03d", a, b); }
int zrt_getc(std::FILE* stream) { return std::fgetc(stream); }
int zrt_putc(int c, std::FILE* stream) { return std::fputc(c, stream); }
int zrt_feof(std::FILE* stream) { return std::feof(stream); }

void* zrt_dynload_open(const char* name) { return plat_dl_open(name); }
void* zrt_dynload_symbol(void* handle, const char* name) { return plat_dl_sym(handle, name); }

// Copies the message into a static buffer, cut to 255 characters and terminated. The returned
// pointer stays valid after the temporary string is gone, but the next call overwrites it.
const char* zrt_dynload_error() {
  static char buf[256];
  std::string e = plat_dl_error();
  std::size_t n = e.size() < 255 ? e.size() : 255;
  std::memcpy(buf, e.data(), n);
  buf[n] = '\0';
  return buf;
}
}
