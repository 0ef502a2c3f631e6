#pragma once
// Growable arrays of plain records addressed by a 32-bit index (every table of the HDL
// compiler). `Dyn_Table` is the array itself, to be declared wherever the table lives;
// `Table` is one process-wide instance with its initial length fixed. Tables grow by
// doubling and never shrink; identities of elements are their indexes, never their
// addresses, since growth may move the whole storage.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/types.h"

namespace Dyn_Tables {

template <class T, class Index, Index Low_Bound>
class Dyn_Table {
  static_assert(std::is_trivially_copyable_v<T>, "table elements are copied bytewise");
  static_assert(sizeof(Index) == 4, "table indexes are 32-bit");

 public:
  using Element_Type = T;
  using Index_Type = Index;
  static constexpr Index First = Low_Bound;

  Dyn_Table() = default;
  Dyn_Table(const Dyn_Table&) = delete;
  Dyn_Table& operator=(const Dyn_Table&) = delete;
  Dyn_Table(Dyn_Table&& o) noexcept : table_(o.table_), length_(o.length_), last_pos_(o.last_pos_) {
    o.table_ = nullptr;
    o.length_ = o.last_pos_ = 0;
  }
  Dyn_Table& operator=(Dyn_Table&& o) noexcept {
    if (this != &o) {
      Free();
      table_ = o.table_;
      length_ = o.length_;
      last_pos_ = o.last_pos_;
      o.table_ = nullptr;
      o.length_ = o.last_pos_ = 0;
    }
    return *this;
  }
  ~Dyn_Table() { Free(); }

  // Gives the table storage for INITIAL elements when it has none; always empties it.
  void Init(std::uint32_t initial) {
    if (table_ == nullptr) {
      length_ = initial;
      table_ = static_cast<T*>(std::malloc(sizeof(T) * (initial == 0 ? 1 : initial)));
      if (table_ == nullptr) length_ = 0;
    }
    last_pos_ = 0;
  }

  // Room for NUM more elements, count unchanged.
  void Reserve(std::uint32_t num) { Grow(num); }

  // Room for NUM more elements, then count += NUM (new elements undefined).
  void Increase_Length(std::uint32_t num) {
    Grow(num);
    last_pos_ += num;
  }
  void Increment_Last() { Increase_Length(1); }
  void Decrement_Last() { --last_pos_; }

  void Set_Last(Index index) {
    std::uint32_t count = static_cast<std::uint32_t>(static_cast<std::int64_t>(index) -
                                                     static_cast<std::int64_t>(Low_Bound) + 1);
    if (count >= last_pos_)
      Increase_Length(count - last_pos_);
    else
      last_pos_ = count;
  }

  Index Last() const {
    std::int64_t v = static_cast<std::int64_t>(Low_Bound) + last_pos_ - 1;
    HDL_CHECK(v >= static_cast<std::int64_t>(std::numeric_limits<Index>::min()) &&
              v <= static_cast<std::int64_t>(std::numeric_limits<Index>::max()));
    return static_cast<Index>(v);
  }
  Index Next() const {
    std::int64_t v = static_cast<std::int64_t>(Low_Bound) + last_pos_;
    HDL_CHECK(v <= static_cast<std::int64_t>(std::numeric_limits<Index>::max()));
    return static_cast<Index>(v);
  }

  void Append(const T& value) {
    // VALUE may be an element of this table: copy it before the storage can move.
    T v = value;
    Increase_Length(1);
    table_[last_pos_ - 1] = v;
  }

  // Returns the current Next and grows the table by NUM elements for the caller to fill.
  Index Allocate(std::uint32_t num = 1) {
    Index res = Next();
    if (num != 0) Increase_Length(num);
    return res;
  }

  void Free() {
    std::free(table_);
    table_ = nullptr;
    length_ = 0;
    last_pos_ = 0;
  }

  T& operator[](Index i) { return table_[Offset(i)]; }
  const T& operator[](Index i) const { return table_[Offset(i)]; }
  // Address of the element of index I; valid until the table next grows.
  T* Address(Index i) { return table_ + Offset(i); }
  T* Data() { return table_; }
  const T* Data() const { return table_; }

  std::uint32_t Length() const { return length_; }
  std::uint32_t Last_Pos() const { return last_pos_; }
  bool Has_Storage() const { return table_ != nullptr; }

 private:
  static std::size_t Offset(Index i) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(i) - static_cast<std::int64_t>(Low_Bound));
  }

  void Grow(std::uint32_t num) {
    HDL_ASSERT_MSG(length_ != 0 && table_ != nullptr, "table used without storage");
    std::uint64_t new_last = static_cast<std::uint64_t>(last_pos_) + num;
    HDL_CHECK(new_last <= 0xffffffffull);
    if (new_last < length_) return;
    std::uint64_t len = length_;
    while (new_last >= len) {
      len *= 2;
      HDL_CHECK(len <= 0xffffffffull);
    }
    T* p = static_cast<T*>(std::realloc(table_, sizeof(T) * len));
    if (p == nullptr) throw Types::Storage_Error("table growth: out of memory", __FILE__, __LINE__);
    table_ = p;
    length_ = static_cast<std::uint32_t>(len);
  }

  T* table_ = nullptr;
  std::uint32_t length_ = 0;
  std::uint32_t last_pos_ = 0;
};

}  // namespace Dyn_Tables

namespace Tables {

// One process-wide table whose storage exists from program start (a table object declared
// at namespace scope of the owning unit).
template <class T, class Index, Index Low_Bound, std::uint32_t Table_Initial>
class Table : public Dyn_Tables::Dyn_Table<T, Index, Low_Bound> {
 public:
  Table() { Dyn_Tables::Dyn_Table<T, Index, Low_Bound>::Init(Table_Initial); }
  void Init() { Dyn_Tables::Dyn_Table<T, Index, Low_Bound>::Init(Table_Initial); }
};

}  // namespace Tables
