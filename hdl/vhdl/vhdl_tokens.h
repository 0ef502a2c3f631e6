#pragma once
// Tokens of the VHDL scanner. The token kinds are numbered 0 to 228; a reserved word's
// token is its Name_Id minus 192.

#include <cstdint>

namespace Vhdl::Tokens {

enum Token_Type : std::uint8_t {};
constexpr int Token_Type_Last = 228;

}  // namespace Vhdl::Tokens
