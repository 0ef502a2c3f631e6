/*
 * Keeps one current output stream for the Wr routines, which all write to it and assert that it is
 * set. Open_File makes standard output or a newly opened file current, and Close_File closes it
 * only when it is a file. Utils_IO writes the same kinds of text through Console_IO instead.
 * Types_Utils sign-extends the low W bits of a value.
 */
#include "common/outputs.h"

#include <cstdio>

#include "common/console_io.h"
#include "common/types.h"

namespace Outputs {
namespace {
std::FILE* current = nullptr;
}

bool Open_File(const std::optional<std::string>& name) {
  if (!name) {
    current = stdout;
    return true;
  }
  std::FILE* f = std::fopen(name->c_str(), "w");
  if (f == nullptr) return false;
  current = f;
  return true;
}

void Close_File() {
  if (current != nullptr && current != stdout) std::fclose(current);
  // Standard output stays current after Close_File, so later Wr calls still work; a closed file is
  // forgotten so Wr asserts.
  if (current != stdout) current = nullptr;
}

void Wr(std::string_view s) {
  HDL_ASSERT_MSG(current != nullptr, "no current output");
  std::fwrite(s.data(), 1, s.size(), current);
}
void Wr_Char(char c) {
  HDL_ASSERT_MSG(current != nullptr, "no current output");
  std::fputc(c, current);
}
void Wr_Line(std::string_view s) {
  Wr(s);
  Wr_Char('\n');
}
void Wr_Trim(std::string_view s) {
  // At most one leading space is dropped: "  x" is written as " x".
  if (!s.empty() && s[0] == ' ') s.remove_prefix(1);
  Wr(s);
}
void Wr_Uns32(std::uint32_t v) { Wr(std::to_string(v)); }
void Wr_Int32(std::int32_t v) { Wr(std::to_string(v)); }
void Wr_Indent(int n) {
  // Two spaces per level; zero or a negative N writes nothing.
  for (int i = 0; i < n; i++) Wr("  ");
}
}  // namespace Outputs

namespace Utils_IO {
void Put_Indent(int indent) {
  if (indent > 0) Console_IO::Put(std::string(2 * static_cast<std::size_t>(indent), ' '));
}
void Put_Trim(std::string_view s) {
  if (!s.empty() && s[0] == ' ') s.remove_prefix(1);
  Console_IO::Put(s);
}
void Put_Uns32(std::uint32_t v) { Console_IO::Put(std::to_string(v)); }
void Put_Int32(std::int32_t v) { Console_IO::Put(std::to_string(v)); }
void Put_Int64(std::int64_t v) { Console_IO::Put(std::to_string(v)); }

std::string Fp64_Image(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", v);
  return buf;
}
void Put_Fp64(double v) { Console_IO::Put(Fp64_Image(v)); }
}  // namespace Utils_IO

namespace Types_Utils {
std::int64_t Sext(std::uint64_t v, int w) {
  HDL_CHECK(w >= 0 && w <= 64);
  if (w == 0) return 0;
  if (w == 64) return static_cast<std::int64_t>(v);
  std::uint64_t m = std::uint64_t{1} << (w - 1);
  // Bits above W are cleared so they cannot change the result. For W = 4 and V = 0xE: M = 8, V
  // stays 14, and (14 ^ 8) - 8 = 6 - 8 = -2.
  v &= (m << 1) - 1;
  return static_cast<std::int64_t>((v ^ m) - m);
}
std::int32_t Sext(std::uint32_t v, int w) {
  HDL_CHECK(w >= 0 && w <= 32);
  // The 64-bit result fits in 32 bits because W is at most 32.
  return static_cast<std::int32_t>(Sext(static_cast<std::uint64_t>(v), w));
}
}  // namespace Types_Utils
