/*
 * A chained hash table whose entries sit in two lists at once: a bucket chain, used for lookup,
 * and a doubly linked thread, used to enumerate and to free. Every path that adds an entry goes
 * through link_entry, and every path that takes one out goes through unlink_entry, so both lists
 * and the count stay in step. The table has two cursors, search_cursor and enum_cursor, which
 * deletion adjusts. String tables own copies of their keys, while pointer and integer keys stay
 * the caller's. Growth happens only inside cvhash_insert, once the count reaches size times
 * max_density.
 */
#include "hash.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "alloc.h"

namespace {

// The first 200 odd primes (3 .. 1229), the divisors of cvhash_next_prime.
constexpr std::array<int, 200> k_odd_primes = [] {
  std::array<int, 200> p{};
  int count = 0;
  // Only odd candidates from 3 are tested, and only odd divisors up to the square root, so 2 never
  // enters the table.
  for (int c = 3; count < 200; c += 2) {
    bool prime = true;
    for (int d = 3; d * d <= c; d += 2)
      if (c % d == 0) {
        prime = false;
        break;
      }
    if (prime) p[count++] = c;
  }
  return p;
}();
// Pins the table's last entry, the largest divisor cvhash_next_prime will try.
static_assert(k_odd_primes[199] == 1229);

// A null hash marks a string table: its keys are copied on insert and freed by the table.
bool is_string_table(const cvhash_table* t) { return t->hash == nullptr; }

unsigned bucket_of(const cvhash_table* t, const void* key) {
  if (t->hash == nullptr) {
    // String hash h = 9h + c over signed chars, taken modulo the size; for example "ab" gives 97,
    // then 9*97+98 = 971, which is bucket 5 of a 7-bucket table.
    unsigned h = 0;
    for (const char* s = static_cast<const char*>(key); *s; ++s)
      h = 9u * h + static_cast<unsigned>(static_cast<signed char>(*s));
    return h % static_cast<unsigned>(t->size);
  }
  const auto k = reinterpret_cast<std::uintptr_t>(key);
  // Pointer keys drop their low four bits before masking; the mask acts as a modulus only for
  // power-of-two sizes, which cvhash_init_pointer and cvhash_init_integer select.
  if (t->hash == CVHASH_FUNC_PTR) return static_cast<unsigned>((k >> 4) & static_cast<std::uintptr_t>(t->size - 1));
  if (t->hash == CVHASH_FUNC_INT) return static_cast<unsigned>(k & static_cast<std::uintptr_t>(t->size - 1));
  return t->hash(t, key);
}

bool keys_equal(const cvhash_table* t, const void* stored, const void* key) {
  // A null compare means string keys, compared by content; the pointer and integer markers compare
  // by identity.
  if (t->compare == nullptr) return std::strcmp(static_cast<const char*>(stored), static_cast<const char*>(key)) == 0;
  if (t->compare == CVHASH_CMP_PTR || t->compare == CVHASH_CMP_INT) return stored == key;
  return t->compare(stored, key) == 0;
}

int bucket_count(int n, bool pow2) { return pow2 ? cvhash_table_size_pow2(n) : cvhash_table_size(n); }

// Links ENTRY at the head of its bucket chain and the tail of the thread.
void link_entry(cvhash_table* t, cvhash_entry* e) {
  // New entries go to the head of the chain, so a lookup meets the latest equal key first. The
  // count rises here, so any caller that relinks existing entries must clear it first.
  const unsigned b = bucket_of(t, e->key);
  e->chain = t->buckets[b];
  t->buckets[b] = e;
  e->thread_next = nullptr;
  e->thread_prev = t->thread_tail;
  if (t->thread_tail)
    t->thread_tail->thread_next = e;
  else
    t->thread_head = e;
  t->thread_tail = e;
  ++t->count;
}

// Rebuilds the buckets at the size computed for N. Entries keep their identity, so the
// cursors stay on the same key and data; the thread follows the old bucket order.
void resize(cvhash_table* t, int n) {
  cvhash_entry** old = t->buckets;
  const int old_size = t->size;
  t->size = bucket_count(n, t->power_of_two);
  t->buckets = TMALLOC(cvhash_entry*, t->size);
  // The count and the thread are cleared because link_entry counts and threads every relinked
  // entry again.
  t->count = 0;
  t->thread_head = t->thread_tail = nullptr;
  // The threshold follows the new size; for example 17 buckets at density 4 give 68.
  t->threshold = t->size * t->max_density;
  for (int i = 0; i < old_size; ++i) {
    cvhash_entry* e = old[i];
    while (e) {
      cvhash_entry* next = e->chain;
      link_entry(t, e);
      e = next;
    }
  }
  tfree(old);
}

// CHAIN_PREV is the entry before E in bucket B, or null when E is the bucket head.
void unlink_entry(cvhash_table* t, cvhash_entry* e, cvhash_entry* chain_prev, unsigned b) {
  if (chain_prev)
    chain_prev->chain = e->chain;
  else
    t->buckets[b] = e->chain;
  if (e->thread_prev)
    e->thread_prev->thread_next = e->thread_next;
  else
    t->thread_head = e->thread_next;
  if (e->thread_next)
    e->thread_next->thread_prev = e->thread_prev;
  else
    t->thread_tail = e->thread_prev;
  // Keep the cursors off freed memory: an enumeration goes on after the entry's predecessor.
  if (t->search_cursor == e) t->search_cursor = nullptr;
  // Leaving the cursor on the predecessor makes the next cvhash_enumeratek call return E's
  // successor.
  if (t->enum_cursor == e) t->enum_cursor = e->thread_prev;
  if (is_string_table(t)) tfree(e->key);
  tfree(e);
  --t->count;
}

// Finds the first entry matching KEY (and DATA when MATCH_DATA) and unlinks it; returns
// whether one was found and its data in *DATA_OUT.
bool remove_first(cvhash_table* t, const void* key, bool match_data, const void* data, void** data_out) {
  // Only the first match in chain order is removed, which in a non-unique table is the most
  // recently linked equal key.
  const unsigned b = bucket_of(t, key);
  cvhash_entry* prev = nullptr;
  for (cvhash_entry* e = t->buckets[b]; e; prev = e, e = e->chain) {
    if (keys_equal(t, e->key, key) && (!match_data || e->data == data)) {
      if (data_out) *data_out = e->data;
      unlink_entry(t, e, prev, b);
      return true;
    }
  }
  return false;
}

}  // namespace

