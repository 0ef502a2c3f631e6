#pragma once
// What the files of Vhdl.Prints share.

#include "vhdl/vhdl_prints.h"

namespace Vhdl::Prints::Detail {

using namespace Vhdl::Nodes;
using namespace Vhdl::Tokens;

struct Printer {
  Disp_Ctxt& C;

  void Tok(Token_Type t) { C.Put_Token(t); }
  void Ident(Types::Name_Id id);
  void Name_Or_Char(Types::Name_Id id);
  // A designator: an identifier, a character literal or an operator symbol.
  void Designator(Types::Name_Id id);
  void Source_Literal(Token_Type kind, Iir lit);
  void Line_Start() { C.Open_Line(); }
  void Line_End() { C.Close_Line(); }

  // Names and expressions.
  void Expr(Iir e);
  void Name(Iir n);
  void Assocs(Iir chain);
  void Assocs_In_Parens(Iir chain);
  void Choices(Iir first, bool aggregate);
  // Prints the choices of the alternative starting at HEAD; returns the next alternative.
  Iir Choice_Group(Iir head);
  void Discrete_Range(Iir r);
  void Subtype_Indication(Iir si);
  void Resolution_Indication(Iir res);
  void Constraint(Iir def);
  void Tolerance(Iir si);
  void Waveform(Iir wf);
  void Delay(Iir stmt);
  void Sensitivity(Iir_List l);

  // Declarations and units.
  void Design_Unit(Iir unit);
  void Context_Items(Iir chain);
  void Declarations(Iir chain);
  void Declaration(Iir d);
  void Interfaces(Iir chain);
  void Interface_Clause(Token_Type word, Iir chain);
  void Subprogram_Spec(Iir spec);
  void Type_Name(Iir atype);
  void Anonymous_Type(Iir d);
  void Units(Iir decl, Iir def);
  void Type_Definition(Iir decl, Iir def);
  // "record ... end record [name]" of a record type or nature DEF declared by DECL.
  void Record_Elements(Iir decl, Iir def);
  void Block_Configuration(Iir bc);
  void Binding(Iir bi);
  void Entity_Aspect(Iir ea);
  void Instantiation_List(Iir_Flist l);
  void Map_Aspects(Iir generics, Iir ports);

  // Statements.
  void Sequential_Statements(Iir chain);
  void Sequential_Statement(Iir s);
  void Concurrent_Statements(Iir chain);
  void Concurrent_Statement(Iir s);
  void Label(Iir s);
  void End_Label(Iir s);
  void Generate_Body(Iir bod);
};

}  // namespace Vhdl::Prints::Detail
