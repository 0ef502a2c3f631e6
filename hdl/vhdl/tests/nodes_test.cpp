// Node storage, the field accessors and the node metadata. The consistency tests walk the
// whole catalogue: every field of every kind is writable and readable, fields of one kind
// never share storage, and accessors of fields a kind lacks are rejected.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_nodes_meta.h"

namespace {

using namespace Vhdl::Nodes;
using namespace Vhdl::Nodes_Meta;

// Each test starts from a freshly initialized node table, so allocation numbers such as the 2 and
// 4 in `AllocationOrderAndFreeChain` are predictable.
class NodesTest : public ::testing::Test {
 protected:
  // Hooks other packages registered at start-up stay; those a test adds are dropped again.
  void SetUp() override {
    Vhdl::Nodes::Initialize();
    // Records how many free hooks exist after start-up. `TearDown` truncates back to this count,
    // and `FreeHooks` uses it to work out how many slots it may still fill.
    saved_hooks_ = Nbr_Registered_Free_Hooks();
  }
  void TearDown() override { Truncate_Free_Hooks(saved_hooks_); }
  int saved_hooks_ = 0;
};

// A non-zero value of the field's type.
std::int64_t Test_Value(Node_Field f, int salt) {
  // Picks a value that the field's type can hold and that is never zero. Small enumerations get `1
  // + salt % bound`, so fields of one kind get differing values, e.g. salt 4 for `Type_Iir_Mode`
  // gives 1 + 4 % 5 = 5. Any type not listed, such as node references, gets `1000 + salt`.
  switch (Get_Field_Type(f)) {
    case Type_Boolean: case Type_Direction_Type: case Type_Iir_Delay_Mechanism:
    case Type_Iir_Force_Mode: case Type_Iir_Signal_Kind:
      return 1;
    case Type_Date_State_Type: case Type_Iir_All_Sensitized: case Type_Iir_Pure_State:
    case Type_Iir_Staticness: case Type_Scalar_Size:
      return 1 + salt % 3;
    case Type_Iir_Constraint: case Type_Tri_State_Type:
      return 1 + salt % 2;
    case Type_Iir_Mode: return 1 + salt % 5;
    case Type_Number_Base_Type: return 1 + salt % 4;
    case Type_Token_Type: return 1 + salt % 228;
    case Type_Iir_Predefined_Functions: return 1 + salt % 954;
    // The value needs more than 32 bits and is negative, e.g. salt 0 gives -(2^40). This way a
    // field split over two storage words is checked in both words and in its sign.
    case Type_Int64: return -((std::int64_t{1} << 40) + salt);
    case Type_Fp64: {
      double d = 1.5 + salt;
      std::int64_t bits;
      // The bit pattern of the double is carried in the `int64` that `Set_Field_From_Int64` takes.
      // `memcpy` keeps the reinterpretation well defined.
      std::memcpy(&bits, &d, sizeof bits);
      return bits;
    }
    default: return 1000 + salt;
  }
}

// For every kind and each of its fields, a fresh node gets only that field set. Every other field
// of the kind must still read zero. Any overlap of storage bits between two fields of one kind
// fails here, naming both fields.
TEST_F(NodesTest, EveryFieldOfEveryKindIsStoredApart) {
  for (int k = 0; k < Nbr_Kinds; k++) {
    Iir_Kind kind = static_cast<Iir_Kind>(k);
    auto fields = Get_Fields(kind);
    for (std::size_t i = 0; i < fields.size(); i++) {
      Iir n = Create_Iir(kind);
      // The salt varies with both the field index and the kind, e.g. kind 2, field 3 uses salt 5.
      // This way neighbouring fields are not all written with one value.
      std::int64_t v = Test_Value(fields[i], static_cast<int>(i) + k);
      Set_Field_From_Int64(n, fields[i], v);
      for (std::size_t j = 0; j < fields.size(); j++) {
        std::int64_t got = Get_Field_As_Int64(n, fields[j]);
        if (j == i)
          ASSERT_EQ(got, v) << Get_Iir_Image(kind) << " field " << Get_Field_Image(fields[j]);
        else
          ASSERT_EQ(got, 0) << Get_Iir_Image(kind) << ": writing " << Get_Field_Image(fields[i]) << " changed "
                            << Get_Field_Image(fields[j]);
      }
      ASSERT_EQ(Get_Kind(n), kind);
      // Writing any field must leave the kind and the location untouched.
      ASSERT_EQ(Get_Location(n), 0u);
      Free_Iir(n);
    }
  }
}

TEST_F(NodesTest, ForeignFieldsAreRejected) {
  for (int k = 1; k < Nbr_Kinds; k++) {
    Iir_Kind kind = static_cast<Iir_Kind>(k);
    Iir n = Create_Iir(kind);
    // Every field the kind lacks is tried. The read must throw `Assert_Failure` whose text
    // contains "no field ", rather than returning whatever the storage holds.
    for (int f = 0; f < Nbr_Fields; f++) {
      Node_Field field = static_cast<Node_Field>(f);
      if (Has_Field(field, kind)) continue;
      try {
        Get_Field_As_Int64(n, field);
        FAIL() << "reading " << Get_Field_Image(field) << " of " << Get_Iir_Image(kind) << " was accepted";
      } catch (const Types::Assert_Failure& e) {
        std::string what = e.what();
        ASSERT_NE(what.find("no field "), std::string::npos) << what;
      }
    }
    Free_Iir(n);
  }
}

// Checks each kind's field list: no field appears twice, `Has_Field` agrees with the list, and
// every node-valued field (`Iir`, list or flist) comes after all plain fields.
TEST_F(NodesTest, ListInvariants) {
  std::set<int> seen;
  for (int k = 0; k < Nbr_Kinds; k++) {
    Iir_Kind kind = static_cast<Iir_Kind>(k);
    std::set<int> in_kind;
    bool nodes_part = false;
    for (Node_Field f : Get_Fields(kind)) {
      EXPECT_TRUE(in_kind.insert(f).second) << "duplicate field in " << Get_Iir_Image(kind);
      seen.insert(f);
      EXPECT_TRUE(Has_Field(f, kind));
      Node_Field_Type t = Get_Field_Type(f);
      bool node_valued = t == Type_Iir || t == Type_Iir_List || t == Type_Iir_Flist;
      if (node_valued) nodes_part = true;
      // Once a node-valued field is seen, any later plain field fails. For example, the order
      // Boolean, Iir, Int64 is reported at the Int64.
      EXPECT_FALSE(nodes_part && !node_valued) << "plain field after node fields in " << Get_Iir_Image(kind);
      // Fields of the second record exist only in two-record kinds.
      if (Get_Format(kind) == Format_Short) {
        Iir n = Create_Iir(kind);
        EXPECT_NO_THROW(Get_Field_As_Int64(n, f));
        Free_Iir(n);
      }
    }
  }
  // Every field but Signal_Driver is answered by some kind; Associated_Block and
  // Primary_Unit only stand in for a listed field of the same storage.
  EXPECT_EQ(seen.size(), 391u);
  // Signal_Driver is the only field no kind answers. This is checked both through the collected
  // set and by sweeping `Has_Field` over every kind.
  EXPECT_EQ(seen.count(Field_Signal_Driver), 0u);
  for (int f = 0; f < Nbr_Fields; f++) {
    bool any = false;
    for (int k = 0; k < Nbr_Kinds; k++) any = any || Has_Field(static_cast<Node_Field>(f), static_cast<Iir_Kind>(k));
    EXPECT_EQ(any, f != Field_Signal_Driver) << Get_Field_Image(static_cast<Node_Field>(f));
  }
  // These pin exact positions and counts in the metadata tables, so adding or reordering a kind or
  // field changes them.
  EXPECT_EQ(Get_Fields_Last(Iir_Kind_Attribute_Name), 2567);
  EXPECT_EQ(Get_Fields_First(Iir_Kind_Identity_Operator), 1361);
  EXPECT_EQ(Get_Fields(Iir_Kind_Function_Declaration).size(), 28u);
  int medium = 0;
  // A bool comparison adds 0 or 1, so `medium` counts the kinds of `Format_Medium`.
  for (int k = 0; k < Nbr_Kinds; k++) medium += Get_Format(static_cast<Iir_Kind>(k)) == Format_Medium;
  EXPECT_EQ(medium, 65);
}

TEST_F(NodesTest, SecondRecordFieldsOnlyInTwoRecordKinds) {
  int second = 0;
  // At least one field must live in the second record; otherwise the loop below would pass
  // trivially.
  for (int f = 0; f < Nbr_Fields; f++) second += Is_Second_Record_Field(static_cast<Node_Field>(f));
  EXPECT_GT(second, 0);
  for (int k = 0; k < Nbr_Kinds; k++) {
    Iir_Kind kind = static_cast<Iir_Kind>(k);
    // Only `Format_Medium` kinds have a second record, so every other kind must lack each
    // second-record field.
    if (Get_Format(kind) == Format_Medium) continue;
    for (int f = 0; f < Nbr_Fields; f++) {
      Node_Field field = static_cast<Node_Field>(f);
      EXPECT_FALSE(Has_Field(field, kind) && Is_Second_Record_Field(field))
          << Get_Iir_Image(kind) << " has " << Get_Field_Image(field);
    }
  }
}

TEST_F(NodesTest, KindAndFieldImages) {
  EXPECT_EQ(Get_Iir_Image(Iir_Kind_Unused), "unused");
  EXPECT_EQ(Get_Iir_Image(Iir_Kind_Error), "error");
  EXPECT_EQ(Get_Iir_Image(Iir_Kind_String_Literal8), "string_literal8");
  EXPECT_EQ(Get_Iir_Image(Iir_Kind_Attribute_Name), "attribute_name");
  EXPECT_EQ(Get_Iir_Kind_Image(Iir_Kind_Design_File), "IIR_KIND_DESIGN_FILE");
  EXPECT_EQ(Get_Field_Image(Field_First_Design_Unit), "first_design_unit");
  EXPECT_EQ(Get_Field_Image(Field_PSL_NFA), "psl_nfa");
  EXPECT_EQ(Get_Field_Image(Field_Suspend_State_Decl), "suspend_state_decl");
  EXPECT_EQ(Get_Field_Type(Field_Value), Type_Int64);
  EXPECT_EQ(Get_Field_Type(Field_Fp_Value), Type_Fp64);
  EXPECT_EQ(Get_Field_Attribute(Field_Chain), Attr_Chain_Next);
  EXPECT_EQ(Get_Field_Attribute(Field_First_Design_Unit), Attr_Chain);
  EXPECT_EQ(Get_Field_Attribute(Field_Last_Design_Unit), Attr_Ref);
  EXPECT_EQ(Get_Field_Attribute(Field_Suspend_State_Decl), Attr_Ref);
  EXPECT_EQ(Get_Type_Image(Type_Boolean), "TYPE_BOOLEAN");
  EXPECT_EQ(Get_Attribute_Image(Attr_Of_Maybe_Ref), "ATTR_OF_MAYBE_REF");
  // Values past the tables throw `Constraint_Error` instead of producing text.
  EXPECT_THROW(Get_Field_Image(static_cast<Node_Field>(394)), Types::Constraint_Error);
  EXPECT_THROW(Get_Iir_Image(static_cast<Iir_Kind>(336)), Types::Constraint_Error);
  for (int k = 0; k < Nbr_Kinds; k++) {
    std::string full = Get_Iir_Kind_Image(static_cast<Iir_Kind>(k));
    std::string lower;
    // `substr(9)` drops the nine characters of "IIR_KIND_" and lowercases the rest, so
    // "IIR_KIND_DESIGN_FILE" must equal the short image "design_file".
    for (char c : full.substr(9)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Get_Iir_Image(static_cast<Iir_Kind>(k)), lower);
  }
}

TEST_F(NodesTest, Predicates) {
  EXPECT_TRUE(Has_Identifier(Iir_Kind_Design_Unit));
  EXPECT_TRUE(Has_Identifier(Iir_Kind_Process_Statement));
  EXPECT_FALSE(Has_Identifier(Iir_Kind_And_Operator));
  EXPECT_TRUE(Has_Left(Iir_Kind_Identity_Operator));
  EXPECT_FALSE(Has_Operand(Iir_Kind_And_Operator));
  // Every kind in the numeric range 154 through 197 answers `Left`.
  for (int k = 154; k <= 197; k++) EXPECT_TRUE(Has_Left(static_cast<Iir_Kind>(k)));
  EXPECT_TRUE(Has_Parent(Iir_Kind_Design_File));
  EXPECT_TRUE(Has_Parent(Iir_Kind_Design_Unit));
  EXPECT_TRUE(Has_Parent(Iir_Kind_Foreign_Module));
  EXPECT_TRUE(Has_Nature(Iir_Kind_Error));
  EXPECT_TRUE(Has_Type_Staticness(Iir_Kind_Error));
  // Matches `ListInvariants`: no kind has the Signal_Driver field.
  for (int k = 0; k < Nbr_Kinds; k++) EXPECT_FALSE(Has_Signal_Driver(static_cast<Iir_Kind>(k)));
}

// Fields with different names read the same storage: Label with Identifier, Operand with Left,
// Parent with Design_Unit, and Design_File with Parent.
TEST_F(NodesTest, AliasesShareTheListedStorage) {
  Iir p = Create_Iir(Iir_Kind_Process_Statement);
  Set_Label(p, 500);
  EXPECT_EQ(Get_Identifier(p), 500);
  Iir op = Create_Iir(Iir_Kind_Identity_Operator);
  Set_Operand(op, 77);
  EXPECT_EQ(Get_Left(op), 77);
  Iir ent = Create_Iir(Iir_Kind_Entity_Declaration);
  Set_Parent(ent, 9);
  EXPECT_EQ(Get_Design_Unit(ent), 9);
  Iir du = Create_Iir(Iir_Kind_Design_Unit);
  Set_Design_File(du, 11);
  EXPECT_EQ(Get_Parent(du), 11);
}

TEST_F(NodesTest, AllocationOrderAndFreeChain) {
  // After `Initialize` the last node is 1, so the first allocation returns 2. A Design_File then
  // takes slots 2 and 3, since the next node lands on 4.
  EXPECT_EQ(Get_Last_Node(), 1);
  EXPECT_EQ(Create_Iir(Iir_Kind_Design_File), 2);
  EXPECT_EQ(Create_Iir(Iir_Kind_Null_Literal), 4);
  // Re-initializing discards all earlier nodes and starts numbering at 2 again.
  Initialize();
  EXPECT_EQ(Create_Iir(Iir_Kind_Null_Literal), 2);
  // The two-slot Design_Unit skips slot 3 and takes 4 and 5. The skipped slot 3 goes to the next
  // one-slot node.
  EXPECT_EQ(Create_Iir(Iir_Kind_Design_Unit), 4);
  EXPECT_EQ(Create_Iir(Iir_Kind_Null_Literal), 3);
  // Freeing the two-slot node at 4 marks it Unused. Its two slots are then handed out one at a
  // time, 5 before 4.
  Free_Iir(4);
  EXPECT_EQ(Get_Kind(4), Iir_Kind_Unused);
  EXPECT_EQ(Create_Iir(Iir_Kind_Null_Literal), 5);
  EXPECT_EQ(Create_Iir(Iir_Kind_Null_Literal), 4);
}

// `Next_Node` steps by each node's size: freed node 3 is still visited, and the Design_Unit at 4
// skips its second slot, so `Next_Node(4)` is 6.
TEST_F(NodesTest, NextNodeWalk) {
  Create_Iir(Iir_Kind_Null_Literal);                 // 2
  Iir three = Create_Iir(Iir_Kind_Null_Literal);     // 3
  EXPECT_EQ(Create_Iir(Iir_Kind_Design_Unit), 4);    // 4 and 5
  Free_Iir(three);
  std::vector<Iir> seen;
  // The walk stops once `n` passes `Get_Last_Node`.
  for (Iir n = 2; n <= Get_Last_Node(); n = Next_Node(n)) seen.push_back(n);
  EXPECT_EQ(seen, (std::vector<Iir>{2, 3, 4}));
  EXPECT_EQ(Next_Node(4), 6);
}

// `Free_Iir` sets the kind to Unused but leaves flag 1, which `Set_Has_Signed` set, still
// readable. Freeing `Null_Iir` is accepted without error.
TEST_F(NodesTest, FreedNodeKeepsFlags) {
  Iir n = Create_Iir(Iir_Kind_String_Literal8);
  Set_Has_Signed(n, true);
  Free_Iir(n);
  EXPECT_EQ(Get_Kind(n), Iir_Kind_Unused);
  EXPECT_TRUE(Get_Flag(n, 1));
  Free_Iir(Null_Iir);
}

TEST_F(NodesTest, NullAndBadNodes) {
  // `Null_Iir` fails an assertion, while a number that is not an allocated node, 1 or 1000 here,
  // fails a range check.
  EXPECT_THROW(Get_Kind(Null_Iir), Types::Assert_Failure);
  EXPECT_THROW(Get_Type(Null_Iir), Types::Assert_Failure);
  EXPECT_THROW(Get_Kind(1), Types::Constraint_Error);
  EXPECT_THROW(Get_Location(1000), Types::Constraint_Error);
  Iir df = Create_Iir(Iir_Kind_Design_File);
  try {
    // Reading a field the kind lacks names that field in the assertion text, here Identifier and
    // then Signal_Driver.
    Get_Identifier(df);
    FAIL();
  } catch (const Types::Assert_Failure& e) {
    EXPECT_NE(std::string(e.what()).find("no field Identifier"), std::string::npos);
  }
  try {
    Get_Signal_Driver(df);
    FAIL();
  } catch (const Types::Assert_Failure& e) {
    EXPECT_NE(std::string(e.what()).find("no field Signal_Driver"), std::string::npos);
  }
  EXPECT_TRUE(Is_Null(Null_Iir));
}

TEST_F(NodesTest, StorageConversions) {
  Iir lit = Create_Iir(Iir_Kind_Integer_Literal);
  // Value is split over `Field4` (low word) and `Field5` (high word). -1 fills both with -1, while
  // 2^32 gives low 0 and high 1.
  Set_Value(lit, -1);
  EXPECT_EQ(Get_Field4(lit), -1);
  EXPECT_EQ(Get_Field5(lit), -1);
  EXPECT_EQ(Get_Value(lit), -1);
  Set_Value(lit, std::int64_t{1} << 32);
  EXPECT_EQ(Get_Field4(lit), 0);
  EXPECT_EQ(Get_Field5(lit), 1);
  Iir sig = Create_Iir(Iir_Kind_Interface_Signal_Declaration);
  Set_Guarded_Signal_Flag(sig, true);
  Set_Mode(sig, Iir_In_Mode);
  EXPECT_TRUE(Get_Guarded_Signal_Flag(sig));
  EXPECT_EQ(Get_Mode(sig), Iir_In_Mode);
  // Mode is stored in three bits starting at bit 13 of the first raw word. `In_Mode` reads back
  // there as 5 even after the guarded-signal flag was set in the same word.
  EXPECT_EQ(Get_Raw_Word(sig, 0) >> 13 & 7u, 5u);
  Iir str = Create_Iir(Iir_Kind_String_Literal8);
  Set_Bit_String_Base(str, Base_16);
  Set_Has_Signed(str, true);
  EXPECT_EQ(Get_Bit_String_Base(str), Base_16);
  EXPECT_TRUE(Get_Has_Signed(str));
  // Field6 holds only non-negative values.
  Iir df = Create_Iir(Iir_Kind_Design_File);
  // Writing a negative value into Field6 through `Set_Last_Design_Unit` fails at once.
  EXPECT_THROW(Set_Last_Design_Unit(df, -1), Types::Constraint_Error);
  // Non-negative types are checked on reading.
  Iir du = Create_Iir(Iir_Kind_Design_Unit);
  Set_Field3(du, -4);
  EXPECT_THROW(Get_Identifier(du), Types::Constraint_Error);
  // A two-bit state holding 3 is no tri-state value, while staticness accepts it.
  Iir stmt = Create_Iir(Iir_Kind_Process_Statement);
  // `Set_State` writes the raw two-bit state 1, bypassing the typed setter.
  Set_State(stmt, 1, 3);
  EXPECT_THROW(Get_Wait_State(stmt), Types::Constraint_Error);
  Iir name = Create_Iir(Iir_Kind_Simple_Name);
  Set_State(name, 1, 3);
  // On a simple name, raw state 1 reads back as expression staticness `Locally`. Setting the name
  // staticness leaves it at `Locally`, so the two are stored apart.
  EXPECT_EQ(Get_Expr_Staticness(name), Iir_Staticness::Locally);
  Set_Name_Staticness(name, Iir_Staticness::Globally);
  EXPECT_EQ(Get_Expr_Staticness(name), Iir_Staticness::Locally);
}

TEST_F(NodesTest, ScalarSizeUsesTwoFlags) {
  Iir t = Create_Iir(Iir_Kind_Integer_Type_Definition);
  // Scalar size is spread over flags 6 and 7: `Scalar_32` sets flag 7 and clears flag 6.
  Set_Scalar_Size(t, Scalar_32);
  EXPECT_TRUE(Get_Flag(t, 7));
  EXPECT_FALSE(Get_Flag(t, 6));
  EXPECT_EQ(Get_Scalar_Size(t), Scalar_32);
}

// A new node reads Unknown for wait, all-sensitized and purity states, and Unconstrained for the
// constraint state, before any setter runs.
TEST_F(NodesTest, NewNodeDefaults) {
  Iir p = Create_Iir(Iir_Kind_Process_Statement);
  EXPECT_EQ(Get_Wait_State(p), Tri_State_Type::Unknown);
  Iir f = Create_Iir(Iir_Kind_Function_Declaration);
  EXPECT_EQ(Get_All_Sensitized_State(f), Iir_All_Sensitized::Unknown);
  EXPECT_EQ(Get_Purity_State(Create_Iir(Iir_Kind_Procedure_Declaration)), Iir_Pure_State::Unknown);
  Iir a = Create_Iir(Iir_Kind_Array_Subtype_Definition);
  EXPECT_EQ(Get_Constraint_State(a), Unconstrained);
}

TEST_F(NodesTest, GenericAccess) {
  Iir df = Create_Iir(Iir_Kind_Design_File);
  Iir du = Create_Iir(Iir_Kind_Design_Unit);
  // The generic setter keyed by field id writes the same storage the named accessor reads. A
  // getter of the wrong type for that field fails an assertion.
  Set_Iir(df, Field_First_Design_Unit, du);
  EXPECT_EQ(Get_First_Design_Unit(df), du);
  EXPECT_EQ(Get_Iir(df, Field_First_Design_Unit), du);
  EXPECT_THROW(Get_Boolean(df, Field_First_Design_Unit), Types::Assert_Failure);
}

TEST_F(NodesTest, FreeHooks) {
  // Static so that the captureless lambdas can record into it. It is cleared first because it
  // keeps its contents between runs.
  static std::vector<Iir> freed;
  freed.clear();
  // Fill the table up to its eight slots, whatever other packages already registered.
  const int mine = 8 - saved_hooks_;
  for (int i = 0; i < mine; i++) Register_Free_Hook([](Iir n) { freed.push_back(n); });
  EXPECT_EQ(Nbr_Registered_Free_Hooks(), 8);
  // A ninth registration throws `Internal_Error` and leaves the count at 8.
  EXPECT_THROW(Register_Free_Hook([](Iir) {}), Types::Internal_Error);
  EXPECT_EQ(Nbr_Registered_Free_Hooks(), 8);
  Iir n = Create_Iir(Iir_Kind_Null_Literal);
  Free_Iir(n);
  // Each registered hook runs once when a node is freed, so `freed` holds one entry per hook.
  // Freeing `Null_Iir` runs none of them.
  EXPECT_EQ(freed.size(), static_cast<std::size_t>(mine));
  Free_Iir(Null_Iir);
  EXPECT_EQ(freed.size(), static_cast<std::size_t>(mine));
}

TEST_F(NodesTest, DispStats) {
  // `Disp_Stats` writes to stderr, so the output is captured for comparison.
  testing::internal::CaptureStderr();
  Disp_Stats();
  // With no nodes, no kind line is printed; only the per-format totals appear, both zero.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Stats per iir_kind:\nStats per formats:\n FORMAT_SHORT: 0\n FORMAT_MEDIUM: 0\n");
  Create_Iir(Iir_Kind_Null_Literal);
  testing::internal::CaptureStderr();
  Disp_Stats();
  // One Null_Literal adds a line for its kind and counts one `FORMAT_SHORT` node.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Stats per iir_kind:\n IIR_KIND_NULL_LITERAL: 1\nStats per formats:\n FORMAT_SHORT: 1\n FORMAT_MEDIUM: 0\n");
}

TEST_F(NodesTest, ShortCircuit) {
  EXPECT_TRUE(Is_Short_Circuit_Operation(Iir_Predefined_Boolean_And));
  EXPECT_TRUE(Is_Short_Circuit_Operation(Iir_Predefined_Bit_Nor));
  EXPECT_FALSE(Is_Short_Circuit_Operation(static_cast<Iir_Predefined_Functions>(5)));
  // 955 lies outside the predefined-function range, so the predicate throws `Constraint_Error`
  // instead of answering false.
  EXPECT_THROW(Is_Short_Circuit_Operation(static_cast<Iir_Predefined_Functions>(955)), Types::Constraint_Error);
}

}  // namespace
