// Growable and fixed-length node lists.

#include <gtest/gtest.h>

#include "vhdl/vhdl_lists.h"

namespace {

using namespace Vhdl;

// Each test starts with `Lists::Initialize`. `DestroyReusesChunksAndHeader` depends on this: after
// one `Create_List` and `Destroy_List`, the next `Create_List` must hand back that same header.
class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override { Lists::Initialize(); }
  // Walks a list with `Iterate`, `Is_Valid` and `Next` and returns the elements in iteration
  // order. An empty list gives an empty vector, because its first iterator is already invalid.
  std::vector<Nodes::Iir> Elements(Nodes::Iir_List l) {
    std::vector<Nodes::Iir> r;
    for (Lists::Iterator it = Lists::Iterate(l); Lists::Is_Valid(it); Lists::Next(it)) r.push_back(Lists::Get_Element(it));
    return r;
  }
};

TEST_F(ListsTest, AppendAcrossChunks) {
  Nodes::Iir_List l = Lists::Create_List();
  EXPECT_EQ(Lists::Get_Nbr_Elements(l), 0);
  EXPECT_FALSE(Lists::Is_Valid(Lists::Iterate(l)));
  // Eight appends are read back in insertion order, and `Get_First_Element` returns the first one
  // appended.
  for (int i = 1; i <= 8; i++) Lists::Append_Element(l, i * 10);
  EXPECT_EQ(Elements(l), (std::vector<Nodes::Iir>{10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(Lists::Get_First_Element(l), 10);
  // `Add_Element` leaves the list unchanged when the value is already present, so 30 keeps the
  // count at 8. The new value 90 raises it to 9.
  Lists::Add_Element(l, 30);
  EXPECT_EQ(Lists::Get_Nbr_Elements(l), 8);
  Lists::Add_Element(l, 90);
  EXPECT_EQ(Lists::Get_Nbr_Elements(l), 9);
  Lists::Iterator it = Lists::Iterate(l);
  // `Replace_Element` overwrites the element under the iterator in place, so the first element
  // goes from 10 to 5.
  Lists::Replace_Element(it, 5);
  EXPECT_EQ(Lists::Get_First_Element(l), 5);
}

TEST_F(ListsTest, DestroyReusesChunksAndHeader) {
  Nodes::Iir_List l = Lists::Create_List();
  for (int i = 0; i < 8; i++) Lists::Append_Element(l, i);
  Lists::Destroy_List(l);
  Nodes::Iir_List m = Lists::Create_List();
  // The destroyed header is handed out again, and nine appends still all land in the reused list,
  // the last being 100 + 8 = 108.
  EXPECT_EQ(m, l);
  for (int i = 0; i < 9; i++) Lists::Append_Element(m, 100 + i);
  EXPECT_EQ(Lists::Get_Nbr_Elements(m), 9);
  EXPECT_EQ(Elements(m).back(), 108);
  // Destroying the null list must not throw.
  Lists::Destroy_List(Nodes::Null_Iir_List);
  Lists::Iterator e = Lists::Iterate_Safe(Nodes::Null_Iir_List);
  EXPECT_FALSE(Lists::Is_Valid(e));
  // `Iterate_Safe` accepts the null list and yields an iterator that is already invalid; advancing
  // it anyway throws `Constraint_Error`.
  EXPECT_THROW(Lists::Next(e), Types::Constraint_Error);
  Nodes::Iir_List empty = Lists::Create_List();
  // Asking an empty list for its first element is an assertion failure, not a null result.
  EXPECT_THROW(Lists::Get_First_Element(empty), Types::Assert_Failure);
  EXPECT_THROW(Lists::Get_Nbr_Elements(Nodes::Iir_List_All), Types::Constraint_Error);
}

TEST(Flists, CreateReuseAndBounds) {
  Nodes::Iir_Flist z = Flists::Create_Flist(0);
  EXPECT_EQ(Flists::Length(z), 0);
  EXPECT_EQ(Flists::Flast(z), -1);
  Nodes::Iir_Flist a = Flists::Create_Flist(3);
  Flists::Set_Nth_Element(a, 2, 42);
  EXPECT_EQ(Flists::Get_Nth_Element(a, 2), 42);
  EXPECT_THROW(Flists::Get_Nth_Element(a, 3), Types::Assert_Failure);
  Flists::Destroy_Flist(a);
  Nodes::Iir_Flist b = Flists::Create_Flist(3);
  // A destroyed flist is reused only by a request of the same length, and its elements come back
  // as zero, not the stale 42.
  EXPECT_EQ(b, a);
  EXPECT_EQ(Flists::Get_Nth_Element(b, 2), 0);
  Nodes::Iir_Flist big = Flists::Create_Flist(20);
  Flists::Destroy_Flist(big);
  Nodes::Iir_Flist c19 = Flists::Create_Flist(19);
  Nodes::Iir_Flist c21 = Flists::Create_Flist(21);
  // Lengths 19 and 21 get other flists; only the exact length 20 gets the freed one back.
  EXPECT_NE(c19, big);
  EXPECT_NE(c21, big);
  Nodes::Iir_Flist c20 = Flists::Create_Flist(20);
  EXPECT_EQ(c20, big);
  EXPECT_EQ(Flists::Length(c20), 20);
  // `Iir_Flist_All` is not a real list, so `Length` rejects it.
  EXPECT_THROW(Flists::Length(Nodes::Iir_Flist_All), Types::Constraint_Error);
}

}  // namespace
