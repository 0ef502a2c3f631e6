#pragma once
// What the files of Vhdl.Parse share: token access, the expect/skip/resynchronise
// operations, the checks after "end", the nesting bound, and the entry points of each
// area (names and expressions, types, declarations, statements, configurations).

#include <string_view>
#include <vector>

#include "common/errorout.h"
#include "vhdl/vhdl_elocations.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_scanner.h"

namespace Vhdl::Parse::Detail {

using namespace Vhdl::Nodes;
using namespace Vhdl::Tokens;
using Types::Location_Type;
using Types::Name_Id;

inline Token_Type Tok() { return Scanner::Current_Token; }
inline void Scan() { Scanner::Scan(); }
inline Location_Type Tok_Loc() { return Scanner::Get_Token_Location(); }
inline Name_Id Cur_Id() { return Scanner::Current_Identifier(); }
bool V87();
bool V08();
void Set_Token_Location(Iir n);

// Messages.
void Error_Msg_Parse(std::string_view msg, const Errorout::Earg_Arr& args = Errorout::No_Eargs);
void Error_Msg_Parse_At(Location_Type loc, std::string_view msg,
                        const Errorout::Earg_Arr& args = Errorout::No_Eargs);
void Check_Vhdl_08(std::string_view construct);
// Extra source locations, recorded only when they are asked for: Eloc_Create gives N its
// record (once, when N is made), Eloc_Set fills one of its fields.
void Eloc_Create(Iir n);
void Eloc_Set(Iir n, Elocations_Meta::Elocations_Field f, Location_Type loc);
void Error_Unexpected_Token(std::string_view where);
void Error_Missing_Semicolon(std::string_view msg);

// Expecting tokens.
void Expect_Error(Token_Type tok, std::string_view msg = {});
void Expect(Token_Type tok, std::string_view msg = {});
void Expect_And_Skip(Token_Type tok, std::string_view msg = {});
bool Skip_Semicolon(std::string_view msg);
void Skip_Semicolon_Unit(std::string_view msg);
void Skip_Semicolon_Declaration(std::string_view msg);
void Scan_Identifier(Iir n);
Iir Parse_Simple_Name();

// Resynchronisation.
void Resync_To_End_Of_Statement();
void Resync_To_Next_Statement();
void Resync_To_End_Of_Declaration();
void Resync_To_Next_Unit();

// Checks after "end".
void Expect_End_Word(Token_Type tok, Iir n);
void Check_End_Label(Name_Id name, Iir n);
void Check_End_Name(Iir n);
void Parse_End_Of_Construct(Token_Type tok, Iir n);

// The nesting bound. Enter returns false (after one report) when the input nests deeper
// than Max_Nesting_Depth; the caller then skips the construct.
class Nest_Guard {
 public:
  Nest_Guard();
  ~Nest_Guard();
  Nest_Guard(const Nest_Guard&) = delete;
  Nest_Guard& operator=(const Nest_Guard&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_;
};

// A fixed-length list of the nodes of V.
Iir_Flist To_Flist(const std::vector<Iir>& v);
// "all", "others" or names separated by commas (with signatures when ALLOW_SIGNATURE).
Iir_Flist Parse_Instantiation_List(bool allow_signature = false);

// Chains built front to back.
struct Chain_Builder {
  Iir First = Null_Iir;
  Iir Last = Null_Iir;
  void Append(Iir n);
};

// Names and expressions.
enum Prio_Type { Prio_Expression, Prio_Logical, Prio_Relation, Prio_Shift, Prio_Simple, Prio_Term, Prio_Factor };
Iir Parse_Name(bool allow_indexes, bool allow_signature = false);
Iir Parse_Name_Suffix(Iir pfx, bool allow_indexes, bool allow_signature = false);
Iir Parse_Name_From_Identifier(Name_Id id, Location_Type loc);
// The operator a string designator names (current token: the string, consumed).
Name_Id Parse_Operator_Designator();
Iir Parse_Signature();
Iir Parse_Expression(Prio_Type prio = Prio_Expression);
// An expression whose first primary (a name) was already parsed.
Iir Parse_Expression_Continued(Iir left);
Iir Parse_Primary();
Iir Parse_Aggregate();
Iir Parse_Range_Expression(Iir left);
Iir Parse_Range();
Iir Parse_Discrete_Range();
Iir Parse_Choices(Iir expr, Location_Type loc);
Iir Parse_Association_List();
Iir Parse_Association_List_In_Parenthesis();
Iir_List Parse_Sensitivity_List();
Iir Parse_Expression_Rparen();
Iir Parse_Case_Expression();

// Types and subtypes.
Iir Parse_Subtype_Indication(Iir name = Null_Iir);
Iir Parse_Type_Mark(bool check_paren = false);
Iir Parse_Type_Declaration(Iir parent);
Iir Parse_Subtype_Declaration(Iir parent);
Iir Parse_Range_Constraint();
// "tolerance expr" (VHDL-AMS only), or null.
Iir Parse_Tolerance_Aspect();

// Declarations and interfaces.
enum Interface_Kind { Generic_Interface_List, Port_Interface_List, Parameter_Interface_List };
Iir Parse_Interface_List(Interface_Kind ctxt, Iir parent);
void Parse_Generic_Port_Clauses(Iir parent);
// "generic (list); [generic map (...);]" into the Generic_Chain and Generic_Map_Aspect_Chain
// of HOLDER (a block or package header); the interfaces belong to PARENT.
void Parse_Generic_Clause_And_Map(Iir holder, Iir parent);
// "id {, id}": one node of KIND per identifier, with PARENT, chained, Has_Identifier_List
// on all but the last.
std::vector<Iir> Parse_Identifier_List(Iir_Kind kind, Iir parent);
// The declarations of PARENT, allowed or refused by the rules of REGION.
void Parse_Declarative_Part(Iir parent, Iir region);
// The region whose rules apply to a package: a package nested in a process follows the
// rules of the process.
Iir Rules_Region_Of(Iir pkg);
// Whether TOK starts a declaration of a declarative part.
bool Is_Declaration_Start(Token_Type tok);
Iir Parse_Use_Clause();
Iir Parse_Generic_Map_Aspect();
Iir Parse_Port_Map_Aspect();
Iir Parse_Package(Iir parent);
Iir Parse_Subprogram_Declaration();
Iir Parse_Attribute(Iir parent);
Iir Parse_Group(Iir parent);
// Configuration specification after "for", and block configurations.
Iir Parse_Configuration_Specification();
Iir Parse_Block_Configuration();
Iir Parse_Binding_Indication();
// "entity name [(arch)]", "configuration name" or "open".
Iir Parse_Entity_Aspect();

// VHDL-AMS declarations, statements and break lists.
Iir Parse_Terminal_Declaration(Iir parent);
Iir Parse_Quantity_Declaration(Iir parent);
Iir Parse_Nature_Declaration(Iir parent);
Iir Parse_Step_Limit_Specification(Iir parent);
Iir Parse_Subnature_Indication();
Iir Parse_Break_List();
// A simple simultaneous statement whose left side starts with the name LEFT.
Iir Parse_Simple_Simultaneous_Statement(Iir left);
Iir Parse_Simultaneous_Statements(Iir parent);
Iir Parse_Simultaneous_If_Statement(Name_Id label, Location_Type loc, Iir cond);
Iir Parse_Simultaneous_Case_Statement(Name_Id label, Location_Type loc, Iir expr);
Iir Parse_Simultaneous_Procedural_Statement(Name_Id label, Location_Type loc);
// "break [list] [on sensitivity] [when condition]" after "break" (ON: concurrent form).
Iir Parse_Break_Statement(Iir_Kind kind, Location_Type loc, bool on);

// Statements.
Iir Parse_Sequential_Statements(Iir parent);
void Parse_Concurrent_Statements(Iir parent);
Iir Parse_Concurrent_Statement(Iir parent, Name_Id label, Location_Type label_loc);
Iir Parse_Waveform();
// "waveform [when cond {else waveform when cond} [else waveform]]": the waveform chain, or
// (CONDITIONAL set) a chain of conditional waveforms.
Iir Parse_Conditional_Waveforms(bool& conditional);
// "waveform when choices {, waveform when choices}": the choices, each alternative's first
// choice holding its waveform.
Iir Parse_Selected_Waveforms();
// The procedure call node of a call written as NAME (a parenthesis name gives the actuals).
Iir Make_Procedure_Call(Iir name);
Iir Parse_Delay_Mechanism(Iir assign);
Iir Parse_Instantiated_Unit();

}  // namespace Vhdl::Parse::Detail
