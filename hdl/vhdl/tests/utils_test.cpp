// Tree utilities: names and objects, associations, types and ranges, file signatures,
// design units, profiles and mode views.

#include <gtest/gtest.h>

#include "common/errorout.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_utils.h"

namespace {

using namespace Vhdl::Nodes;
using namespace Vhdl::Utils;

// Fixture whose helpers build small node trees by hand, so each test can call the utilities on
// exactly the shape it needs.
class UtilsTest : public ::testing::Test {
 protected:
  // Runs before every test: the error counters, flags and options are process-wide, so each test
  // starts from their reset values rather than from whatever the last test left.
  void SetUp() override {
    Errorout::Reset();
    Flags::Reset();
    Options::Initialize();
  }
  Types::Name_Id Id(const char* s) { return Name_Table::Get_Identifier(s); }
  // Builds a simple name that is already resolved to ENT, as both its named entity and its base
  // name, so the utilities can follow it to the declaration without running analysis.
  Iir Name_Of(Iir ent) {
    Iir n = Create_Iir(Iir_Kind_Simple_Name);
    Set_Identifier(n, Get_Identifier(ent));
    Set_Named_Entity(n, ent);
    Set_Base_Name(n, ent);
    return n;
  }
  // Creates a scalar type node of kind K with the given scalar size; the file signature code
  // depends on that size, as TypesAndFileSignatures shows.
  Iir Scalar(Iir_Kind k, Scalar_Size size) {
    Iir t = Create_Iir(k);
    Set_Scalar_Size(t, size);
    return t;
  }
};

TEST_F(UtilsTest, NamesToObjects) {
  Iir sig = Create_Iir(Iir_Kind_Signal_Declaration);
  Set_Identifier(sig, Id("s"));
  Iir alias = Create_Iir(Iir_Kind_Object_Alias_Declaration);
  Set_Name(alias, Name_Of(sig));
  Iir idx = Create_Iir(Iir_Kind_Indexed_Name);
  Set_Prefix(idx, Name_Of(alias));
  Set_Base_Name(idx, alias);
  // An indexed name denotes an object by itself, so Name_To_Object returns the name node
  // unchanged, while a simple name yields the declaration it resolves to.
  EXPECT_EQ(Name_To_Object(idx), idx);
  EXPECT_EQ(Name_To_Object(Name_Of(alias)), alias);
  // With the flag false the walk stops at the alias; with true it goes on through the alias name
  // to the aliased signal, which is also why Is_Signal_Name holds for an index into the alias.
  EXPECT_EQ(Get_Object_Prefix(idx, false), alias);
  EXPECT_EQ(Get_Object_Prefix(idx, true), sig);
  EXPECT_TRUE(Is_Signal_Name(idx));
  Iir call = Create_Iir(Iir_Kind_Function_Call);
  Iir idx2 = Create_Iir(Iir_Kind_Indexed_Name);
  Set_Prefix(idx2, call);
  // A prefix that is a function call gives a value, not an object, so no object is found and
  // Name_To_Value keeps the whole indexed name.
  EXPECT_EQ(Name_To_Object(idx2), Null_Iir);
  EXPECT_EQ(Name_To_Value(idx2), idx2);
  Iir view = Create_Iir(Iir_Kind_Interface_View_Declaration);
  // An interface view declaration counts as a signal object only when the second argument asks for
  // it.
  EXPECT_TRUE(Is_Signal_Object(view, true));
  EXPECT_FALSE(Is_Signal_Object(view, false));
  // Longest static prefix.
  Iir idx3 = Create_Iir(Iir_Kind_Indexed_Name);
  Set_Prefix(idx3, Name_Of(sig));
  // With no name staticness the index is not static, so the longest static prefix falls back to
  // the signal named by the prefix; a type conversion has no static prefix at all.
  Set_Name_Staticness(idx3, Iir_Staticness::None);
  EXPECT_EQ(Get_Longest_Static_Prefix(idx3), sig);
  EXPECT_EQ(Get_Longest_Static_Prefix(Create_Iir(Iir_Kind_Type_Conversion)), Null_Iir);
}

TEST_F(UtilsTest, AssociationsWalkInterfaces) {
  Iir a = Create_Iir(Iir_Kind_Interface_Constant_Declaration), b = Create_Iir(Iir_Kind_Interface_Constant_Declaration),
      c = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
  // Interfaces a, b, c; as1 has no formal, so it is positional and pairs with a, while as2 names c
  // by its formal.
  Set_Chain(a, b);
  Set_Chain(b, c);
  Iir as1 = Create_Iir(Iir_Kind_Association_Element_By_Expression);
  Iir as2 = Create_Iir(Iir_Kind_Association_Element_By_Expression);
  Iir formal = Create_Iir(Iir_Kind_Simple_Name);
  Set_Named_Entity(formal, c);
  Set_Formal(as2, formal);
  Set_Chain(as1, as2);
  Iir assoc = as1, inter = a;
  EXPECT_EQ(Get_Association_Interface(assoc, inter), a);
  // Stepping follows the formal of the next element when it has one, so the interface jumps from a
  // to c and skips b; past the last element both cursors become null.
  Next_Association_Interface(assoc, inter);
  EXPECT_EQ(assoc, as2);
  EXPECT_EQ(inter, c);
  Next_Association_Interface(assoc, inter);
  EXPECT_EQ(assoc, Null_Iir);
  EXPECT_EQ(inter, Null_Iir);
  // b has no association of its own, since as2 names c by formal, so the search for b returns
  // null.
  EXPECT_EQ(Find_First_Association_For_Interface(as1, a, c), as2);
  EXPECT_EQ(Find_First_Association_For_Interface(as1, a, b), Null_Iir);
}

TEST_F(UtilsTest, OperatorNamesAndFreeName) {
  // The identity operator and the addition operator yield one and the same name identifier.
  EXPECT_EQ(Get_Operator_Name(Create_Iir(Iir_Kind_Identity_Operator)), Get_Operator_Name(Create_Iir(Iir_Kind_Addition_Operator)));
  EXPECT_EQ(Name_Table::Image(Get_Operator_Name(Create_Iir(Iir_Kind_Implicit_Condition_Operator))), "??");
  // lib.pkg.obj: three name nodes freed, the declarations kept.
  Iir decl = Create_Iir(Iir_Kind_Signal_Declaration);
  Iir lib = Create_Iir(Iir_Kind_Simple_Name);
  Iir pkg = Create_Iir(Iir_Kind_Selected_Name);
  Set_Prefix(pkg, lib);
  Iir obj = Create_Iir(Iir_Kind_Selected_Name);
  Set_Prefix(obj, pkg);
  Set_Named_Entity(obj, decl);
  // The walk goes down the prefix chain only; the named entity is not followed.
  Free_Name(obj);
  EXPECT_EQ(Get_Kind(obj), Iir_Kind_Unused);
  EXPECT_EQ(Get_Kind(pkg), Iir_Kind_Unused);
  EXPECT_EQ(Get_Kind(lib), Iir_Kind_Unused);
  EXPECT_EQ(Get_Kind(decl), Iir_Kind_Signal_Declaration);
}

TEST_F(UtilsTest, LabelsAndSourceIdentifiers) {
  Iir body = Create_Iir(Iir_Kind_Generate_Statement_Body);
  // The test expects a generate body with no alternative label, or with one spelled with an
  // upper-case letter, to count as not explicit, and an all-lower-case or extended identifier to
  // count as explicit.
  EXPECT_FALSE(Has_Explicit_Label(body));
  Set_Alternative_Label(body, Id("Alt"));
  EXPECT_FALSE(Has_Explicit_Label(body));
  Set_Alternative_Label(body, Id("alt"));
  EXPECT_TRUE(Has_Explicit_Label(body));
  Set_Alternative_Label(body, Id("\\x\\"));
  EXPECT_TRUE(Has_Explicit_Label(body));
}

TEST_F(UtilsTest, TypesAndFileSignatures) {
  Iir integer = Scalar(Iir_Kind_Integer_Type_Definition, Scalar_32);
  Iir sub1 = Create_Iir(Iir_Kind_Integer_Subtype_Definition);
  Set_Parent_Type(sub1, integer);
  Iir sub2 = Create_Iir(Iir_Kind_Integer_Subtype_Definition);
  Set_Parent_Type(sub2, sub1);
  // Get_Base_Type climbs parent types through both subtypes to the integer type; an error node is
  // its own base type.
  EXPECT_EQ(Get_Base_Type(sub2), integer);
  Iir err = Create_Iir_Error();
  EXPECT_EQ(Get_Base_Type(err), err);
  Iir boolean = Scalar(Iir_Kind_Enumeration_Type_Definition, Scalar_8);
  // File signatures recognise boolean by comparing against this global, so it is set for the test
  // and reset to null afterwards so that no later test sees it.
  Vhdl::Std_Package::Boolean_Type_Definition = boolean;
  // array of record (i32, boolean)
  Iir rec = Create_Iir(Iir_Kind_Record_Type_Definition);
  Iir_Flist els = Vhdl::Flists::Create_Flist(2);
  Iir e1 = Create_Iir(Iir_Kind_Element_Declaration), e2 = Create_Iir(Iir_Kind_Element_Declaration);
  Set_Type(e1, integer);
  Set_Type(e2, boolean);
  Vhdl::Flists::Set_Nth_Element(els, 0, e1);
  Vhdl::Flists::Set_Nth_Element(els, 1, e2);
  Set_Elements_Declaration_List(rec, els);
  Iir arr = Create_Iir(Iir_Kind_Array_Type_Definition);
  Set_Element_Subtype(arr, rec);
  // For array of record (i32, boolean) the signature is '[' and ']' around the element, '<' and
  // '>' around the record, 'i' for the 32-bit integer and 'b' for boolean: 6 characters. The call
  // returns the offset just past the last one written.
  std::string sig(static_cast<std::size_t>(Get_File_Signature_Length(arr)), '?');
  EXPECT_EQ(sig.size(), 6u);
  EXPECT_EQ(Get_File_Signature(arr, sig, 0), 6);
  EXPECT_EQ(sig, "[<ib>]");
  // A one-character buffer is enough for a scalar: physical gives 'P' and floating gives 'F'. An
  // 8-bit integer that is not the boolean type has no letter and raises Internal_Error.
  std::string p(1, '?');
  Get_File_Signature(Scalar(Iir_Kind_Physical_Type_Definition, Scalar_64), p, 0);
  EXPECT_EQ(p, "P");
  Get_File_Signature(Create_Iir(Iir_Kind_Floating_Type_Definition), p, 0);
  EXPECT_EQ(p, "F");
  EXPECT_THROW(Get_File_Signature(Scalar(Iir_Kind_Integer_Type_Definition, Scalar_8), p, 0), Types::Internal_Error);
  Vhdl::Std_Package::Boolean_Type_Definition = Null_Iir;
  // Ranges.
  Iir rng = Create_Iir(Iir_Kind_Range_Expression);
  Iir l = Create_Iir(Iir_Kind_Integer_Literal), r = Create_Iir(Iir_Kind_Integer_Literal);
  Set_Left_Limit(rng, l);
  Set_Right_Limit(rng, r);
  // For a downto range the left limit is the high bound, so with 7 downto 0 the low limit is 0 and
  // the high limit is 7.
  Set_Direction(rng, Dir_Downto);
  Iir lo, hi;
  Get_Low_High_Limit(rng, lo, hi);
  EXPECT_EQ(lo, r);
  EXPECT_EQ(hi, l);
  EXPECT_TRUE(Is_Fully_Constrained_Type(integer));
  Iir decl = Create_Iir(Iir_Kind_Signal_Declaration);
  // A declaration with Is_Ref set only refers to its subtype indication; with the flag cleared,
  // the declaration owns it.
  Set_Is_Ref(decl, true);
  Set_Subtype_Indication(decl, sub1);
  EXPECT_FALSE(Is_Owned_Subtype_Indication(decl));
  Set_Is_Ref(decl, false);
  EXPECT_TRUE(Is_Owned_Subtype_Indication(decl));
}

TEST_F(UtilsTest, DependencesAndProfiles) {
  Iir du = Create_Iir(Iir_Kind_Design_Unit);
  Iir other = Create_Iir(Iir_Kind_Design_Unit);
  // A unit depending on itself is ignored without even creating the list, and a second add of the
  // same unit is dropped, leaving one entry.
  Add_Dependence(du, du);
  EXPECT_EQ(Get_Dependence_List(du), Null_Iir_List);
  Add_Dependence(du, other);
  Add_Dependence(du, other);
  EXPECT_EQ(Vhdl::Lists::Get_Nbr_Elements(Get_Dependence_List(du)), 1);
  Iir t = Scalar(Iir_Kind_Enumeration_Type_Definition, Scalar_8);
  Iir st = Create_Iir(Iir_Kind_Enumeration_Subtype_Definition);
  Set_Parent_Type(st, t);
  Iir lit = Create_Iir(Iir_Kind_Enumeration_Literal);
  Set_Type(lit, t);
  Iir f = Create_Iir(Iir_Kind_Function_Declaration);
  Set_Return_Type(f, st);
  // Profiles compare base types, so the literal of type t and the parameterless function returning
  // subtype st match both ways, as do f and g, whose return types share base t. A parameter on g
  // alone breaks the match.
  EXPECT_TRUE(Is_Same_Profile(lit, f));
  EXPECT_TRUE(Is_Same_Profile(f, lit));
  Iir g = Create_Iir(Iir_Kind_Function_Declaration);
  Set_Return_Type(g, t);
  EXPECT_TRUE(Is_Same_Profile(f, g));
  Iir param = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
  Set_Type(param, t);
  Set_Interface_Declaration_Chain(g, param);
  EXPECT_FALSE(Is_Same_Profile(f, g));
  // g takes a parameter of type t, the base type of st, so it counts as an operation for st.
  EXPECT_TRUE(Is_Operation_For_Type(g, st));
  // Converse swaps in and out; buffer turns into in, and inout stays inout.
  EXPECT_EQ(Get_Converse_Mode(Iir_In_Mode), Iir_Out_Mode);
  EXPECT_EQ(Get_Converse_Mode(Iir_Buffer_Mode), Iir_In_Mode);
  EXPECT_EQ(Get_Converse_Mode(Iir_Inout_Mode), Iir_Inout_Mode);
}

TEST_F(UtilsTest, ModeViewsAndConverse) {
  Iir view = Create_Iir(Iir_Kind_Mode_View_Declaration);
  Iir c1 = Create_Iir(Iir_Kind_Converse_Attribute);
  Set_Prefix(c1, Name_Of(view));
  Iir c2 = Create_Iir(Iir_Kind_Converse_Attribute);
  Set_Prefix(c2, c1);
  // rev is set from scratch, not toggled: two 'CONVERSE attributes cancel and give false even
  // though rev started true, and one gives true.
  bool rev = true;
  EXPECT_EQ(Extract_Mode_View_Name(c2, rev), view);
  EXPECT_FALSE(rev);
  EXPECT_EQ(Extract_Mode_View_Name(c1, rev), view);
  EXPECT_TRUE(rev);
}

TEST_F(UtilsTest, SeenFlagsOfCallGraph) {
  Iir proc = Create_Iir(Iir_Kind_Process_Statement);
  Iir f = Create_Iir(Iir_Kind_Function_Declaration), g = Create_Iir(Iir_Kind_Function_Declaration);
  Iir fb = Create_Iir(Iir_Kind_Function_Body), gb = Create_Iir(Iir_Kind_Function_Body);
  Set_Subprogram_Body(f, fb);
  Set_Subprogram_Body(g, gb);
  Iir_List pl = Vhdl::Lists::Create_List();
  Vhdl::Lists::Append_Element(pl, f);
  Set_Callees_List(proc, pl);
  Iir_List fl = Vhdl::Lists::Create_List();
  Vhdl::Lists::Append_Element(fl, g);
  Set_Callees_List(fb, fl);
  // Clear_Seen_Flag follows the callee lists: proc calls f and f's body calls g, so clearing from
  // proc resets all three.
  for (Iir n : {proc, f, g}) Set_Seen_Flag(n, true);
  Clear_Seen_Flag(proc);
  EXPECT_FALSE(Get_Seen_Flag(proc));
  EXPECT_FALSE(Get_Seen_Flag(f));
  EXPECT_FALSE(Get_Seen_Flag(g));
}

}  // namespace

namespace {
TEST_F(UtilsTest, ErrorNodes) {
  Iir orig = Create_Iir(Iir_Kind_Simple_Name);
  // The error expression takes its location from its origin and gets no staticness.
  Set_Location(orig, 77);
  Iir e = Create_Error_Expr(orig, Null_Iir);
  EXPECT_TRUE(Is_Error(e));
  EXPECT_EQ(Get_Error_Origin(e), orig);
  EXPECT_EQ(Get_Location(e), 77u);
  EXPECT_EQ(Get_Expr_Staticness(e), Iir_Staticness::None);
  Iir t = Create_Error_Type(orig);
  // An error type is flagged as resolved and as a signal type, and is its own base type.
  EXPECT_TRUE(Get_Resolved_Flag(t));
  EXPECT_TRUE(Get_Signal_Type_Flag(t));
  EXPECT_EQ(Get_Base_Type(t), t);
  Iir n = Create_Error_Name(orig);
  EXPECT_EQ(Get_Error_Origin(n), orig);
}
}  // namespace
