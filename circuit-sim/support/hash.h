#pragma once
// The simulator's general hash table: chained buckets plus a thread through all entries in
// insertion order. Keys are strings (copied by the table), pointers or integers (the caller's),
// or anything with caller-supplied hash and compare functions. Tables grow, never shrink.

#include <cstdint>

struct cvhash_table;

// Compare: 0 when STORED and KEY are equal. Hash: the bucket index of KEY in TABLE.
using cvhash_compare_fn = int (*)(const void* stored, const void* key);
using cvhash_hash_fn = unsigned (*)(const cvhash_table* table, const void* key);
using cvhash_release_fn = void (*)(void* p);
// Text shown for an entry's data by cvhash_dump (borrowed, not freed).
using cvhash_print_fn = const char* (*)(void* data);

// Markers in place of the functions: keys are pointers (hashed by address) or integers
// (hashed by value), equal when identical. Null functions mean string keys.
inline const cvhash_hash_fn CVHASH_FUNC_PTR = reinterpret_cast<cvhash_hash_fn>(~std::uintptr_t{0});
inline const cvhash_hash_fn CVHASH_FUNC_INT = reinterpret_cast<cvhash_hash_fn>(~std::uintptr_t{1});
inline const cvhash_compare_fn CVHASH_CMP_PTR = reinterpret_cast<cvhash_compare_fn>(~std::uintptr_t{0});
inline const cvhash_compare_fn CVHASH_CMP_INT = reinterpret_cast<cvhash_compare_fn>(~std::uintptr_t{1});

// Flags of cvhash_init_full.
enum : unsigned { CVHASH_UNIQUE = 1, CVHASH_POWER_OF_TWO = 2 };

struct cvhash_entry {
  void* key;
  void* data;
  cvhash_entry* chain;        // next entry in the same bucket
  cvhash_entry* thread_next;  // insertion order
  cvhash_entry* thread_prev;
};

struct cvhash_table {
  cvhash_entry** buckets;
  cvhash_entry* thread_head;
  cvhash_entry* thread_tail;
  cvhash_entry* enum_cursor;
  cvhash_entry* search_cursor;
  cvhash_compare_fn compare;
  cvhash_hash_fn hash;
  double growth_factor;
  int32_t size;
  int32_t max_density;
  int32_t count;
  int32_t threshold;
  bool power_of_two;
  bool unique;
};

// String table (keys copied), unique, prime sizing.
cvhash_table* cvhash_init(int size);
// Pointer-key and integer-key tables, unique, power-of-two sizing.
cvhash_table* cvhash_init_pointer(int size);
cvhash_table* cvhash_init_integer(int size);
cvhash_table* cvhash_init_full(cvhash_compare_fn compare, cvhash_hash_fn hash, int size,
                               int max_density, double growth, unsigned flags);
int cvhash_table_size(int n);
int cvhash_table_size_pow2(int n);
// The next prime above N (at least N + 2) found by trial division over the odd primes to 1229.
int cvhash_next_prime(int n);

// Null when a new entry was made; in a unique table the data of an existing equal key.
void* cvhash_insert(cvhash_table* table, const void* key, void* data);
void* cvhash_find(cvhash_table* table, const void* key);
void* cvhash_find_flag(cvhash_table* table, const void* key, bool* found);
void* cvhash_find_again(cvhash_table* table, const void* key);
void* cvhash_find_again_flag(cvhash_table* table, const void* key, bool* found);
void* cvhash_delete(cvhash_table* table, const void* key);
// As cvhash_delete, but gives KEY itself when absent.
void* cvhash_delete_special(cvhash_table* table, const void* key);
int cvhash_delete_item(cvhash_table* table, const void* key, const void* data);
int cvhash_count(const cvhash_table* table);
int cvhash_get_size(const cvhash_table* table);
int cvhash_set_density(cvhash_table* table, int n);
cvhash_table* cvhash_merge(cvhash_table* destination, const cvhash_table* source);

// Enumeration in thread order with the table's own cursor (START true begins at the head).
void* cvhash_enumerate(cvhash_table* table, bool start);
void* cvhash_enumeratek(cvhash_table* table, void** key, bool start);
// Re-entrant forms: *ITERATOR (null to begin) holds the position.
void* cvhash_enumerateRE(const cvhash_table* table, cvhash_entry** iterator);
void* cvhash_enumeratekRE(const cvhash_table* table, void** key, cvhash_entry** iterator);

void cvhash_reset(cvhash_table* table, cvhash_release_fn free_data, cvhash_release_fn free_key);
void cvhash_free(cvhash_table* table, cvhash_release_fn free_data, cvhash_release_fn free_key);
// Frees every data with tfree, then the table.
void cvhash_free_all(cvhash_table* table);

void cvhash_dump(const cvhash_table* table, cvhash_print_fn print_data);
void cvhash_distribution(const cvhash_table* table);

// Integer keys travel in the key pointer.
inline const void* cvhash_int_key(std::intptr_t k) { return reinterpret_cast<const void*>(k); }
