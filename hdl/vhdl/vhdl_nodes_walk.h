#pragma once
// Vhdl.Nodes_Walk: walks over chains, sequential and concurrent statements, assignment
// targets and library units. Each walk calls the callback on the nodes it visits, parents
// first, and stops as soon as a callback returns anything but Walk_Continue.

#include <cstdint>
#include <functional>

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Nodes_Walk {

using Nodes::Iir;

enum Walk_Status : std::uint8_t { Walk_Continue = 0, Walk_Up = 1, Walk_Abort = 2 };
using Walk_Cb = std::function<Walk_Status(Iir)>;

Walk_Status Walk_Chain(Iir chain, const Walk_Cb& cb);
Walk_Status Walk_Sequential_Statements(Iir chain, const Walk_Cb& cb);
Walk_Status Walk_Assignment_Target(Iir target, const Walk_Cb& cb);
Walk_Status Walk_Library_Units(Iir n, const Walk_Cb& cb);
Walk_Status Walk_Concurrent_Statements(Iir chain, const Walk_Cb& cb);
Walk_Status Walk_Concurrent_Statement(Iir stmt, const Walk_Cb& cb);

}  // namespace Vhdl::Nodes_Walk

// Vhdl.Nodes_Utils: building and measuring chains of nodes.
namespace Vhdl::Nodes_Utils {

using Nodes::Iir;

int Get_Chain_Length(Iir first);
// Appends CHAIN to the chain held in the Iir field FIELD (a field number) of N.
void Append_Chain(Iir n, int field, Iir chain);
void Init_Sub_Chain(Iir& first, Iir& last);
void Append_To_Sub_Chain(Iir& first, Iir& last, Iir el);
void Append_Sub_Chain(Iir& first, Iir& last, Iir sub_first, Iir sub_last);
void Append_Chain_To_Sub_Chain(Iir& first, Iir& last, Iir chain);

}  // namespace Vhdl::Nodes_Utils
