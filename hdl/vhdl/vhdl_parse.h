#pragma once
// Vhdl.Parse: the recursive-descent parser of VHDL design files. It pulls tokens from the
// scanner, builds the syntax tree directly, reports every syntax error and goes on after a
// local recovery.

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Parse {

using Nodes::Iir;

// Parenthesised expressions stay in the tree as parenthesis nodes (for the printers).
extern bool Keep_Parentheses;

// Bounds on what the input may nest: parentheses inside one expression, and constructs
// (statements, blocks, generates, declarative parts, sub-expressions) inside each other.
constexpr int Max_Parenthesis_Depth = 1000;
constexpr int Max_Nesting_Depth = 2000;

// The scanner has a file and no current token: parses every unit up to the end of file.
Iir Parse_Design_File();
// The current token starts a unit: parses its context clause and library unit.
Iir Parse_Design_Unit();

// Back to the start-up state.
void Reset();

}  // namespace Vhdl::Parse