int cvhash_next_prime(int n) {
  // An even N is first made odd, so candidates stay odd; for example N = 8 becomes 9 and the first
  // candidate is 11, and N = 7 tries 9 (divisible by 3) and then returns 11.
  if (n % 2 == 0) ++n;
  int candidate = n + 2;
  for (;;) {
    bool prime = true;
    for (int p : k_odd_primes) {
      // Once p squared exceeds the candidate, no smaller divisor was found, so the candidate
      // counts as prime.
      if (candidate < p * p) break;
      if (candidate % p == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return candidate;
    candidate += 2;
  }
}

// Small requests all get 7 buckets; from 8 upward the result is the prime after N (for example 8
// gives 11).
int cvhash_table_size(int n) { return n < 8 ? 7 : cvhash_next_prime(n); }

// The result is the power of two above N's highest set bit, so it is strictly greater than N, with
// at least 4: 5 gives 8, 8 gives 16 and 1 gives 4.
int cvhash_table_size_pow2(int n) {
  if (n <= 0) return 4;
  int bits = 0;
  for (unsigned u = static_cast<unsigned>(n); u; u >>= 1) ++bits;
  const int size = 1 << bits;
  return size < 4 ? 4 : size;
}

cvhash_table* cvhash_init_full(cvhash_compare_fn compare, cvhash_hash_fn hash, int size,
                               int max_density, double growth, unsigned flags) {
  cvhash_table* t = TMALLOC(cvhash_table, 1);
  t->compare = compare;
  t->hash = hash;
  t->growth_factor = growth;
  t->unique = (flags & CVHASH_UNIQUE) != 0;
  t->power_of_two = (flags & CVHASH_POWER_OF_TWO) != 0;
  // A zero or negative density falls back to 4 entries per bucket on average before growth.
  t->max_density = max_density > 0 ? max_density : 4;
  t->size = bucket_count(size, t->power_of_two);
  t->threshold = t->size * t->max_density;
  t->buckets = TMALLOC(cvhash_entry*, t->size);
  return t;
}

cvhash_table* cvhash_init(int size) {
  return cvhash_init_full(nullptr, nullptr, size, 4, 2.0, CVHASH_UNIQUE);
}

cvhash_table* cvhash_init_pointer(int size) {
  return cvhash_init_full(CVHASH_CMP_PTR, CVHASH_FUNC_PTR, size, 4, 2.0, CVHASH_UNIQUE | CVHASH_POWER_OF_TWO);
}

cvhash_table* cvhash_init_integer(int size) {
  return cvhash_init_full(CVHASH_CMP_INT, CVHASH_FUNC_INT, size, 4, 2.0, CVHASH_UNIQUE | CVHASH_POWER_OF_TWO);
}

void* cvhash_insert(cvhash_table* t, const void* key, void* data) {
  const unsigned b = bucket_of(t, key);
  // In a unique table an equal key is not replaced. Its data is returned, the search cursor is
  // left on it and nothing changes.
  if (t->unique) {
    for (cvhash_entry* e = t->buckets[b]; e; e = e->chain)
      if (keys_equal(t, e->key, key)) {
        t->search_cursor = e;
        return e->data;
      }
  }
  cvhash_entry* e = TMALLOC(cvhash_entry, 1);
  if (is_string_table(t)) {
    const char* s = static_cast<const char*>(key);
    e->key = copy_string_n(s, std::strlen(s));
  } else {
    e->key = const_cast<void*>(key);
  }
  e->data = data;
  link_entry(t, e);
  // Growth is checked after linking; for example a 7-bucket string table reaches its threshold of
  // 28 on the 28th insert and is rebuilt at cvhash_table_size(14) = 17 buckets.
  if (t->count >= t->threshold) resize(t, static_cast<int>(t->size * t->growth_factor));
  return nullptr;
}

void* cvhash_find_flag(cvhash_table* t, const void* key, bool* found) {
  for (cvhash_entry* e = t->buckets[bucket_of(t, key)]; e; e = e->chain)
    if (keys_equal(t, e->key, key)) {
      t->search_cursor = e;
      if (found) *found = true;
      return e->data;
    }
  // A miss clears the cursor, so a following cvhash_find_again returns null.
  t->search_cursor = nullptr;
  if (found) *found = false;
  return nullptr;
}

void* cvhash_find(cvhash_table* t, const void* key) { return cvhash_find_flag(t, key, nullptr); }

// Continues down the same chain from the last match. It is useful only after cvhash_find, or after
// an insert that hit an existing key, and with non-unique tables, where equal keys share a chain.
void* cvhash_find_again_flag(cvhash_table* t, const void* key, bool* found) {
  if (found) *found = false;
  if (!t->search_cursor) return nullptr;
  for (cvhash_entry* e = t->search_cursor->chain; e; e = e->chain)
    if (keys_equal(t, e->key, key)) {
      t->search_cursor = e;
      if (found) *found = true;
      return e->data;
    }
  // When no further match exists, the cursor stays where it was and *FOUND stays false.
  return nullptr;
}

void* cvhash_find_again(cvhash_table* t, const void* key) { return cvhash_find_again_flag(t, key, nullptr); }

void* cvhash_delete(cvhash_table* t, const void* key) {
  void* data = nullptr;
  remove_first(t, key, false, nullptr, &data);
  return data;
}

void* cvhash_delete_special(cvhash_table* t, const void* key) {
  void* data = nullptr;
  // Returning KEY on a miss lets callers tell absence apart from an entry whose data is null.
  if (!remove_first(t, key, false, nullptr, &data)) return const_cast<void*>(key);
  return data;
}

int cvhash_delete_item(cvhash_table* t, const void* key, const void* data) {
  // DATA is matched by pointer identity, so among equal keys only the entry holding exactly that
  // data is removed.
  return remove_first(t, key, true, data, nullptr) ? 1 : 0;
}

int cvhash_count(const cvhash_table* t) { return t->count; }
int cvhash_get_size(const cvhash_table* t) { return t->size; }

int cvhash_set_density(cvhash_table* t, int n) {
  // A new density takes effect at the next insert; the table is not resized here.
  if (n > 0) {
    t->max_density = n;
    t->threshold = n * t->size;
    return n;
  }
  return t->max_density;
}

// A null DESTINATION gets a table with SOURCE's functions, size, density, growth and flags.
cvhash_table* cvhash_merge(cvhash_table* dst, const cvhash_table* src) {
  if (!dst) {
    unsigned flags = (src->unique ? CVHASH_UNIQUE : 0u) | (src->power_of_two ? CVHASH_POWER_OF_TWO : 0u);
    dst = cvhash_init_full(src->compare, src->hash, src->size, src->max_density, src->growth_factor, flags);
  }
  // Entries go in thread order through cvhash_insert, so a unique destination keeps its own data
  // for keys it already has, and a string destination copies the keys again.
  for (const cvhash_entry* e = src->thread_head; e; e = e->thread_next) cvhash_insert(dst, e->key, e->data);
  return dst;
}

void* cvhash_enumeratek(cvhash_table* t, void** key, bool start) {
  // The cursor belongs to the table, so only one enumeration through this form can be in progress
  // per table; a call with START false and no cursor returns null.
  cvhash_entry* e = start ? t->thread_head : (t->enum_cursor ? t->enum_cursor->thread_next : nullptr);
  t->enum_cursor = e;
  if (key) *key = e ? e->key : nullptr;
  return e ? e->data : nullptr;
}

void* cvhash_enumerate(cvhash_table* t, bool start) { return cvhash_enumeratek(t, nullptr, start); }

namespace {
// The position lives in *IT, so several walks can run at once over a const table.
void* enumerate_re(const cvhash_table* t, void** key, cvhash_entry** it, const char* name) {
  if (!it) {
    std::fprintf(stderr, "ERROR[%s]:Null iterator pointer.\n", name);
    return nullptr;
  }
  // A null *IT starts at the thread head; afterwards *IT points at the entry just returned, and it
  // becomes null at the end.
  cvhash_entry* e = *it ? (*it)->thread_next : t->thread_head;
  *it = e;
  if (key) *key = e ? e->key : nullptr;
  return e ? e->data : nullptr;
}
}  // namespace

void* cvhash_enumerateRE(const cvhash_table* t, cvhash_entry** it) {
  return enumerate_re(t, nullptr, it, "cvhash_enumerateRE");
}

void* cvhash_enumeratekRE(const cvhash_table* t, void** key, cvhash_entry** it) {
  return enumerate_re(t, key, it, "cvhash_enumeratekRE");
}

void cvhash_reset(cvhash_table* t, cvhash_release_fn free_data, cvhash_release_fn free_key) {
  // Walks the thread, not the buckets, so each entry is visited exactly once; the bucket array and
  // its size are kept for reuse.
  cvhash_entry* e = t->thread_head;
  while (e) {
    cvhash_entry* next = e->thread_next;
    if (free_data) free_data(e->data);
    // String keys are always freed by the table, and FREE_KEY is used only for other key kinds.
    if (is_string_table(t))
      tfree(e->key);
    else if (free_key)
      free_key(e->key);
    tfree(e);
    e = next;
  }
  std::memset(t->buckets, 0, sizeof(cvhash_entry*) * static_cast<size_t>(t->size));
  t->count = 0;
  t->thread_head = t->thread_tail = nullptr;
  t->enum_cursor = t->search_cursor = nullptr;
}

void cvhash_free(cvhash_table* t, cvhash_release_fn free_data, cvhash_release_fn free_key) {
  if (!t) return;
  cvhash_reset(t, free_data, free_key);
  tfree(t->buckets);
  tfree(t);
}

void cvhash_free_all(cvhash_table* t) { cvhash_free(t, tfree, nullptr); }

void cvhash_dump(const cvhash_table* t, cvhash_print_fn print_data) {
  std::fprintf(stderr, "Dump of hashtable containing %d entries...\n", t->count);
  // The percentage is entries per bucket times 100, so it can exceed 100 because buckets hold up
  // to max_density entries before growth.
  std::fprintf(stderr, "Table is %4.2f%% full\n", t->count * 100.0 / t->size);
  for (int i = 0; i < t->size; ++i) {
    const cvhash_entry* e = t->buckets[i];
    if (!e) continue;
    std::fprintf(stderr, " [%5d]:", i);
    for (int k = 0; e; e = e->chain, ++k) {
      // A chain line breaks after its second entry and then after every third (k = 2, 5, 8, ...).
      if (k >= 2 && (k - 2) % 3 == 0) std::fprintf(stderr, "\n\t");
      if (is_string_table(t))
        std::fprintf(stderr, " key:%s ", static_cast<const char*>(e->key));
      else
        std::fprintf(stderr, " key:%p ", e->key);
      if (print_data)
        std::fprintf(stderr, "%s", print_data(e->data));
      else
        std::fprintf(stderr, " data:%p ", e->data);
    }
    std::fprintf(stderr, "\n");
  }
}

void cvhash_distribution(const cvhash_table* t) {
  // TARGET is the mean chain length; the squared deviations from it over all buckets, divided by
  // the entry count, give the printed variance.
  const double target = static_cast<double>(t->count) / t->size;
  long min = 0, max = 0, nonzero = 0;
  double sum = 0.0;
  for (int i = 0; i < t->size; ++i) {
    long len = 0;
    for (const cvhash_entry* e = t->buckets[i]; e; e = e->chain) ++len;
    if (i == 0) min = max = len;
    if (len == 0) min = 0;
    if (len < min) min = len;
    if (len > max) max = len;
    if (len > 0) ++nonzero;
    sum += (len - target) * (len - target);
  }
  const double avg = nonzero ? static_cast<double>(t->count) / nonzero : 0.0;
  const double variance = t->count ? sum / t->count : 0.0;
  std::fprintf(stderr, "[%s]:min:%ld max:%ld nonzero avg:%f\n", "cvhash_distribution", min, max, avg);
  std::fprintf(stderr, "  variance:%f std dev:%f target:%f nonzero entries:%ld / %ld\n", variance,
               std::sqrt(variance), target, nonzero, static_cast<long>(t->size));
}
