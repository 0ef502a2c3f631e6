/*
 * Maps each token kind to its printed text using a table built from the same token list as the
 * enum, so an enum value indexes its text directly.
 */
#include "vhdl/vhdl_tokens.h"

#include "common/types.h"

namespace Vhdl::Tokens {
namespace {
constexpr const char* Images[] = {
#define TOKEN(N, Name, Image) Image,
#include "vhdl/tokens.def"
#undef TOKEN
};
static_assert(sizeof(Images) / sizeof(Images[0]) == Token_Type_Last + 1);
}  // namespace

std::string Image(Token_Type tok) {
  HDL_CHECK(static_cast<int>(tok) <= Token_Type_Last);
  return Images[tok];
}

}  // namespace Vhdl::Tokens
