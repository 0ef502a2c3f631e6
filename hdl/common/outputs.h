#pragma once
// Outputs: the current output of printers and netlist writers (standard output or a file
// chosen by the command). Utils_IO: numbers and indentation on standard output for dumps.
// Types_Utils: sign extension.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Outputs {
// Without a name: standard output (always succeeds). With a name: creates or truncates the
// file and makes it the current output; false when it cannot be opened.
bool Open_File(const std::optional<std::string>& name = std::nullopt);
void Close_File();
void Wr(std::string_view s);
void Wr_Char(char c);
void Wr_Line(std::string_view s);
void Wr_Trim(std::string_view s);
void Wr_Uns32(std::uint32_t v);
void Wr_Int32(std::int32_t v);
void Wr_Indent(int n);
}  // namespace Outputs

namespace Utils_IO {
void Put_Indent(int indent);
void Put_Trim(std::string_view s);
void Put_Uns32(std::uint32_t v);
void Put_Int32(std::int32_t v);
void Put_Int64(std::int64_t v);
void Put_Fp64(double v);
// Text of Put_Fp64: 15 significant digits in scientific notation ("1.00000000000000E+00").
std::string Fp64_Image(double v);
}  // namespace Utils_IO

namespace Types_Utils {
std::int64_t Sext(std::uint64_t v, int w);
std::int32_t Sext(std::uint32_t v, int w);
}  // namespace Types_Utils
