#pragma once
// Areapools: region allocation for the elaborator and synthesis. Objects are carved out of
// 16 KiB chunks and dropped in groups by returning a pool to a mark taken earlier.

#include <cstdint>

namespace Areapools {

struct Chunk_Type;

struct Areapool {
  Chunk_Type* First = nullptr;
  Chunk_Type* Last = nullptr;
  std::uint64_t Next_Use = 0;
};

struct Mark_Type {
  Chunk_Type* Last = nullptr;
  std::uint64_t Next_Use = 0;
};

constexpr Mark_Type Empty_Marker{};
constexpr std::uint64_t Default_Chunk_Size = 16384;

void* Allocate(Areapool& pool, std::uint64_t size, std::uint64_t align);
void Mark(Mark_Type& m, const Areapool& pool);
void Release(const Mark_Type& m, Areapool& pool);
bool Is_Empty(const Areapool& pool);
bool Is_At_Mark(const Areapool& pool, const Mark_Type& m);
// Data address of a chunk and its last index (for tests and debugging).
std::uint8_t* Chunk_Data(Chunk_Type* c);
std::uint64_t Chunk_Last(const Chunk_Type* c);
// Number of standard chunks waiting on the free list.
int Free_Chunks_Count();

}  // namespace Areapools
