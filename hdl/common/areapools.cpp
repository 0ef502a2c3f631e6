/*
 * Implements region allocation. A pool is a chain of chunks running back from pool.Last through
 * Prev, and Next_Use is the offset of the first free byte in the newest chunk. Allocate bumps
 * Next_Use or pushes a new chunk. Mark records (Last, Next_Use), and Release frees each chunk
 * newer than the mark and fills released bytes with 0xDE. Default-size chunks go to one
 * process-wide free list for reuse instead of back to malloc.
 */
#include "common/areapools.h"

#include <cstdlib>
#include <cstring>

#include "common/types.h"

namespace Areapools {

// Last is the index of the last data byte. The 16-byte header keeps the data at the same 16-byte
// alignment as the malloc block.
struct Chunk_Type {
  std::uint64_t Last;
  Chunk_Type* Prev;
  // The data bytes follow the header.
};
static_assert(sizeof(Chunk_Type) == 16);

namespace {
Chunk_Type* Free_List = nullptr;

Chunk_Type* New_Chunk(std::uint64_t size) {
  // Any request up to the default size gets a recycled chunk or a full default chunk, so such
  // chunks always have Last == 16383, which Release tests.
  if (size <= Default_Chunk_Size) {
    if (Free_List != nullptr) {
      Chunk_Type* c = Free_List;
      Free_List = c->Prev;
      return c;
    }
    size = Default_Chunk_Size;
  }
  // Rounds the size up to a multiple of 16 and adds the header: a 100-byte request becomes 16384 +
  // 16 = 16400 bytes.
  std::uint64_t block = ((size + 15) & ~std::uint64_t{15}) + sizeof(Chunk_Type);
  void* p = std::malloc(static_cast<std::size_t>(block));
  if (p == nullptr) throw Types::Storage_Error("areapool: out of memory", __FILE__, __LINE__);
  Chunk_Type* c = static_cast<Chunk_Type*>(p);
  c->Last = size - 1;
  c->Prev = nullptr;
  return c;
}
}  // namespace

std::uint8_t* Chunk_Data(Chunk_Type* c) { return reinterpret_cast<std::uint8_t*>(c) + sizeof(Chunk_Type); }
std::uint64_t Chunk_Last(const Chunk_Type* c) { return c->Last; }

void* Allocate(Areapool& pool, std::uint64_t size, std::uint64_t align) {
  if (pool.Last != nullptr) {
    // ALIGN must be a power of two for this mask: Next_Use 13 with align 8 gives 16.
    std::uint64_t res = (pool.Next_Use + align - 1) & ~(align - 1);
    if (res + size <= pool.Last->Last) {
      pool.Next_Use = res + size;
      return Chunk_Data(pool.Last) + res;
    }
  }
  Chunk_Type* c = New_Chunk(size);
  c->Prev = pool.Last;
  pool.Last = c;
  if (pool.First == nullptr) pool.First = c;
  // A new chunk's allocation starts at offset 0, so it needs no padding.
  pool.Next_Use = size;
  return Chunk_Data(c);
}

void Mark(Mark_Type& m, const Areapool& pool) {
  m.Last = pool.Last;
  m.Next_Use = pool.Next_Use;
}

void Release(const Mark_Type& m, Areapool& pool) {
  bool freed = false;
  Chunk_Type* c = pool.Last;
  while (c != m.Last) {
    HDL_ASSERT_MSG(c != nullptr, "areapool: mark not in this pool");
    Chunk_Type* prev = c->Prev;
    std::memset(Chunk_Data(c), 0xDE, static_cast<std::size_t>(c->Last + 1));
    if (c->Last == Default_Chunk_Size - 1) {
      c->Prev = Free_List;
      Free_List = c;
    } else {
      std::free(c);
    }
    freed = true;
    c = prev;
  }
  // The chunk holding the mark is poisoned from the mark to its end when newer chunks were freed,
  // because its fill level is no longer known. Otherwise it is poisoned up to pool.Next_Use.
  if (m.Last != nullptr && m.Next_Use != 0) {
    std::uint64_t end = freed ? m.Last->Last + 1 : pool.Next_Use;
    if (end > m.Next_Use) std::memset(Chunk_Data(m.Last) + m.Next_Use, 0xDE, static_cast<std::size_t>(end - m.Next_Use));
  }
  pool.Last = m.Last;
  pool.Next_Use = m.Next_Use;
}

bool Is_Empty(const Areapool& pool) { return pool.Last == nullptr; }

bool Is_At_Mark(const Areapool& pool, const Mark_Type& m) {
  return pool.Last == m.Last && pool.Next_Use == m.Next_Use;
}

int Free_Chunks_Count() {
  int n = 0;
  for (Chunk_Type* c = Free_List; c != nullptr; c = c->Prev) n++;
  return n;
}

}  // namespace Areapools
