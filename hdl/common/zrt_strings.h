#pragma once
// Small run-time string units shared by the compiler programs: Zrt.Vstrings (growable
// strings with an inline buffer), Zrt.Rstrings (strings built by prepending), Zrt.Strings
// (character helpers) and Zrt.Astdio (unformatted output on standard streams).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Zrt::Vstrings {

// A growable string whose first SIZE characters live inside the record.
template <int Size>
struct Vstring {
  char* Str = nullptr;
  std::int32_t Max = 0;
  std::int32_t Len = 0;
  char Buf[Size > 0 ? Size : 1];
  Vstring() = default;
  Vstring(const Vstring&) = delete;
  Vstring& operator=(const Vstring&) = delete;
  ~Vstring() {
    if (Max > Size) std::free(Str);
  }
};

namespace Detail {
char* Grow(char*& str, std::int32_t& max, std::int32_t& len, char* buf, std::int32_t size, std::int32_t n);
}

template <int Size>
void Grow(Vstring<Size>& v, std::int32_t n) {
  Detail::Grow(v.Str, v.Max, v.Len, v.Buf, Size, n);
}
template <int Size>
void Append(Vstring<Size>& v, char ch) {
  Grow(v, 1);
  v.Str[v.Len - 1] = ch;
}
template <int Size>
void Append(Vstring<Size>& v, std::string_view s) {
  std::int32_t old = v.Len;
  Grow(v, static_cast<std::int32_t>(s.size()));
  for (std::size_t i = 0; i < s.size(); i++) v.Str[old + static_cast<std::int32_t>(i)] = s[i];
}
template <int Size>
std::int32_t Length(const Vstring<Size>& v) {
  return v.Len;
}
template <int Size>
void Reset(Vstring<Size>& v) {
  v.Len = 0;
}
void Check_Truncate(std::int32_t len, std::int32_t l);
template <int Size>
void Truncate(Vstring<Size>& v, std::int32_t l) {
  Check_Truncate(v.Len, l);
  v.Len = l;
}
template <int Size>
void Free(Vstring<Size>& v) {
  if (v.Max > Size) std::free(v.Str);
  v.Str = nullptr;
  v.Max = 0;
  v.Len = 0;
}
template <int Size>
const char* Get_Address(const Vstring<Size>& v) {
  return v.Str;
}
template <int Size>
std::string_view View(const Vstring<Size>& v) {
  return std::string_view(v.Str == nullptr ? "" : v.Str, static_cast<std::size_t>(v.Len));
}

}  // namespace Zrt::Vstrings

namespace Zrt::Rstrings {

struct Rstring {
  char* Str = nullptr;
  std::int32_t Max = 0;
  std::int32_t First = 1;
  Rstring() = default;
  Rstring(const Rstring&) = delete;
  Rstring& operator=(const Rstring&) = delete;
  ~Rstring() { std::free(Str); }
};

std::int32_t Length(const Rstring& r);
void Prepend(Rstring& r, char ch);
void Prepend(Rstring& r, std::string_view s);
const char* Get_Address(const Rstring& r);
std::int32_t Copy(const Rstring& r, char* target, std::int32_t target_len);
void Free(Rstring& r);

}  // namespace Zrt::Rstrings

namespace Zrt::Strings {

bool Is_Whitespace(char ch);
// Positions are indexes into S; -1 when not found.
int First_Non_Whitespace_Pos(std::string_view s);
int Last_Non_Whitespace_Pos(std::string_view s);
int Find(std::string_view s, char ch, int start = 0);
inline int Find_Nl(std::string_view s) { return Find(s, '\n'); }
char To_Lower(char ch);
int Value(char ch);
int To_Natural(std::string_view s);

}  // namespace Zrt::Strings

namespace Zrt::Astdio {

void Put(std::FILE* stream, std::string_view s);
void Put(std::FILE* stream, char ch);
void New_Line(std::FILE* stream);
void Put_Line(std::FILE* stream, std::string_view s);
void Put_I32(std::FILE* stream, std::int32_t v);
void Put_U32(std::FILE* stream, std::uint32_t v);
void Put_I64(std::FILE* stream, std::int64_t v);
void Put_U64(std::FILE* stream, std::uint64_t v);
void Put_F64(std::FILE* stream, double v);
void Put_Hex64(std::FILE* stream, std::uint64_t v);

}  // namespace Zrt::Astdio

// Stream glue of the run time: standard streams, two formatting helpers, character I/O and
// dynamic-library loading, as plain functions.
extern "C" {
std::FILE* zrt_get_stdout();
std::FILE* zrt_get_stdin();
std::FILE* zrt_get_stderr();
int zrt_snprintf_g(char* buf, std::size_t len, double v);
int zrt_snprintf_fmt(char* buf, std::size_t len, const char* format, double v);
void zrt_fprintf_g(std::FILE* stream, double v);
void zrt_fprintf_ms(std::FILE* stream, int a, int b);
int zrt_getc(std::FILE* stream);
int zrt_putc(int c, std::FILE* stream);
int zrt_feof(std::FILE* stream);
void* zrt_dynload_open(const char* name);
void* zrt_dynload_symbol(void* handle, const char* name);
const char* zrt_dynload_error();
}
