// Growable tables: growth by doubling, emptying, Set_Last, Allocate and misuse checks.

#include <gtest/gtest.h>

#include "common/tables.h"

namespace {

using Table0 = Dyn_Tables::Dyn_Table<int, std::uint32_t, 0>;
using Table1 = Dyn_Tables::Dyn_Table<int, std::int32_t, 1>;

// Table1 starts its index at 1. With room for 4, the fourth append doubles Length to 8.
TEST(DynTables, FourthAppendDoublesLength) {
  Table1 t;
  t.Init(4);
  for (int i = 0; i < 3; i++) t.Append(i);
  EXPECT_EQ(t.Length(), 4u);
  t.Append(3);
  EXPECT_EQ(t.Length(), 8u);
  EXPECT_EQ(t.Last(), 4);
  EXPECT_EQ(t[4], 3);
}

TEST(DynTables, LargeRequestGrowsInOneStep) {
  Table1 t;
  t.Init(16);
  t.Increase_Length(10);
  // Needing 110 slots from 16, Length doubles straight to 128 in a single call.
  t.Increase_Length(100);
  EXPECT_EQ(t.Length(), 128u);
  EXPECT_EQ(t.Last_Pos(), 110u);
}

TEST(DynTables, InitEmptiesAndKeepsStorage) {
  Table1 t;
  t.Init(4);
  for (int i = 0; i < 10; i++) t.Append(i);
  std::uint32_t len = t.Length();
  // Init on a used table empties it but keeps the storage it has grown to.
  t.Init(4);
  EXPECT_EQ(t.Last_Pos(), 0u);
  EXPECT_EQ(t.Last(), 0);
  EXPECT_EQ(t.Length(), len);
}

TEST(DynTables, SetLastShrinksCountOnlyAndExposesOldValues) {
  Table1 t;
  t.Init(8);
  for (int i = 1; i <= 5; i++) t.Append(i * 10);
  t.Set_Last(2);
  EXPECT_EQ(t.Last(), 2);
  // Raising Last again exposes the values stored before the shrink.
  t.Set_Last(5);
  EXPECT_EQ(t[5], 50);
  t.Set_Last(0);
  EXPECT_EQ(t.Last_Pos(), 0u);
}

TEST(DynTables, AllocateReturnsNext) {
  Table1 t;
  t.Init(4);
  // Allocate returns the index of the first new slot, and Allocate(0) returns Next and changes
  // nothing.
  EXPECT_EQ(t.Allocate(3), 1);
  EXPECT_EQ(t.Last(), 3);
  EXPECT_EQ(t.Allocate(0), 4);
  EXPECT_EQ(t.Last(), 3);
}

TEST(DynTables, GrowthAfterFreeIsInternalError) {
  Table1 t;
  t.Init(4);
  t.Free();
  // After Free, growing raises Assert_Failure until Init is called again.
  EXPECT_THROW(t.Append(1), Types::Assert_Failure);
  t.Init(4);
  t.Append(1);
  EXPECT_EQ(t.Last(), 1);
}

TEST(DynTables, LastOfEmptyTableOutsideIndexTypeIsCheckError) {
  Table0 t;
  t.Init(4);
  // Table0 counts from 0 with an unsigned index, so the Last of an empty table, one below 0,
  // raises Constraint_Error.
  EXPECT_THROW(t.Last(), Types::Constraint_Error);
  EXPECT_EQ(t.Next(), 0u);
}

TEST(Tables, ProcessWideTableHasStorageAtStart) {
  static Tables::Table<double, std::int32_t, 2, 16> t;
  // A Tables::Table has storage without Init, and its first index is 2.
  EXPECT_TRUE(t.Has_Storage());
  EXPECT_EQ(t.Next(), 2);
  t.Append(1.5);
  EXPECT_EQ(t.Last(), 2);
}

}  // namespace
