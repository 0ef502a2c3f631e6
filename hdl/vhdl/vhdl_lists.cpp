/*
 * Each list has a header in List_Table, and its elements sit in chunks of Chunk_Len nodes in
 * Chunk_Table, linked through Next from First to Last; Chunk_Idx is the slot last filled in the
 * last chunk and Nbr the element count. Each flist has a header pointing at a contiguous run of
 * Flist_Elements. Freed list headers, chunks and flists go onto free chains, and Create_List,
 * Get_Free_Chunk and Create_Flist take from those chains before growing a table; index 0 ends
 * every chain.
 */
#include "vhdl/vhdl_lists.h"

#include "common/tables.h"

namespace Vhdl::Lists {
namespace {

struct List_Record {
  std::int32_t First;
  std::int32_t Last;
  std::int32_t Chunk_Idx;  // also the free-chain link of a free header
  std::int32_t Nbr;
};

struct Chunk_Record {
  std::int32_t Next;
  Iir Els[Chunk_Len];
};

Tables::Table<List_Record, Iir_List, 2, 128> List_Table;
Tables::Table<Chunk_Record, std::int32_t, 1, 128> Chunk_Table;
Iir_List List_Free_Chain = 0;
std::int32_t Chunk_Free_List = 0;

List_Record& L(Iir_List l) {
  HDL_CHECK(l >= 2 && l <= List_Table.Last());
  return List_Table[l];
}

std::int32_t Get_Free_Chunk() {
  if (Chunk_Free_List != 0) {
    std::int32_t c = Chunk_Free_List;
    Chunk_Free_List = Chunk_Table[c].Next;
    return c;
  }
  Chunk_Table.Increment_Last();
  return Chunk_Table.Last();
}

}  // namespace

Iir_List Create_List() {
  Iir_List res;
  if (List_Free_Chain != 0) {
    res = List_Free_Chain;
    List_Free_Chain = List_Table[res].Chunk_Idx;
  } else {
    List_Table.Increment_Last();
    res = List_Table.Last();
  }
  // Setting Chunk_Idx to Chunk_Len makes the first append allocate a chunk; First and Last stay 0
  // until then.
  List_Table[res] = List_Record{0, 0, Chunk_Len, 0};
  return res;
}

void Append_Element(Iir_List l, Iir e) {
  List_Record& r0 = L(l);
  std::int32_t idx = r0.Chunk_Idx + 1;
  // The last chunk is full, or there is none yet. For example, after seven appends Chunk_Idx is 6,
  // so the eighth append gets idx 7 and starts a new chunk.
  if (idx >= Chunk_Len) {
    std::int32_t c = Get_Free_Chunk();
    List_Record& r = L(l);  // the chunk table, not the list table, may have moved
    Chunk_Table[c].Next = 0;
    Chunk_Table[c].Els[0] = e;
    if (r.Nbr == 0)
      r.First = c;
    else
      Chunk_Table[r.Last].Next = c;
    r.Last = c;
    r.Chunk_Idx = 0;
    r.Nbr++;
    return;
  }
  Chunk_Table[r0.Last].Els[idx] = e;
  r0.Chunk_Idx = idx;
  r0.Nbr++;
}

// Appends only if e is absent, which is found by a linear scan of the whole list.
void Add_Element(Iir_List l, Iir e) {
  for (Iterator it = Iterate(l); Is_Valid(it); Next(it))
    if (Get_Element(it) == e) return;
  Append_Element(l, e);
}

Iir Get_First_Element(Iir_List l) {
  const List_Record& r = L(l);
  HDL_ASSERT(r.Nbr > 0);
  return Chunk_Table[r.First].Els[0];
}

std::int32_t Get_Nbr_Elements(Iir_List l) { return L(l).Nbr; }
bool Is_Empty(Iir_List l) { return L(l).Nbr == 0; }

// Pushes each chunk onto the chunk free chain and the header onto the list free chain through
// Chunk_Idx, so the handle must not be used afterwards. A null handle is ignored.
void Destroy_List(Iir_List l) {
  if (l == Nodes::Null_Iir_List) return;
  List_Record& r = L(l);
  std::int32_t c = r.First;
  while (c != 0) {
    std::int32_t next = Chunk_Table[c].Next;
    Chunk_Table[c].Next = Chunk_Free_List;
    Chunk_Free_List = c;
    c = next;
  }
  r.Chunk_Idx = List_Free_Chain;
  List_Free_Chain = l;
}

Iterator Iterate(Iir_List l) {
  const List_Record& r = L(l);
  // Remain counts the elements still to visit, so an empty list, whose First is 0, yields an
  // iterator that is invalid from the start.
  return Iterator{r.First, 0, r.Nbr};
}

Iterator Iterate_Safe(Iir_List l) {
  if (l == Nodes::Null_Iir_List) return Iterator{0, 0, 0};
  return Iterate(l);
}

Iir Get_Element(const Iterator& it) { return Chunk_Table[it.Chunk].Els[it.Chunk_Idx]; }
void Set_Element(const Iterator& it, Iir e) { Chunk_Table[it.Chunk].Els[it.Chunk_Idx] = e; }

void Next(Iterator& it) {
  HDL_CHECK(it.Remain > 0);
  it.Chunk_Idx++;
  // Past the seventh slot the iterator moves to the next chunk. After the last element this can
  // leave Chunk at 0, which Is_Valid never reads because Remain is then 0.
  if (it.Chunk_Idx == Chunk_Len) {
    it.Chunk = Chunk_Table[it.Chunk].Next;
    it.Chunk_Idx = 0;
  }
  it.Remain--;
}

void Initialize() {
  List_Table.Init();
  Chunk_Table.Init();
  List_Free_Chain = 0;
  Chunk_Free_List = 0;
}

void Finalize() {
  List_Table.Free();
  Chunk_Table.Free();
}

}  // namespace Vhdl::Lists

