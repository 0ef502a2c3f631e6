// The cross-reference table: recording names, sorting, searching and fixing end names.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/flags.h"
#include "common/options.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_xrefs.h"

namespace {

using namespace Vhdl::Nodes;
using namespace Vhdl::Xrefs;

class XrefsTest : public ::testing::Test {
 protected:
  // Init empties the table before each test; Flag_Xref is global, so TearDown turns it off again.
  void SetUp() override {
    Flags::Reset();
    Flags::Bootstrap = true;
    Options::Initialize();
    ASSERT_TRUE(Libraries::Load_Std_Library(true));
    Init();
    Flags::Flag_Xref = true;
  }
  void TearDown() override { Flags::Flag_Xref = false; }
  Iir Decl(Location_Type loc) {
    Iir d = Create_Iir(Iir_Kind_Constant_Declaration);
    Set_Location(d, loc);
    return d;
  }
  // Function calls and type conversions are given no named entity; any prefix is attached as
  // given.
  Iir Name(Iir_Kind kind, Location_Type loc, Iir ent, Iir prefix = Null_Iir) {
    Iir n = Create_Iir(kind);
    Set_Location(n, loc);
    if (kind != Iir_Kind_Function_Call && kind != Iir_Kind_Type_Conversion) Set_Named_Entity(n, ent);
    if (prefix != Null_Iir) Set_Prefix(n, prefix);
    return n;
  }
};

TEST_F(XrefsTest, NamesAddTheirReferences) {
  // With Flag_Xref off, declarations and names record nothing and the last index stays 0, which
  // marks an empty table since entries are numbered from 1.
  Flags::Flag_Xref = false;
  Xref_Decl(Decl(100));
  Xref_Name(Name(Iir_Kind_Simple_Name, 5, Decl(1)));
  EXPECT_EQ(Get_Last_Xref(), 0);
  Flags::Flag_Xref = true;

  // a.b.c: c, then b, then a.
  Iir a = Decl(10), b = Decl(20), c = Decl(30);
  Iir abc = Name(Iir_Kind_Selected_Name, 104, c, Name(Iir_Kind_Selected_Name, 102, b, Name(Iir_Kind_Simple_Name, 100, a)));
  // The outermost selection is recorded first and each prefix after it, so c, b and a take entries
  // 1 to 3 as references at their name locations.
  Xref_Name(abc);
  ASSERT_EQ(Get_Last_Xref(), 3);
  EXPECT_EQ(Get_Xref_Node(1), c);
  EXPECT_EQ(Get_Xref_Node(2), b);
  EXPECT_EQ(Get_Xref_Node(3), a);
  EXPECT_EQ(Get_Xref_Kind(3), Xref_Kind::Xref_Ref);
  EXPECT_EQ(Get_Xref_Location(3), 100u);
  // An unresolved name adds nothing and its prefix is not visited.
  Xref_Name(Name(Iir_Kind_Selected_Name, 204, Vhdl::Std_Package::Error_Mark, Name(Iir_Kind_Simple_Name, 200, a)));
  EXPECT_EQ(Get_Last_Xref(), 3);
  // A call records its function name; a conversion stops the walk.
  Xref_Name(Name(Iir_Kind_Function_Call, 300, Null_Iir, Name(Iir_Kind_Simple_Name, 300, b)));
  EXPECT_EQ(Get_Last_Xref(), 4);
  Iir conv = Create_Iir(Iir_Kind_Type_Conversion);
  Xref_Name(conv);
  Xref_Name(Null_Iir);
  EXPECT_EQ(Get_Last_Xref(), 4);
}

TEST_F(XrefsTest, SortAndFind) {
  std::mt19937 rng(7);
  std::vector<Location_Type> locs;
  // 200 random locations, multiples of 10 from 10 to 10000 and possibly repeated; after
  // Sort_By_Location the table must match the order std::sort gives.
  for (int i = 0; i < 200; i++) locs.push_back(static_cast<Location_Type>(10 * (1 + rng() % 1000)));
  for (Location_Type l : locs) Xref_Keyword(l + 0);
  Sort_By_Location();
  std::sort(locs.begin(), locs.end());
  ASSERT_EQ(Get_Last_Xref(), 200);
  for (int i = 1; i <= 200; i++) EXPECT_EQ(Get_Xref_Location(i), locs[static_cast<std::size_t>(i - 1)]);
  for (Location_Type l : {locs.front(), locs[57], locs.back()}) EXPECT_EQ(Get_Xref_Location(Find(l)), l);
  // A location 5 past a multiple of 10, and location 1 below the smallest, match no entry; after
  // Init the table is empty, so nothing is found.
  EXPECT_EQ(Find(locs[57] + 5), Bad_Xref);
  EXPECT_EQ(Find(1), Bad_Xref);
  Init();
  EXPECT_EQ(Find(10), Bad_Xref);
}

TEST_F(XrefsTest, ByNodeAndEndFixing) {
  Iir late = Decl(500), early = Decl(50);
  Xref_Ref(Name(Iir_Kind_Simple_Name, 900, late), late);
  Xref_Ref(Name(Iir_Kind_Simple_Name, 700, early), early);
  Xref_Decl(late);
  Xref_Decl(early);
  Iir spec = Create_Iir(Iir_Kind_Procedure_Declaration);
  Set_Location(spec, 60);
  Iir body = Create_Iir(Iir_Kind_Procedure_Body);
  Set_Location(body, 55);
  Set_Subprogram_Specification(body, spec);
  Xref_End(800, body);
  // Entries are ordered by the location of their node (early at 50, body at 55, late at 500), and
  // for one node the declaration comes before the reference even though the references were added
  // first.
  Sort_By_Node_Location();
  const std::vector<std::pair<Iir, Xref_Kind>> expected = {{early, Xref_Kind::Xref_Decl},
                                                           {early, Xref_Kind::Xref_Ref},
                                                           {body, Xref_Kind::Xref_End},
                                                           {late, Xref_Kind::Xref_Decl},
                                                           {late, Xref_Kind::Xref_Ref}};
  ASSERT_EQ(Get_Last_Xref(), 5);
  for (int i = 1; i <= 5; i++) {
    EXPECT_EQ(Get_Xref_Node(i), expected[static_cast<std::size_t>(i - 1)].first) << i;
    EXPECT_EQ(Get_Xref_Kind(i), expected[static_cast<std::size_t>(i - 1)].second) << i;
  }
  // Fix_End_Xrefs replaces the body in the end entry with its subprogram specification.
  Fix_End_Xrefs();
  EXPECT_EQ(Get_Xref_Node(3), spec);
}

}  // namespace
