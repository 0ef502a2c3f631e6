#pragma once
// Vhdl.Sem_Scopes: which declarations each identifier denotes at the current point of
// analysis. One stack of interpretation cells; each identifier's name-table slot holds its
// newest cell, and closing a region unwinds the cells added in it.

#include <cstdint>

#include "common/types.h"
#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Sem_Scopes {

using Nodes::Iir;
using Types::Name_Id;

using Name_Interpretation_Type = std::int32_t;
constexpr Name_Interpretation_Type No_Name_Interpretation = 0;

// Queries.
bool Valid_Interpretation(Name_Interpretation_Type inter);
bool Is_Conflict_Declaration(Name_Interpretation_Type inter);
Name_Interpretation_Type Get_Interpretation_Raw(Name_Id id);
void Set_Interpretation(Name_Id id, Name_Interpretation_Type inter);
Name_Interpretation_Type Get_Interpretation_From_Raw(Name_Interpretation_Type inter);
Name_Interpretation_Type Get_Interpretation(Name_Id id);
Name_Interpretation_Type Get_Next_Interpretation(Name_Interpretation_Type inter);
Iir Get_Declaration(Name_Interpretation_Type inter);
Iir Get_Non_Alias_Declaration(Name_Interpretation_Type inter);
Name_Interpretation_Type Get_Under_Interpretation(Name_Id id);
bool Is_Potentially_Visible(Name_Interpretation_Type inter);
bool Is_In_Current_Declarative_Region(Name_Interpretation_Type inter);
bool Is_Overloadable(Iir decl);

// Regions and nested analyses.
void Open_Declarative_Region();
void Close_Declarative_Region();
inline void Open_Scope_Extension() { Open_Declarative_Region(); }
inline void Close_Scope_Extension() { Close_Declarative_Region(); }
void Push_Interpretations();
void Pop_Interpretations();

// Adding declarations.
void Add_Name(Iir decl, Name_Id ident, bool potentially);
inline void Add_Name(Iir decl);
void Add_Potential_Name(Iir decl);
void Replace_Name(Name_Id id, Iir old_decl, Iir new_decl);
void Add_Provisional_Name(Iir decl);
void Replace_Provisional_Name(Iir new_decl, Iir decl);
void Name_Visible(Iir decl);

// Debugging aid: every identifier's slot points into the table.
void Check_Interpretations();
// Empties the tables (program start, and tests).
void Initialize();

inline void Add_Name(Iir decl) { Add_Name(decl, Nodes::Get_Identifier(decl), false); }

}  // namespace Vhdl::Sem_Scopes

// Which declarations a construct brings into view (declarative parts, interfaces, labels,
// context items, use clauses); POTENTIALLY as for declarations made visible by a use clause.
namespace Vhdl::Sem_Scopes {

void Iterator_Decl(Iir decl, bool potentially);
void Add_Declaration(Iir decl, bool potentially);
void Add_Declarations(Iir chain, bool potentially);
void Add_Declarations_From_Interface_Chain(Iir chain, bool potentially);
void Add_Declarations_Of_Concurrent_Statement(Iir parent);
void Add_Component_Declarations(Iir component);
void Add_Entity_Declarations(Iir entity);
void Add_Package_Declarations(Iir pkg, bool potentially = false);
void Add_Package_Instantiation_Declarations(Iir pkg, bool potentially);
void Add_Protected_Type_Declarations(Iir decl);
void Add_Context_Clauses(Iir design_unit);
void Add_Context_Reference(Iir ref);
void Add_Context_References(Iir ref);
void Add_Use_Clause(Iir clause);
void Use_All_Names(Iir ent);
void Extend_Scope_Of_Block_Declarations(Iir block);
void Add_Inherit_Spec(Iir spec);

}  // namespace Vhdl::Sem_Scopes
