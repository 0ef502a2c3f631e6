#pragma once
// Vhdl.Errors: VHDL messages on top of Errorout. Nodes as message arguments ("%n" names a
// node in VHDL words, "%i" its identifier as written, "%l" its location), reports with a
// fixed origin, relaxed errors, internal-error reports, and the node images.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/errorout.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Errors {

using Errorout::Earg_Arr;
using Errorout::Earg_Type;
using Errorout::Msgid_Type;
using Errorout::Report_Origin;
using Nodes::Iir;
using Types::Location_Type;

void Initialize();

Earg_Type Make_Earg_Vhdl_Node(Iir n);
Earg_Type Make_Earg_Vhdl_Token(int tok);
Location_Type Get_Location_Safe(Iir n);
Errorout::Source_Coord_Type Make_Earg_Node_Coord(Iir n);

void Error_Msg_Sem(Location_Type loc, std::string_view msg, const Earg_Arr& args = Errorout::No_Eargs);
void Warning_Msg_Sem(Msgid_Type id, Location_Type loc, std::string_view msg, const Earg_Arr& args = Errorout::No_Eargs);
void Warning_Msg_Elab(Msgid_Type id, Iir n, std::string_view msg, const Earg_Arr& args = Errorout::No_Eargs);
void Error_Msg_Elab(std::string_view msg, const Earg_Arr& args = Errorout::No_Eargs);
void Error_Msg_Elab(Iir n, std::string_view msg, const Earg_Arr& args = Errorout::No_Eargs);
void Error_Msg_Relaxed(Report_Origin origin, Msgid_Type id, std::string_view msg, Iir n,
                       const Earg_Arr& args = Errorout::No_Eargs);
void Error_Msg_Sem_Relaxed(Iir n, Msgid_Type id, std::string_view msg, const Earg_Arr& args = Errorout::No_Eargs);
// The -frelaxed hint is given once per run; tests that check it start a new "run".
void Reset_Relaxed_Hint();
void Error_Msg_Elab_Relaxed(Iir n, Msgid_Type id, std::string_view msg, const Earg_Arr& args = Errorout::No_Eargs);
void Error_Not_Match(Iir expr, Iir a_type);
void Error_Pure(Report_Origin origin, Iir caller, Iir callee, Iir loc);

[[noreturn]] void Error_Kind(std::string_view msg, Iir n);
[[noreturn]] void Error_Kind(std::string_view msg, Nodes::Iir_Predefined_Functions def);
[[noreturn]] void Error_Internal(Iir n, std::string_view msg);

// Node images in VHDL words.
std::string Disp_Node(Iir n);
std::string Disp_Type_Of(Iir n);
std::string Disp_Subprg(Iir subprg);
std::string Disp_Discrete(Iir dtype, std::int64_t pos);
std::string Get_Mode_Name(Nodes::Iir_Mode mode);
std::string Disp_Location(Iir n);
std::string Disp_Kind_Name(Nodes::Iir_Kind kind);

}  // namespace Vhdl::Errors
