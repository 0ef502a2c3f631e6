#pragma once
// Vhdl.Tokens: the token kinds of the VHDL scanner (0 .. 228) and their images. A reserved
// word's token is its Name_Id minus 192.

#include <cstdint>
#include <string>

namespace Vhdl::Tokens {

enum Token_Type : std::uint8_t {
#define TOKEN(N, Name, Image) Name = N,
#include "vhdl/tokens.def"
#undef TOKEN
};
constexpr int Token_Type_Last = 228;

// The text of a token kind in messages and listings.
std::string Image(Token_Type tok);

}  // namespace Vhdl::Tokens
