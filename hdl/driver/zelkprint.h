#pragma once
// Zelkprint: the commands that print VHDL sources back (lines, reprint, fmt) and compare
// their token streams (compare-tokens).

namespace Zelkprint {

void Register_Commands();

}  // namespace Zelkprint
