// Vhdl.Parse: configuration specifications, binding indications, block and component
// configurations.

#include <vector>

#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_parse_internal.h"

namespace Vhdl::Parse::Detail {

namespace {

// "label {, label} | others | all" then ":" and the component name.
void Parse_Component_Specification(Iir res, Iir first) {
  // first is a label already read by the caller, or null. "others" and "all" are recognised only
  // when first is null. Labels are collected in a vector and copied into a fixed-size list sized
  // by their count, so "for u1, u2 : comp" gives a list of 2.
  std::vector<Iir> v;
  Iir_Flist list;
  if (first == Null_Iir && Tok() == Tok_Others) {
    list = Iir_Flist_Others;
    Scan();
  } else if (first == Null_Iir && Tok() == Tok_All) {
    list = Iir_Flist_All;
    Scan();
  } else {
    if (first == Null_Iir) first = Parse_Simple_Name();
    v.push_back(first);
    while (Tok() == Tok_Comma) {
      Scan();
      v.push_back(Parse_Simple_Name());
    }
    list = Flists::Create_Flist(static_cast<std::int32_t>(v.size()));
    for (std::size_t i = 0; i < v.size(); i++) Flists::Set_Nth_Element(list, static_cast<std::int32_t>(i), v[i]);
  }
  Set_Instantiation_List(res, list);
  Expect_And_Skip(Tok_Colon);
  Set_Component_Name(res, Parse_Name(false));
}

}  // namespace

// Accepts "entity name [(arch)]", "configuration name" or "open". Any other token is reported and
// Null_Iir is returned with the token left unconsumed.
Iir Parse_Entity_Aspect() {
  Iir res;
  switch (Tok()) {
    case Tok_Entity:
      res = Create_Iir(Iir_Kind_Entity_Aspect_Entity);
      Set_Token_Location(res);
      Scan();
      Set_Entity_Name(res, Parse_Name(false));
      if (Tok() == Tok_Left_Paren) {
        Scan();
        Set_Architecture(res, Parse_Simple_Name());
        Expect_And_Skip(Tok_Right_Paren);
      }
      return res;
    case Tok_Configuration:
      res = Create_Iir(Iir_Kind_Entity_Aspect_Configuration);
      Set_Token_Location(res);
      Scan();
      Set_Configuration_Name(res, Parse_Name(false));
      return res;
    case Tok_Open:
      res = Create_Iir(Iir_Kind_Entity_Aspect_Open);
      Set_Token_Location(res);
      Scan();
      return res;
    default:
      Error_Msg_Parse("'entity', 'configuration' or 'open' keyword expected");
      return Null_Iir;
  }
}

namespace {

// Parses the specification, then an optional binding indication (when "use", "generic" or "port"
// follows), then an optional nested block configuration, and finally "end for;".
Iir Parse_Component_Configuration(Iir first, Location_Type loc) {
  Iir res = Create_Iir(Iir_Kind_Component_Configuration);
  Set_Location(res, loc);
  Parse_Component_Specification(res, first);
  if (Tok() == Tok_Use || Tok() == Tok_Generic || Tok() == Tok_Port) {
    Set_Binding_Indication(res, Parse_Binding_Indication());
    Skip_Semicolon("binding indication");
  }
  if (Tok() == Tok_For) {
    Iir bc = Parse_Block_Configuration();
    if (bc != Null_Iir) Set_Parent(bc, res);
    Set_Block_Configuration(res, bc);
  }
  Expect_And_Skip(Tok_End);
  Expect_And_Skip(Tok_For);
  Skip_Semicolon("component configuration");
  return res;
}

}  // namespace

// Each of the three parts is optional, so the node may be left with no fields set when none of the
// three tokens follows.
Iir Parse_Binding_Indication() {
  Iir res = Create_Iir(Iir_Kind_Binding_Indication);
  Set_Token_Location(res);
  if (Tok() == Tok_Use) {
    Scan();
    Set_Entity_Aspect(res, Parse_Entity_Aspect());
  }
  if (Tok() == Tok_Generic) Set_Generic_Map_Aspect_Chain(res, Parse_Generic_Map_Aspect());
  if (Tok() == Tok_Port) Set_Port_Map_Aspect_Chain(res, Parse_Port_Map_Aspect());
  return res;
}

// Handles "for spec binding;". An "end for;" that follows is the VHDL-2008 form and is recorded
// with Has_End.
Iir Parse_Configuration_Specification() {
  Iir res = Create_Iir(Iir_Kind_Configuration_Specification);
  Set_Token_Location(res);
  Scan();  // for
  Parse_Component_Specification(res, Null_Iir);
  Set_Binding_Indication(res, Parse_Binding_Indication());
  Skip_Semicolon_Declaration("configuration specification");
  if (Tok() == Tok_End) {
    // VHDL-2008 "end for;" after a configuration specification.
    Check_Vhdl_08("'end for'");
    Set_Has_End(res, true);
    Scan();
    Expect_And_Skip(Tok_For);
    Skip_Semicolon_Declaration("configuration specification");
  }
  return res;
}

namespace {

// A block configuration whose "for" and block specification were read.
Iir Parse_Block_Configuration_Rest(Location_Type loc, Iir spec) {
  // Nesting depth is limited as for statements. When the limit is exceeded, all remaining tokens
  // up to end of file are skipped and Null_Iir is returned, which also ends the parent's item
  // loop.
  Nest_Guard guard;
  if (!guard.Ok()) {
    while (Tok() != Tok_Eof) Scan();
    return Null_Iir;
  }
  Iir res = Create_Iir(Iir_Kind_Block_Configuration);
  Set_Location(res, loc);
  Set_Block_Specification(res, spec);
  // All use clauses must come before the first "for" item.
  Chain_Builder decls;
  while (Tok() == Tok_Use) decls.Append(Parse_Use_Clause());
  Set_Declaration_Chain(res, decls.First);
  Chain_Builder items;
  while (Tok() == Tok_For) {
    const Location_Type item_loc = Tok_Loc();
    Scan();
    Iir item;
    if (Tok() == Tok_Others || Tok() == Tok_All) {
      item = Parse_Component_Configuration(Null_Iir, item_loc);
    } else {
      // A name followed by ':' or ',' is the first instance label of a component configuration.
      // Any other name is a block specification, which opens a nested block configuration through
      // recursion.
      Iir name = Parse_Name(true);
      if (Tok() == Tok_Colon || Tok() == Tok_Comma)
        item = Parse_Component_Configuration(name, item_loc);
      else
        item = Parse_Block_Configuration_Rest(item_loc, name);
    }
    if (item == Null_Iir) break;
    Set_Parent(item, res);
    items.Append(item);
  }
  Set_Configuration_Item_Chain(res, items.First);
  Expect_And_Skip(Tok_End);
  Expect_And_Skip(Tok_For);
  Skip_Semicolon("block configuration");
  return res;
}

}  // namespace

Iir Parse_Block_Configuration() {
  // Expect reports a missing "for" without consuming the token, and then Null_Iir is returned.
  Expect(Tok_For);
  if (Tok() != Tok_For) return Null_Iir;
  const Location_Type loc = Tok_Loc();
  Scan();
  return Parse_Block_Configuration_Rest(loc, Parse_Name(true));
}

}  // namespace Vhdl::Parse::Detail
