#pragma once
// Flags: process-wide front-end settings, set by Options.Parse_Option and by the driver's
// commands, read by every phase.

#include <cstdint>
#include <string>

namespace Flags {

enum Vhdl_Std_Type : std::uint8_t { Vhdl_87, Vhdl_93, Vhdl_00, Vhdl_02, Vhdl_08, Vhdl_19 };
enum Diagnostics_Colors_State : std::uint8_t { On, Off, Auto };

extern Vhdl_Std_Type Vhdl_Std;
extern bool Flag_Relaxed_Rules;
extern bool Flag_Relaxed_Files87;
extern bool AMS_Vhdl;
extern bool Mb_Comment;
extern bool Flag_Explicit;
extern bool Flag_Synopsys;
extern bool Flag_Syn_Binding;
extern bool Flag_Vital_Checks;
extern bool Bootstrap;
extern bool Flag_Force_Analysis;
extern bool Flag_Integer_64;
extern bool Flag_Time_64;
extern Diagnostics_Colors_State Flag_Color_Diagnostics;
extern bool Flag_Diagnostics_Show_Option;
extern bool Flag_Caret_Diagnostics;
extern bool Verbose;
extern bool Dump_Parse;
extern bool Dump_Sem;
extern bool Dump_Canon;
extern bool Dump_Annotate;
extern bool Dump_All;
extern bool Dump_Stats;
extern bool Dump_Origin_Flag;
extern bool List_Sem;
extern bool List_Canon;
extern bool List_Annotate;
extern bool List_Verbose;
extern bool List_All;
extern bool Flag_Gather_Comments;
extern bool Flag_Xref;
extern bool Flag_Elocations;
extern bool Flag_Only_Elab_Warnings;
extern bool Flag_Elaborate;
extern bool Flag_Elaborate_With_Outdated;
extern std::int32_t Check_Ast_Level;

// Scanner switches set by "-fpsl" and "-fpragma-translate".
extern bool Flag_Psl_Comment;
extern bool Flag_Comment_Keyword;
extern bool Flag_Pragma_Comment;

// Five characters: standard family, integer width, time width, "-".
extern std::string Flag_String;
void Create_Flag_String();

// Back to the start-up values.
void Reset();


// Other spellings of the same settings used by the front-end units.
extern bool& Flag_Ams;
extern bool& Flag_Bootstrap;
extern bool& Flag_Elab_Warnings_Only;
inline void Build_Flag_String() { Create_Flag_String(); }
// Settings of the driver's commands: signal types built on demand, comments and line ends
// returned as tokens, out-of-date units tolerated.
extern bool Flag_Signal_Types_On_Demand;
extern bool Flag_Comment;
extern bool Flag_Newline;
extern bool Tolerate_Outdated_Units;

}  // namespace Flags