namespace Vhdl::Flists {
namespace {

struct Flist_Record {
  std::int32_t Els;
  std::int32_t Nbr;
};

Tables::Table<Flist_Record, Iir_Flist, 4, 32> Flist_Table;
Tables::Table<Iir, std::int32_t, 0, 128> Flist_Elements;
// Freed flists are kept by length. Entry len holds lengths 0 to 15, linked through their Nbr
// field. Entry 16 holds all longer ones, linked through their first element so that Nbr still
// records the length.
Iir_Flist Free_Flists[17] = {};

Flist_Record& F(Iir_Flist l) {
  HDL_CHECK(l >= 4 && l <= Flist_Table.Last());
  return Flist_Table[l];
}

void Clear(Iir_Flist l, std::int32_t len) {
  std::int32_t els = Flist_Table[l].Els;
  for (std::int32_t i = 0; i < len; i++) Flist_Elements[els + i] = Nodes::Null_Iir;
}

}  // namespace

Iir_Flist Create_Flist(std::int32_t len) {
  HDL_CHECK(len >= 0);
  if (len < 16 && Free_Flists[len] != 0) {
    Iir_Flist r = Free_Flists[len];
    Free_Flists[len] = Flist_Table[r].Nbr;
    Flist_Table[r].Nbr = len;
    Clear(r, len);
    return r;
  }
  if (len == 0) {
    Flist_Table.Append(Flist_Record{0, 0});
    return Flist_Table.Last();
  }
  // A long flist is reused only on an exact length match: a freed flist of 20 elements is not
  // taken for a request of 18. Reused and new flists alike are cleared to Null_Iir.
  if (len >= 16) {
    Iir_Flist prev = 0;
    for (Iir_Flist r = Free_Flists[16]; r != 0;) {
      Iir_Flist next = Flist_Elements[Flist_Table[r].Els];
      if (Flist_Table[r].Nbr == len) {
        if (prev == 0)
          Free_Flists[16] = next;
        else
          Flist_Elements[Flist_Table[prev].Els] = next;
        Clear(r, len);
        return r;
      }
      prev = r;
      r = next;
    }
  }
  std::int32_t s = Flist_Elements.Allocate(static_cast<std::uint32_t>(len));
  Flist_Table.Append(Flist_Record{s, len});
  Iir_Flist r = Flist_Table.Last();
  Clear(r, len);
  return r;
}

void Destroy_Flist(Iir_Flist l) {
  Flist_Record& r = F(l);
  std::int32_t len = r.Nbr;
  if (len < 16) {
    r.Nbr = Free_Flists[len];
    Free_Flists[len] = l;
  } else {
    Flist_Elements[r.Els] = Free_Flists[16];
    Free_Flists[16] = l;
  }
}

std::int32_t Length(Iir_Flist l) { return F(l).Nbr; }

Iir Get_Nth_Element(Iir_Flist l, std::int32_t n) {
  const Flist_Record& r = F(l);
  HDL_ASSERT(n >= 0 && n < r.Nbr);
  return Flist_Elements[r.Els + n];
}

void Set_Nth_Element(Iir_Flist l, std::int32_t n, Iir e) {
  const Flist_Record& r = F(l);
  HDL_ASSERT(n >= 0 && n < r.Nbr);
  Flist_Elements[r.Els + n] = e;
}

}  // namespace Vhdl::Flists
