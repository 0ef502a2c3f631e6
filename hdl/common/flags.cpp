/*
 * Defines the start-up values of the front-end settings and restores them in Reset, which repeats
 * every initializer by hand. A setting added or changed here must therefore be changed in Reset as
 * well. Flag_String is derived from Vhdl_Std, Flag_Integer_64 and Flag_Time_64 by
 * Create_Flag_String, and must be rebuilt after any of them changes.
 */
#include "common/flags.h"

namespace Flags {

Vhdl_Std_Type Vhdl_Std = Vhdl_93;
bool Flag_Relaxed_Rules = true;
bool Flag_Relaxed_Files87 = true;
bool AMS_Vhdl = false;
bool Mb_Comment = false;
bool Flag_Explicit = false;
bool Flag_Synopsys = false;
bool Flag_Syn_Binding = false;
bool Flag_Vital_Checks = true;
bool Bootstrap = false;
bool Flag_Force_Analysis = false;
bool Flag_Integer_64 = false;
bool Flag_Time_64 = true;
Diagnostics_Colors_State Flag_Color_Diagnostics = Auto;
bool Flag_Diagnostics_Show_Option = true;
bool Flag_Caret_Diagnostics = true;
bool Verbose = false;
bool Dump_Parse = false;
bool Dump_Sem = false;
bool Dump_Canon = false;
bool Dump_Annotate = false;
bool Dump_All = false;
bool Dump_Stats = false;
bool Dump_Origin_Flag = true;
bool List_Sem = false;
bool List_Canon = false;
bool List_Annotate = false;
bool List_Verbose = false;
bool List_All = false;
bool Flag_Gather_Comments = false;
bool Flag_Xref = false;
bool Flag_Elocations = false;
bool Flag_Only_Elab_Warnings = false;
bool Flag_Elaborate = false;
bool Flag_Elaborate_With_Outdated = false;
std::int32_t Check_Ast_Level = 0;
bool Flag_Psl_Comment = false;
bool Flag_Comment_Keyword = false;
bool Flag_Pragma_Comment = false;
// Equals what Create_Flag_String gives for the defaults: "93" for Vhdl_93, 'i' because
// Flag_Integer_64 is false, and 'T' because Flag_Time_64 is true.
std::string Flag_String = "93iT-";
// These are references, not copies: writing Flag_Ams writes AMS_Vhdl.
bool& Flag_Ams = AMS_Vhdl;
bool& Flag_Bootstrap = Bootstrap;
bool& Flag_Elab_Warnings_Only = Flag_Only_Elab_Warnings;
bool Flag_Signal_Types_On_Demand = false;
bool Flag_Comment = false;
bool Flag_Newline = false;
bool Tolerate_Outdated_Units = false;

void Reset() {
  Vhdl_Std = Vhdl_93;
  Flag_Relaxed_Rules = true;
  Flag_Relaxed_Files87 = true;
  AMS_Vhdl = false;
  Mb_Comment = false;
  Flag_Explicit = false;
  Flag_Synopsys = false;
  Flag_Syn_Binding = false;
  Flag_Vital_Checks = true;
  Bootstrap = false;
  Flag_Force_Analysis = false;
  Flag_Integer_64 = false;
  Flag_Time_64 = true;
  Flag_Color_Diagnostics = Auto;
  Flag_Diagnostics_Show_Option = true;
  Flag_Caret_Diagnostics = true;
  Verbose = false;
  Dump_Parse = Dump_Sem = Dump_Canon = Dump_Annotate = Dump_All = Dump_Stats = false;
  Dump_Origin_Flag = true;
  List_Sem = List_Canon = List_Annotate = List_Verbose = List_All = false;
  Flag_Gather_Comments = Flag_Xref = Flag_Elocations = false;
  Flag_Only_Elab_Warnings = Flag_Elaborate = Flag_Elaborate_With_Outdated = false;
  Check_Ast_Level = 0;
  Flag_Psl_Comment = Flag_Comment_Keyword = Flag_Pragma_Comment = false;
  // Reset does not call Create_Flag_String; it stores the text that matches the restored defaults.
  Flag_String = "93iT-";
  Flag_Signal_Types_On_Demand = Flag_Comment = Flag_Newline = Tolerate_Outdated_Units = false;
}

void Create_Flag_String() {
  std::string s;
  // Vhdl_93, Vhdl_00 and Vhdl_02 all give "93". For example, Vhdl_08 with --finteger64 and
  // --ftime32 gives "08It-".
  switch (Vhdl_Std) {
    case Vhdl_87: s = "87"; break;
    case Vhdl_93:
    case Vhdl_00:
    case Vhdl_02: s = "93"; break;
    case Vhdl_08: s = "08"; break;
    case Vhdl_19: s = "19"; break;
  }
  s += Flag_Integer_64 ? 'I' : 'i';
  s += Flag_Time_64 ? 'T' : 't';
  s += '-';
  Flag_String = s;
}

}  // namespace Flags
