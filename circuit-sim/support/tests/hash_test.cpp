/*
 * Checks the chained hash table in its string, pointer and integer key forms. It covers sizing and
 * growth, unique and non-unique inserts, lookups and deletes, insertion-order enumeration with a
 * built-in cursor or caller iterators, merging, release callbacks and the stderr diagnostics.
 * Every table comes from a cvhash_init variant and is released with cvhash_free or
 * cvhash_free_all. Those take optional release functions that are run on stored entries.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "alloc.h"
#include "hash.h"

namespace {

// Turns a small integer into a distinct data pointer, so data can be compared without allocating.
void* tag(std::intptr_t v) { return reinterpret_cast<void*>(v); }

// String tables get prime bucket counts, with 7 as the minimum, so a request of 8 gives 11.
// Pointer and integer tables round up to a power of two with a minimum of 4.
TEST(Hash, InitialSizes) {
  struct Case {
    cvhash_table* t;
    int want;
    const char* what;
  } cases[] = {
      {cvhash_init(0), 7, "string 0"},
      {cvhash_init(7), 7, "string 7"},
      {cvhash_init(8), 11, "string 8"},
      {cvhash_init_pointer(8), 16, "pointer 8"},
      {cvhash_init_pointer(0), 4, "pointer 0"},
      {cvhash_init_integer(7), 8, "integer 7"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(cvhash_get_size(c.t), c.want) << c.what;
    cvhash_free(c.t, nullptr, nullptr);
  }
  EXPECT_EQ(cvhash_table_size(3), 7);
  EXPECT_EQ(cvhash_table_size_pow2(-1), 4);
  EXPECT_EQ(cvhash_table_size_pow2(1), 4);
}

// The result is strictly greater than its argument: 7 gives 11, not 7.
TEST(Hash, NextPrime) {
  const std::pair<int, int> cases[] = {{8, 11}, {10, 13}, {14, 17}, {22, 29}, {7, 11}, {1228, 1231},
                                       {1500000, 1500007}};
  for (auto [n, want] : cases) EXPECT_EQ(cvhash_next_prime(n), want) << "next prime of " << n;
}

// Seven buckets at the default density of 4 hold 27 entries. The 28th insert, reaching 4×7,
// triggers growth to 17, which equals cvhash_next_prime(14), the prime after twice the old size.
TEST(Hash, StringTableGrowsOnTwentyEighthInsert) {
  cvhash_table* t = cvhash_init(7);
  char key[16];
  for (int i = 1; i <= 27; ++i) {
    std::snprintf(key, sizeof key, "k%d", i);
    ASSERT_EQ(cvhash_insert(t, key, tag(i)), nullptr);
  }
  EXPECT_EQ(cvhash_get_size(t), 7);
  cvhash_insert(t, "k28", tag(28));
  EXPECT_EQ(cvhash_get_size(t), 17);
  EXPECT_EQ(cvhash_count(t), 28);
  for (int i = 1; i <= 28; ++i) {
    std::snprintf(key, sizeof key, "k%d", i);
    EXPECT_EQ(cvhash_find(t, key), tag(i)) << key;
  }
  cvhash_free(t, nullptr, nullptr);
}

// cvhash_init makes a unique table. Inserting an existing key returns the stored data, leaves the
// count at 1 and keeps the old data.
TEST(Hash, UniqueInsertAndFindFlag) {
  cvhash_table* t = cvhash_init(0);
  std::string k = "node1";
  EXPECT_EQ(cvhash_insert(t, k.c_str(), tag(1)), nullptr);
  k[0] = 'X';  // the table keeps its own copy of the key
  EXPECT_EQ(cvhash_insert(t, "node1", tag(2)), tag(1));
  EXPECT_EQ(cvhash_count(t), 1);
  cvhash_insert(t, "nulldata", nullptr);
  bool found = false;
  // A found flag is needed because null data and a missing key both return null.
  EXPECT_EQ(cvhash_find_flag(t, "nulldata", &found), nullptr);
  EXPECT_TRUE(found);
  EXPECT_EQ(cvhash_find_flag(t, "absent", &found), nullptr);
  EXPECT_FALSE(found);
  cvhash_free(t, nullptr, nullptr);
}

TEST(Hash, DuplicatesInNonUniqueTable) {
  // Flags of 0 make the table non-unique, so equal keys are stored side by side.
  cvhash_table* t = cvhash_init_full(nullptr, nullptr, 8, 4, 2.0, 0);
  cvhash_insert(t, "dup", tag(1));
  cvhash_insert(t, "dup", tag(2));
  EXPECT_EQ(cvhash_count(t), 2);
  EXPECT_EQ(cvhash_find(t, "dup"), tag(2));  // the later insert sits at the chain head
  bool found = false;
  // cvhash_find_again_flag continues past the previous match in the chain. After the last match it
  // returns null and clears the flag.
  EXPECT_EQ(cvhash_find_again_flag(t, "dup", &found), tag(1));
  EXPECT_TRUE(found);
  EXPECT_EQ(cvhash_find_again_flag(t, "dup", &found), nullptr);
  EXPECT_FALSE(found);
  // Deleting by key and data removes only the entry holding that data. It returns 1 the first time
  // and 0 once nothing matches.
  EXPECT_EQ(cvhash_delete_item(t, "dup", tag(1)), 1);
  EXPECT_EQ(cvhash_delete_item(t, "dup", tag(1)), 0);
  EXPECT_EQ(cvhash_find(t, "dup"), tag(2));
  cvhash_free(t, nullptr, nullptr);
}

TEST(Hash, DeleteFormsAndThreadOrder) {
  cvhash_table* t = cvhash_init_pointer(0);
  int objs[6];
  for (int i = 0; i < 6; ++i) cvhash_insert(t, &objs[i], tag(i + 1));
  // cvhash_delete returns the removed entry's data, or null when the key is absent.
  EXPECT_EQ(cvhash_delete(t, &objs[0]), tag(1));
  EXPECT_EQ(cvhash_delete(t, &objs[0]), nullptr);
  EXPECT_EQ(cvhash_delete(t, &objs[5]), tag(6));
  // For a key that is no longer present, cvhash_delete_special hands back the key pointer.
  EXPECT_EQ(cvhash_delete_special(t, &objs[0]), &objs[0]);
  std::vector<std::intptr_t> seen;
  // Passing true restarts the walk from the first entry. Passing false continues it. The walk
  // follows insertion order over the four entries left.
  for (void* d = cvhash_enumerate(t, true); d; d = cvhash_enumerate(t, false))
    seen.push_back(reinterpret_cast<std::intptr_t>(d));
  EXPECT_EQ(seen, (std::vector<std::intptr_t>{2, 3, 4, 5}));
  EXPECT_EQ(cvhash_enumerate(t, false), nullptr);
  cvhash_free(t, nullptr, nullptr);

  cvhash_table* mt = cvhash_init_pointer(0);  // the memory tracker's use: null data
  cvhash_insert(mt, &objs[1], nullptr);
  // Here the entry exists with null data. The call returns null but still removes it, as the count
  // of 0 shows.
  EXPECT_EQ(cvhash_delete_special(mt, &objs[1]), nullptr);
  EXPECT_EQ(cvhash_count(mt), 0);
  cvhash_free(mt, nullptr, nullptr);
}

TEST(Hash, ResizeKeepsEverythingAndFollowsEnumeration) {
  cvhash_table* t = cvhash_init_integer(0);  // 4 buckets, grows at 16 entries
  for (int i = 0; i < 15; ++i) cvhash_insert(t, cvhash_int_key(i), tag(i + 100));
  void* key = nullptr;
  EXPECT_EQ(cvhash_enumeratek(t, &key, true), tag(100));
  EXPECT_EQ(key, cvhash_int_key(0));
  cvhash_insert(t, cvhash_int_key(15), tag(115));  // grows during the enumeration
  EXPECT_GT(cvhash_get_size(t), 4);
  std::vector<std::intptr_t> rest;
  while (void* d = cvhash_enumeratek(t, &key, false)) rest.push_back(reinterpret_cast<std::intptr_t>(d) - 100);
  EXPECT_EQ(key, nullptr);
  // After the resize the thread runs in the old bucket order (each chain newest first); the
  // cursor stayed on entry 0, the last of old bucket 0.
  EXPECT_EQ(rest, (std::vector<std::intptr_t>{13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3}));
  // The rebuild keeps every key-data pair reachable by lookup.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(cvhash_find(t, cvhash_int_key(i)), tag(i + 100)) << i;
  cvhash_free(t, nullptr, nullptr);
}

TEST(Hash, ReentrantEnumerationAndMerge) {
  cvhash_table* t = cvhash_init(0);
  cvhash_entry* it = nullptr;
  // On an empty table the walk ends at once and the iterator stays null.
  EXPECT_EQ(cvhash_enumerateRE(t, &it), nullptr);
  EXPECT_EQ(it, nullptr);
  testing::internal::CaptureStderr();
  // A null iterator pointer is refused with a message on stderr, not dereferenced.
  EXPECT_EQ(cvhash_enumerateRE(t, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR[cvhash_enumerateRE]:Null iterator pointer.\n");
  cvhash_insert(t, "a", tag(1));
  cvhash_insert(t, "b", tag(2));
  cvhash_insert(t, "c", tag(3));
  // Two walks at once.
  cvhash_entry* i1 = nullptr;
  cvhash_entry* i2 = nullptr;
  EXPECT_EQ(cvhash_enumerateRE(t, &i1), tag(1));
  // Each iterator keeps its own position, so advancing i2 twice leaves i1 where it was.
  EXPECT_EQ(cvhash_enumerateRE(t, &i2), tag(1));
  EXPECT_EQ(cvhash_enumerateRE(t, &i2), tag(2));
  void* k = nullptr;
  // The key form advances the same iterator i1 and also returns the table's own copy of the key.
  EXPECT_EQ(cvhash_enumeratekRE(t, &k, &i1), tag(2));
  EXPECT_STREQ(static_cast<char*>(k), "b");

  // Merging into null creates a new table holding all of t's entries, which leaves t usable and
  // freed separately.
  cvhash_table* m = cvhash_merge(nullptr, t);
  EXPECT_EQ(cvhash_count(m), 3);
  EXPECT_EQ(cvhash_find(m, "c"), tag(3));
  cvhash_table* other = cvhash_init(0);
  cvhash_insert(other, "c", tag(30));
  cvhash_insert(other, "d", tag(4));
  cvhash_merge(m, other);
  EXPECT_EQ(cvhash_count(m), 4);
  EXPECT_EQ(cvhash_find(m, "c"), tag(3));  // unique: the existing data stays
  // Reset empties the table but leaves it ready for new inserts.
  cvhash_reset(m, nullptr, nullptr);
  EXPECT_EQ(cvhash_count(m), 0);
  EXPECT_EQ(cvhash_find(m, "a"), nullptr);
  cvhash_insert(m, "again", tag(9));
  EXPECT_EQ(cvhash_find(m, "again"), tag(9));
  cvhash_free(m, nullptr, nullptr);
  cvhash_free(other, nullptr, nullptr);
  cvhash_free(t, nullptr, nullptr);
}

int g_freed = 0;
// Counts each release call before freeing with tfree, so tests can see how many stored objects
// were handed back.
void count_free(void* p) {
  ++g_freed;
  tfree(p);
}

TEST(Hash, ReleaseFunctionsAndDensity) {
  cvhash_table* t = cvhash_init(0);
  cvhash_insert(t, "x", tmalloc(8));
  cvhash_insert(t, "y", tmalloc(8));
  g_freed = 0;
  // With a data release function, reset calls it once for each of the two entries.
  cvhash_reset(t, count_free, nullptr);
  EXPECT_EQ(g_freed, 2);
  // Passing 0 reports the density as 4, and passing 2 reports 2. From then on growth comes at 2
  // entries per bucket.
  EXPECT_EQ(cvhash_set_density(t, 0), 4);
  EXPECT_EQ(cvhash_set_density(t, 2), 2);
  for (int i = 0; i < 14; ++i) cvhash_insert(t, std::to_string(i).c_str(), tmalloc(4));
  EXPECT_EQ(cvhash_get_size(t), 17);  // 7 buckets x density 2 reached at 14
  // The data here came from tmalloc, and cvhash_free_all disposes of it along with the table.
  cvhash_free_all(t);

  cvhash_table* p = cvhash_init_pointer(0);
  void* key = tmalloc(4);
  cvhash_insert(p, key, tmalloc(4));
  g_freed = 0;
  // The pointer table stores both a tmalloc'd key and tmalloc'd data, and the two release
  // functions together run twice.
  cvhash_free(p, count_free, count_free);
  EXPECT_EQ(g_freed, 2);
}

TEST(Hash, DumpLayout) {
  // Integer keys that are multiples of 4 all land in bucket 0 of a 4-bucket table.
  cvhash_table* t = cvhash_init_integer(0);
  for (int k : {20, 16, 12, 8, 4}) cvhash_insert(t, cvhash_int_key(k), nullptr);
  auto show = [](void*) -> const char* { return "#"; };
  testing::internal::CaptureStderr();
  cvhash_dump(t, show);
  std::string got = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got,
            "Dump of hashtable containing 5 entries...\n"
            "Table is 125.00% full\n"
            " [    0]: key:0x4 # key:0x8 #\n\t key:0xc # key:0x10 # key:0x14 #\n");
  testing::internal::CaptureStderr();
  cvhash_distribution(t);
  got = testing::internal::GetCapturedStderr();
  // One bucket holds all 5 entries and the other three are empty, hence min 0, max 5 and 1 of 4
  // nonzero.
  EXPECT_NE(got.find("[cvhash_distribution]:min:0 max:5 nonzero avg:5.000000\n"), std::string::npos) << got;
  EXPECT_NE(got.find("nonzero entries:1 / 4\n"), std::string::npos) << got;
  cvhash_free(t, nullptr, nullptr);

  cvhash_table* s = cvhash_init(0);
  cvhash_insert(s, "name", nullptr);
  testing::internal::CaptureStderr();
  // With no display function the dump prints the key followed by a data field.
  cvhash_dump(s, nullptr);
  got = testing::internal::GetCapturedStderr();
  EXPECT_NE(got.find(" key:name  data:"), std::string::npos) << got;
  cvhash_free(s, nullptr, nullptr);
}

}  // namespace

#include <strings.h>

namespace {

// A case-blind table through caller hash and compare functions.
unsigned nocase_hash(const cvhash_table* t, const void* key) {
  // Folds case before a base-31 polynomial hash, so keys that compare equal under strcasecmp land
  // in the same bucket. The modulo uses the table's current size, so results stay in range after
  // growth.
  unsigned h = 0;
  for (const char* s = static_cast<const char*>(key); *s; ++s) h = 31u * h + static_cast<unsigned>(std::tolower(*s));
  return h % static_cast<unsigned>(cvhash_get_size(t));
}
int nocase_cmp(const void* a, const void* b) {
  // Must agree with nocase_hash: any two keys this calls equal must hash to the same bucket.
  return strcasecmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

TEST(Hash, CallerFunctions) {
  cvhash_table* t = cvhash_init_full(nocase_cmp, nocase_hash, 10, 2, 2.0, CVHASH_UNIQUE);
  // A requested size of 10 rounds up to the prime 13.
  EXPECT_EQ(cvhash_get_size(t), 13);
  // The array is static because the table keeps these very pointers, so the keys must outlive the
  // table.
  static const char* names[] = {"Vdd", "GND", "out", "In1", "in2", "NET7", "x1.a", "x1.b"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(cvhash_insert(t, names[i], tag(i + 1)), nullptr);
  EXPECT_EQ(cvhash_insert(t, "vdd", tag(99)), tag(1)) << "keys compare without case";
  EXPECT_EQ(cvhash_find(t, "gnd"), tag(2));
  EXPECT_EQ(cvhash_find(t, "X1.B"), tag(8));
  EXPECT_EQ(cvhash_count(t), 8);
  // Caller keys are not copied: the table holds the caller's pointers.
  void* key = nullptr;
  cvhash_enumeratek(t, &key, true);
  bool is_caller_pointer = false;
  for (const char* n : names) is_caller_pointer |= key == n;
  EXPECT_TRUE(is_caller_pointer);
  cvhash_free(t, nullptr, nullptr);
}

}  // namespace
