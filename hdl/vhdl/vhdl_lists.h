#pragma once
// Vhdl.Lists: growable lists of nodes (appended one by one, stored in chunks of 7, read
// through an iterator). Vhdl.Flists: lists whose length is fixed at creation, stored as a
// contiguous run of elements. Both live in process-wide tables and are named by handles.

#include <cstdint>

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Lists {

using Nodes::Iir;
using Nodes::Iir_List;

struct Iterator {
  std::int32_t Chunk;
  std::int32_t Chunk_Idx;
  std::int32_t Remain;
};

constexpr int Chunk_Len = 7;

Iir_List Create_List();
void Append_Element(Iir_List l, Iir e);
void Add_Element(Iir_List l, Iir e);
Iir Get_First_Element(Iir_List l);
std::int32_t Get_Nbr_Elements(Iir_List l);
bool Is_Empty(Iir_List l);
void Destroy_List(Iir_List l);
Iterator Iterate(Iir_List l);
Iterator Iterate_Safe(Iir_List l);
inline bool Is_Valid(const Iterator& it) { return it.Remain > 0; }
Iir Get_Element(const Iterator& it);
void Set_Element(const Iterator& it, Iir e);
inline void Replace_Element(const Iterator& it, Iir e) { Set_Element(it, e); }
void Next(Iterator& it);

void Initialize();
void Finalize();

}  // namespace Vhdl::Lists

namespace Vhdl::Flists {

using Nodes::Iir;
using Nodes::Iir_Flist;

Iir_Flist Create_Flist(std::int32_t len);
void Destroy_Flist(Iir_Flist l);
std::int32_t Length(Iir_Flist l);
inline std::int32_t Flast(Iir_Flist l) { return Length(l) - 1; }
Iir Get_Nth_Element(Iir_Flist l, std::int32_t n);
void Set_Nth_Element(Iir_Flist l, std::int32_t n, Iir e);

}  // namespace Vhdl::Flists
