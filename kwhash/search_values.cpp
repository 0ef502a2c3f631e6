// The associated-values search: duplicate chains, the steps that fix the values of a few
// characters at a time, and the final hash values.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "options.h"
#include "search.h"

namespace kwhash {

namespace {

// Rotates X left by N bits. N must lie between 1 and 63, since a shift by 64 is undefined; the
// only call passes 9.
std::uint64_t rotate_left(std::uint64_t x, unsigned int n) { return (x << n) | (x >> (64 - n)); }

// Writes the low byte of each selected character value to stderr, with no separator or quoting,
// for the link and debugging reports.
void print_selchars(const KeywordExt* k) {
  for (unsigned int c : k->_selchars) std::fputc(static_cast<int>(c & 0xff), stderr);
}

}  // namespace

// The phases share the object's state and must run in this order: prepare_search_tables, reached
// through search_best_asso_values, selects characters with the key positions and increments chosen
// just before it, and finish computes the final hash values from the associated values the search
// leaves.
void Asso_Search::search() {
  survey_keywords();
  choose_key_positions();
  choose_alpha_increments();
  search_best_asso_values();
  finish();
}

// Largest hash a keyword can reach while every associated value lies below _max_asso_value,
// counting _max_selchars_length characters. With the length included, a longest keyword of 10,
// _max_asso_value 64 and 3 characters, it is 10 + 63 * 3 = 199. It is recomputed whenever
// _max_asso_value grows.
void Asso_Search::recompute_max_hash_value() {
  _max_hash_value = (_hash_includes_length ? _max_key_length : 0) +
                    static_cast<int>(_max_asso_value - 1) * _max_selchars_length;
}

void Asso_Search::prepare_search_tables() {
  // An empty unification table is passed on as null.
  const unsigned int* unify = _alpha_unify.empty() ? nullptr : _alpha_unify.data();
  for (KeywordExt_List* l = _head; l; l = l->_next)
    l->_keyword->select_chars_multiset(_key_positions, unify, _alpha_increments.data());

  // Used below as the largest number of times one keyword may hold a character, which sizes the
  // tables of refine_partition and count_split_pairs.
  _max_selchars_length =
      static_cast<int>(_key_positions.get_size() - _key_positions.first_index_for_length(_max_key_length));

  // Every keyword starts unlinked; each duplicate found below takes one away.
  _non_linked_keys = _total_keys;
  _total_duplicates = 0;
  {
    // The table lives only in this block, so the DEBUG dump below must stay inside it.
    Hash_Table table(static_cast<unsigned int>(_total_keys), !_hash_includes_length);
    const bool report = !options.is_set(DUP) || options.is_set(DEBUG);
    // PREV always points at the link that holds L, so a duplicate's node can be cut out of the
    // list in place.
    KeywordExt_List** prev = &_head;
    for (KeywordExt_List* l = _head; l;) {
      KeywordExt* k = l->_keyword;
      // A null result means no earlier keyword had the same key, so K stays in the list with an
      // empty chain.
      KeywordExt* first = table.find_or_insert(k);
      if (!first) {
        k->_duplicate_link = nullptr;
        prev = &l->_next;
        l = l->_next;
        continue;
      }
      ++_total_duplicates;
      --_non_linked_keys;
      *prev = l->_next;  // the node leaves the list; its keyword joins FIRST's chain
      l = l->_next;
      // K goes directly after FIRST, so a chain holds the later duplicates newest first: with A,
      // then B and C matching A, the chain reads A, C, B.
      k->_duplicate_link = first->_duplicate_link;
      first->_duplicate_link = k;
      if (report) {
        std::fprintf(stderr, "Key link: \"%.*s\" = \"%.*s\", with key set \"", k->_text_length, k->_text,
                     first->_text_length, first->_text);
        print_selchars(k);
        std::fprintf(stderr, "\".\n");
      }
    }
    if (options.is_set(DEBUG)) table.dump();
  }

  // Without DUP, any duplicate ends the program with exit status 1 after the hint; with DUP the
  // search goes on over the list without them.
  if (_total_duplicates > 0) {
    if (options.is_set(DUP)) {
      std::fprintf(stderr, "%d input keys have identical hash values, examine output carefully...\n",
                   _total_duplicates);
    } else {
      std::fprintf(stderr, "%d input keys have identical hash values,\n", _total_duplicates);
      std::fprintf(stderr, options.is_set(POSITIONS) ? "try different key positions or use option -D.\n"
                                                     : "use option -D.\n");
      std::exit(1);
    }
  }

  // Counts each selected character of the remaining keywords, repeats included: selected
  // characters a, a, b add 2 to a. Characters left at zero are skipped when steps are built and
  // given a fixed value in finish.
  _occurrences.assign(_alpha_size, 0);
  for (KeywordExt_List* l = _head; l; l = l->_next)
    for (unsigned int c : l->_keyword->_selchars) ++_occurrences[c];

  _asso_values.assign(_alpha_size, 0);
  // partition_by_pending writes pending characters by index, so each keyword needs room for all of
  // its selected characters.
  for (KeywordExt_List* l = _head; l; l = l->_next)
    l->_keyword->_pending_selchars.assign(l->_keyword->_selchars.size(), 0);

  // The range of values is the smallest power of two above the scaled key count, since the search
  // keeps values in range with the mask m - 1. For example, 100 keys with size multiple 1 give
  // 128, and exactly 128 keys give 256. A zero product is raised to 1, which gives 2.
  int n = static_cast<int>(static_cast<float>(_non_linked_keys) * options.get_size_multiple());
  if (n == 0) n = 1;
  _max_asso_value = 1;
  while (_max_asso_value <= static_cast<unsigned int>(n)) _max_asso_value *= 2;
  recompute_max_hash_value();
  // One entry per possible hash value, 0 through _max_hash_value.
  _bool_array = std::make_unique<Bool_Array>(static_cast<unsigned int>(_max_hash_value + 1));

  if (options.is_set(DEBUG)) {
    std::fprintf(stderr, "\nbool array size = %d, total bytes = %d\n", _max_hash_value + 1, _max_hash_value + 1);
    std::fprintf(stderr,
                 "total non-linked keys = %d\nmaximum associated value is %d\n"
                 "maximum size of generated hash table is %d\n",
                 _non_linked_keys, static_cast<int>(_max_asso_value), _max_hash_value);
    // Width of the longest selected-character set, used to right-align that column.
    int width = 0;
    for (KeywordExt_List* l = _head; l; l = l->_next) width = std::max(width, l->_keyword->selchars_length());
    std::fprintf(stderr, "\ndumping the keyword list without duplicates\n");
    std::fprintf(stderr, "keyword #, %*s, keyword\n", width, "keysig");
    int number = 0;
    for (KeywordExt_List* l = _head; l; l = l->_next) {
      const KeywordExt* k = l->_keyword;
      std::fprintf(stderr, "%9d, ", ++number);
      for (int j = k->selchars_length(); j < width; ++j) std::fputc(' ', stderr);
      print_selchars(k);
      std::fprintf(stderr, ", %.*s\n", k->_text_length, k->_text);
    }
    std::fprintf(stderr, "\nend of keyword list\n\n");
  }

  // The clock seeds rand only when random values will be drawn: in random mode, or when a zero
  // jump makes the search add random amounts. An initial value of -1 marks that each starting
  // value comes from rand.
  if (options.is_set(RANDOM) || options.get_jump() == 0) std::srand(static_cast<unsigned int>(std::time(nullptr)));
  _initial_asso_value = options.is_set(RANDOM) ? -1 : options.get_initial_asso_value();
  _jump = options.get_jump();
}

// Groups the listed keywords by their pending characters, which are the selected characters marked
// in LATER, kept in selected order. Keywords share a class only when these sequences are equal,
// and a keyword with none pending has signature 0. With LATER all false, as search_asso_values
// first calls it, every keyword falls into one class.
Partition Asso_Search::partition_by_pending(const std::vector<bool>& later) {
  Partition partition;
  // Classes keyed by the signature of their pending characters; a signature may be shared
  // by several classes, which are then told apart by comparing the characters.
  std::unordered_multimap<std::uint64_t, std::size_t> by_signature;
  by_signature.reserve(static_cast<std::size_t>(_non_linked_keys) * 2);
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    KeywordExt* k = l->_keyword;
    unsigned int n = 0;
    std::uint64_t s = 0;
    for (unsigned int c : k->_selchars) {
      if (!later[c]) continue;
      // Writes into the buffer sized in prepare_search_tables; only the first N entries mean
      // anything afterwards.
      k->_pending_selchars[n++] = c;
    }
    k->_pending_selchars_length = n;
    if (n > 0) {
      // The signature starts from the count and mixes each character in by rotating and adding.
      // Equal sequences always get equal signatures, so comparing within one signature is enough.
      s = n;
      for (unsigned int i = 0; i < n; ++i)
        s = rotate_left(s, 9) + static_cast<std::uint32_t>(k->_pending_selchars[i] * 641u);
    }
    k->_pending_signature = s;

    bool placed = false;
    auto range = by_signature.equal_range(s);
    for (auto it = range.first; it != range.second; ++it) {
      // Every member of a class has the same sequence, so its first keyword stands for all of
      // them.
      Keyword_Class& cls = partition[it->second];
      const KeywordExt* other = cls.front();
      if (other->_pending_selchars_length == n &&
          std::equal(k->_pending_selchars.begin(), k->_pending_selchars.begin() + n, other->_pending_selchars.begin())) {
        cls.push_back(k);
        placed = true;
        break;
      }
    }
    if (!placed) {
      by_signature.emplace(s, partition.size());
      partition.push_back(Keyword_Class{k});
    }
  }
  // The sort is stable, so classes of equal size stay in the order their first keywords appear in
  // the list.
  std::stable_sort(partition.begin(), partition.end(),
                   [](const Keyword_Class& a, const Keyword_Class& b) { return a.size() > b.size(); });
  return partition;
}

Partition Asso_Search::refine_partition(const Partition& partition, unsigned int c,
                                        const std::unordered_map<const KeywordExt*, std::size_t>& position) const {
  // Each class splits by how often its keywords hold C, keeping list order within the parts;
  // the parts are ordered as partition_by_pending orders its classes (larger first, then by
  // their first keyword's place in the list).
  Partition parts;
  std::vector<std::size_t> first;
  // Indexed by how often a keyword holds C, so no keyword may hold it more than
  // _max_selchars_length times. A value of -1 means the current class has no part for that count
  // yet.
  std::vector<int> part_of(static_cast<std::size_t>(_max_selchars_length) + 1, -1);
  std::vector<unsigned int> used;
  for (const Keyword_Class& cls : partition) {
    for (KeywordExt* k : cls) {
      unsigned int times = 0;
      for (unsigned int x : k->_selchars) times += (x == c);
      if (part_of[times] < 0) {
        part_of[times] = static_cast<int>(parts.size());
        used.push_back(times);
        parts.emplace_back();
        // Classes keep list order, so the first keyword seen for a part is its earliest, and its
        // list position breaks size ties below. Every listed keyword must be in POSITION, or at
        // throws.
        first.push_back(position.at(k));
      }
      parts[static_cast<std::size_t>(part_of[times])].push_back(k);
    }
    // Only the entries this class used are reset, so the cost follows the keywords rather than the
    // width of PART_OF.
    for (unsigned int t : used) part_of[t] = -1;
    used.clear();
  }
  std::vector<std::size_t> order(parts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return parts[a].size() != parts[b].size() ? parts[a].size() > parts[b].size() : first[a] < first[b];
  });
  Partition sorted;
  sorted.reserve(parts.size());
  for (std::size_t i : order) sorted.push_back(std::move(parts[i]));
  return sorted;
}

// Gives, for each character, the number of ordered pairs of keywords in one class that hold it a
// different number of times, so each splitting pair counts twice. Take a class of 4 where one
// keyword lacks c, two hold it once and one holds it twice: 16 - 1 - (4 + 1) = 10, its 5 splitting
// pairs counted twice. search_asso_values picks the character with the smallest sum.
std::vector<std::uint64_t> Asso_Search::count_split_pairs(const Partition& partition) const {
  // Per class: how many keywords hold each character how often (the selected characters
  // are sorted, so each character is one run). A character absent from a class splits none
  // of its pairs, so only the characters met are settled at the end of the class.
  const std::size_t width = static_cast<std::size_t>(_max_selchars_length) + 1;
  std::vector<std::uint64_t> sums(_alpha_size, 0), squares(_alpha_size, 0);
  std::vector<unsigned int> holders(_alpha_size, 0), counts(_alpha_size * width, 0);
  std::vector<std::size_t> touched;
  std::vector<unsigned int> chars;
  for (const Keyword_Class& cls : partition) {
    for (const KeywordExt* k : cls) {
      const std::vector<unsigned int>& sel = k->_selchars;
      for (std::size_t i = 0; i < sel.size();) {
        std::size_t j = i + 1;
        while (j < sel.size() && sel[j] == sel[i]) ++j;
        const unsigned int c = sel[i];
        const std::size_t at = c * width + (j - i);
        // TOUCHED and CHARS record first uses, so only those slots are settled and reset after the
        // class.
        if (counts[at]++ == 0) touched.push_back(at);
        if (holders[c]++ == 0) chars.push_back(c);
        i = j;
      }
    }
    for (std::size_t at : touched) {
      // at / width recovers the character. SQUARES gathers, over the multiplicities, the squared
      // number of keywords holding C that many times.
      squares[at / width] += std::uint64_t{counts[at]} * counts[at];
      counts[at] = 0;
    }
    const std::uint64_t size = cls.size();
    for (unsigned int c : chars) {
      // Pairs with equal counts are the pairs of keywords that lack C plus, for each multiplicity,
      // the pairs that share it. All other ordered pairs of the class split.
      const std::uint64_t without = size - holders[c];
      sums[c] += size * size - without * without - squares[c];
      holders[c] = squares[c] = 0;
    }
    touched.clear();
    chars.clear();
  }
  return sums;
}

// The full hash from the current associated values; a character selected twice adds its value
// twice.
int Asso_Search::compute_hash(const KeywordExt* k) const {
  int sum = _hash_includes_length ? k->_text_length : 0;
  for (unsigned int c : k->_selchars) sum += _asso_values[c];
  return sum;
}

// Flattens a step's classes for has_collision. Each kept keyword gets a BASE: its length, if
// hashed, plus the values of characters already fixed. It also gets one entry in REFS, an index
// into the step's changing characters, per occurrence of a changing character. Characters in
// _later_before are left out, since every keyword of a class holds them equally. CLASS_START and
// FIRST_REF index into BASE and REFS.
void Asso_Search::prepare_step_keys(const Search_Step& step, Step_Keys& keys) const {
  // Which changing character a character value is, if any.
  std::vector<int> changing_index(_alpha_size, -1);
  for (std::size_t i = 0; i < step._changing.size(); ++i) changing_index[step._changing[i]] = static_cast<int>(i);
  keys.base.clear();
  keys.first_ref.clear();
  keys.refs.clear();
  keys.class_start.clear();
  keys.multi.clear();
  // A class of one keyword can never hold a collision: only the debugging run, which reports
  // its passes over every class, keeps them.
  const bool all = options.is_set(DEBUG);
  for (const Keyword_Class& cls : step._partition) {
    if (cls.size() < 2 && !all) continue;
    // MULTI holds indices into CLASS_START, not into the partition, since skipped classes leave
    // gaps.
    if (cls.size() >= 2) keys.multi.push_back(static_cast<unsigned int>(keys.class_start.size()));
    keys.class_start.push_back(static_cast<unsigned int>(keys.base.size()));
    for (const KeywordExt* k : cls) {
      int base = _hash_includes_length ? k->_text_length : 0;
      keys.first_ref.push_back(static_cast<unsigned int>(keys.refs.size()));
      for (unsigned int c : k->_selchars) {
        if (step._later_before[c]) continue;
        if (changing_index[c] >= 0)
          keys.refs.push_back(static_cast<unsigned int>(changing_index[c]));
        else
          base += _asso_values[c];  // fixed by an earlier step
      }
      keys.base.push_back(base);
    }
  }
  // Closing entries, so the ranges of the last class and the last keyword end where the arrays do.
  keys.class_start.push_back(static_cast<unsigned int>(keys.base.size()));
  keys.first_ref.push_back(static_cast<unsigned int>(keys.refs.size()));
  // The forbidden-value table is used only with one changing character outside DEBUG; otherwise
  // has_collision computes the hashes.
  keys.single = step._changing.size() == 1 && !options.is_set(DEBUG);
  if (keys.single) prepare_forbidden_values(keys);
}

// With one changing character of value V, a keyword's hash is its base plus V times the
// number of times it holds the character; two keywords of a class meet at the V that makes
// those equal. Every such V is found once per step, pair by pair within the classes, so a
// trial value costs one look-up however large the classes are.
void Asso_Search::prepare_forbidden_values(Step_Keys& keys) const {
  keys.always = false;
  // Every value that makes two hashes meet is at most the largest base.
  int largest = 0;
  for (int b : keys.base) largest = std::max(largest, b);
  keys.forbidden.assign(static_cast<std::size_t>(largest) / 64 + 1, 0);
  std::uint64_t* bits = keys.forbidden.data();
  const std::size_t words = keys.forbidden.size();
  std::vector<std::uint64_t> fixed_bits(words, 0);
  std::vector<std::pair<int, int>> held;  // (base, times) of a class's keywords that hold it
  std::vector<int> fixed;                 // hashes of the class's other keywords
  // For each class, KEYS.ALWAYS is set when some pair collides whatever the value, and every value
  // that makes some pair meet is marked in FORBIDDEN.
  for (unsigned int cls : keys.multi) {
    held.clear();
    fixed.clear();
    for (unsigned int i = keys.class_start[cls]; i < keys.class_start[cls + 1]; ++i) {
      // The number of refs is how many times the keyword holds the changing character; with none,
      // its hash stays fixed at BASE.
      const int times = static_cast<int>(keys.first_ref[i + 1] - keys.first_ref[i]);
      if (times == 0)
        fixed.push_back(keys.base[i]);
      else
        held.emplace_back(keys.base[i], times);
    }
    std::sort(fixed.begin(), fixed.end());
    // Two equal fixed hashes collide for any value.
    if (std::adjacent_find(fixed.begin(), fixed.end()) != fixed.end()) keys.always = true;
    // Large classes of many fixed keywords take the differences a word of values at a time.
    const bool dense = 8 * fixed.size() > words;
    if (dense)
      for (int h : fixed) fixed_bits[static_cast<std::size_t>(h) / 64] |= std::uint64_t{1} << (h % 64);
    auto forbid = [bits](int value) {
      if (value < 0) return;  // associated values are never negative
      const auto v = static_cast<std::size_t>(value);
      bits[v / 64] |= std::uint64_t{1} << (v % 64);
    };
    for (std::size_t a = 0; a < held.size(); ++a) {
      const auto [base, times] = held[a];
      if (times == 1 && dense) {
        // V = h - base for every fixed h: the fixed bitmap shifted down by BASE.
        const std::size_t q = static_cast<std::size_t>(base) / 64, r = static_cast<std::size_t>(base) % 64;
        for (std::size_t w = 0; w + q < words; ++w) {
          std::uint64_t v = fixed_bits[w + q] >> r;
          // The neighbouring word fills the top R bits; R = 0 is excluded, since a shift by 64 is
          // undefined.
          if (r && w + q + 1 < words) v |= fixed_bits[w + q + 1] << (64 - r);
          bits[w] |= v;
        }
      } else if (times == 1) {
        // Starting at BASE keeps the differences nonnegative.
        for (auto h = std::lower_bound(fixed.begin(), fixed.end(), base); h != fixed.end(); ++h) forbid(*h - base);
      } else {
        // A keyword holding the character TIMES times meets fixed hash h only when h - base is a
        // multiple of TIMES; forbid drops negative quotients.
        for (int h : fixed)
          if ((h - base) % times == 0) forbid((h - base) / times);
      }
      for (std::size_t b = a + 1; b < held.size(); ++b) {
        // Two holders meet where their base + times * V agree, so V = db / dt. With equal counts
        // they meet either never or, with equal bases, always.
        const int dt = times - held[b].second, db = held[b].first - base;
        if (dt == 0) {
          if (db == 0) keys.always = true;
        } else if (db % dt == 0) {
          forbid(db / dt);
        }
      }
    }
    // Clearing just the bits that were set leaves FIXED_BITS all zero for the next class without
    // sweeping it.
    if (dense)
      for (int h : fixed) fixed_bits[static_cast<std::size_t>(h) / 64] = 0;
  }
}

// Reports whether the current values make two keywords of one class of STEP hash alike.
// FIRST_CLASS is an index into KEYS.MULTI that the caller keeps across calls, and it marks where
// the next check starts.
bool Asso_Search::has_collision(const Search_Step& step, const Step_Keys& keys, unsigned int& first_class) {
  const unsigned int* changing = step._changing.data();
  auto collides = [&](unsigned int cls) {
    // Hashes from different classes may be equal, so the bit array starts empty for each class.
    // Each hash indexes the array, which grow_bool_array keeps sized to _max_hash_value + 1.
    _bool_array->clear_all();
    for (unsigned int i = keys.class_start[cls]; i < keys.class_start[cls + 1]; ++i) {
      int h = keys.base[i];
      for (unsigned int r = keys.first_ref[i]; r < keys.first_ref[i + 1]; ++r) h += _asso_values[changing[keys.refs[r]]];
      if (_bool_array->test_and_set(static_cast<unsigned int>(h))) return true;
    }
    return false;
  };
  if (options.is_set(DEBUG)) {
    // Every class in partition order, so the collision detector's report counts its passes
    // the same way on every run.
    const unsigned int classes = static_cast<unsigned int>(keys.class_start.size()) - 1;
    for (unsigned int cls = 0; cls < classes; ++cls)
      if (collides(cls)) return true;
    return false;
  }
  // One look-up in the table built by prepare_forbidden_values.
  if (keys.single)
    return keys.always || keys.is_forbidden(_asso_values[changing[0]]);
  // Only whether some class collides matters, so the classes of one keyword are skipped and
  // the class that collided last is tried first: it usually collides again.
  const unsigned int n = static_cast<unsigned int>(keys.multi.size());
  for (unsigned int j = 0; j < n; ++j) {
    // Wraps around: with 5 classes and FIRST_CLASS 3, the order is 3, 4, 0, 1, 2.
    unsigned int at = first_class + j < n ? first_class + j : first_class + j - n;
    if (collides(keys.multi[at])) {
      first_class = at;
      return true;
    }
  }
  return false;
}

// Called after _max_asso_value doubles; the old array is released before the larger one is
// allocated.
void Asso_Search::grow_bool_array() {
  recompute_max_hash_value();
  _bool_array.reset();
  _bool_array = std::make_unique<Bool_Array>(static_cast<unsigned int>(_max_hash_value + 1));
  if (options.is_set(DEBUG))
    std::fprintf(stderr, "\nbool array size = %d, total bytes = %d\n", _max_hash_value + 1, _max_hash_value + 1);
}

// Prints each step's changing characters as characters, then the keywords of each of its classes.
void Asso_Search::debug_dump_steps(const std::vector<Search_Step>& steps) const {
  unsigned int number = 0;
  for (const Search_Step& step : steps) {
    std::fprintf(stderr, "Step %u chooses _asso_values[", ++number);
    for (std::size_t i = 0; i < step._changing.size(); ++i)
      std::fprintf(stderr, i ? ",'%c'" : "'%c'", static_cast<int>(step._changing[i]));
    std::fprintf(stderr, "], expected number of iterations between %g and %g.\n", step._expected_lower,
                 step._expected_upper);
    std::fprintf(stderr, "Keyword equivalence classes:\n");
    for (const Keyword_Class& cls : step._partition) {
      std::fprintf(stderr, "\n");
      for (const KeywordExt* k : cls) std::fprintf(stderr, "  %.*s\n", k->_text_length, k->_text);
    }
    std::fprintf(stderr, "\n");
  }
}

void Asso_Search::search_asso_values() {
  // Build the steps from the last to the first: each takes the character that splits the
  // fewest pairs of keywords, with every character that leaves its partition unchanged.
  // Adding the main character splits classes by how often they hold it; the characters then
  // added with it split none, so the next step's partition is this refinement.
  std::vector<Search_Step> steps;
  // LATER marks the characters given to the steps built so far, which run after the step being
  // built. CANDIDATE is cleared for each character once it is given.
  std::vector<bool> later(_alpha_size, false), candidate(_alpha_size, true);
  std::unordered_map<const KeywordExt*, std::size_t> position;
  std::size_t at = 0;
  for (KeywordExt_List* l = _head; l; l = l->_next) position.emplace(l->_keyword, at++);
  // With LATER all false this is a single class of every keyword, so the last step to run checks
  // all keywords against each other.
  Partition p = partition_by_pending(later);
  std::vector<std::uint64_t> splits = count_split_pairs(p);
  for (;;) {
    unsigned int main_char = 0, main_split = 0;
    bool found = false;
    for (unsigned int c = 0; c < _alpha_size; ++c) {
      if (_occurrences[c] == 0 || !candidate[c]) continue;
      // Counted in 32 bits, as the search always has.
      unsigned int split = static_cast<unsigned int>(splits[c]);
      // Ties keep the lowest character value.
      if (!found || split < main_split) {
        main_char = c;
        main_split = split;
        found = true;
      }
    }
    // Every pass gives away at least its main character, so the loop ends once each occurring
    // character belongs to a step.
    if (!found) break;
    Search_Step step;
    step._later_before = later;
    Partition p2 = refine_partition(p, main_char, position);
    step._partition = std::move(p);
    later[main_char] = true;
    std::vector<std::uint64_t> splits2 = count_split_pairs(p2);
    for (unsigned int c = 0; c < _alpha_size; ++c) {
      if (_occurrences[c] == 0 || !candidate[c]) continue;
      // The main character always counts zero here, since P2 separates keywords by how often they
      // hold it, so it leaves the candidates at this point too.
      if (splits2[c] == 0) {
        later[c] = true;
        candidate[c] = false;
      }
    }
    for (unsigned int c = 0; c < _alpha_size; ++c)
      if (later[c] && !step._later_before[c]) step._changing.push_back(c);
    step._max_asso_value = _max_asso_value;
    // Both figures are only printed by debug_dump_steps.
    step._expected_lower = std::exp(static_cast<double>(main_split) / _max_hash_value);
    step._expected_upper = std::exp(static_cast<double>(main_split) / _max_asso_value);
    steps.push_back(std::move(step));
    p = std::move(p2);
    splits = std::move(splits2);
  }
  // After the reversal, the step with the finest partition runs first and the single-class step
  // runs last, so each step finds the characters it does not change already set.
  std::reverse(steps.begin(), steps.end());

  if (options.is_set(DEBUG)) debug_dump_steps(steps);

  // Characters no step sets, those with no occurrences, stay 0 rather than keep values from an
  // earlier run of search_best_asso_values.
  std::fill(_asso_values.begin(), _asso_values.end(), 0);
  unsigned int step_number = 0;
  for (Search_Step& step : steps) {
    ++step_number;
    const unsigned int k = static_cast<unsigned int>(step._changing.size());
    unsigned int m = step._max_asso_value;
    const std::vector<unsigned int>& ch = step._changing;
    // Every start is masked into 0 to m - 1: with m 128, an initial value of 200 starts at 72.
    for (unsigned int c : ch)
      _asso_values[c] = (_initial_asso_value < 0 ? std::rand() : _initial_asso_value) & static_cast<int>(m - 1);

    std::vector<unsigned int> iter(k, 0);
    // The systematic walk starts with the bound held by the last changing character; the random
    // walk starts with the first.
    unsigned int ii = _jump != 0 ? k - 1 : 0;
    unsigned int iterations = 0;
    const int jump = _jump;
    // Random mode has no natural end of its tries; past this many the range grows as in the
    // systematic mode, so an over-full range cannot stall the search.
    unsigned long random_budget = 64ul * m * k;
    // Correct because m is always a power of two. The value is converted to unsigned first, so a
    // negative sum wraps before masking and still gives its residue.
    auto mask = [&m](long v) { return static_cast<int>(static_cast<unsigned long>(v) & (m - 1)); };
    // Doubles this step's range. The bool array and _max_hash_value grow only when the range
    // passes every range used so far.
    auto grow = [&] {
      m *= 2;
      step._max_asso_value = m;
      if (m > _max_asso_value) {
        _max_asso_value = m;
        grow_bool_array();
      }
    };

    Step_Keys keys;
    prepare_step_keys(step, keys);
    unsigned int first_class = 0;
    // Each collision moves to the next trial values, until no class of the step collides.
    while (has_collision(step, keys, first_class)) {
      if (jump == 0) {
        unsigned int c = ch[ii];
        // Random walk: one changing character at a time, in turn, moves by a random amount.
        _asso_values[c] = mask(static_cast<long>(_asso_values[c]) + std::rand());
        ii = ii + 1 == k ? 0 : ii + 1;
        if (iterations + 1 >= random_budget) {
          grow();
          random_budget = iterations + 1 + 64ul * m * k;
        }
      } else {
        // Systematic walk: ITER counts the jumps added to each changing character. Every tuple of
        // counts whose largest entry is BOUND is visited once, with II as the last character
        // holding BOUND; characters before II may reach BOUND, characters after it stay below.
        // With two characters the counts go (0,0), (1,0), (0,1), (1,1), (2,0), and so on.
        unsigned int bound = iter[ii];
        bool next_found = false;
        // An odometer over the other characters, lowest index first: a character past its limit
        // takes back all its jumps, returns to 0 and carries to the next.
        for (unsigned int i = 0; i < ii && !next_found; ++i) {
          unsigned int c = ch[i];
          ++iter[i];
          _asso_values[c] = mask(static_cast<long>(_asso_values[c]) + jump);
          if (iter[i] <= bound) {
            next_found = true;
          } else {
            _asso_values[c] = mask(static_cast<long>(_asso_values[c]) - static_cast<long>(iter[i]) * jump);
            iter[i] = 0;
          }
        }
        for (unsigned int i = ii + 1; i < k && !next_found; ++i) {
          unsigned int c = ch[i];
          ++iter[i];
          _asso_values[c] = mask(static_cast<long>(_asso_values[c]) + jump);
          if (iter[i] < bound) {
            next_found = true;
          } else {
            _asso_values[c] = mask(static_cast<long>(_asso_values[c]) - static_cast<long>(iter[i]) * jump);
            iter[i] = 0;
          }
        }
        // Every tuple with its largest count at II is done, so BOUND moves to the next character;
        // after the last character, the bound itself rises.
        if (!next_found) {
          _asso_values[ch[ii]] = mask(static_cast<long>(_asso_values[ch[ii]]) - static_cast<long>(bound) * jump);
          iter[ii] = 0;
          ++ii;
          if (ii == k) {
            ii = 0;
            ++bound;
            // After m jumps a character is back at its start modulo m, so the range doubles
            // instead.
            if (bound == m) grow();
          }
          iter[ii] = bound;
          _asso_values[ch[ii]] = mask(static_cast<long>(_asso_values[ch[ii]]) + static_cast<long>(bound) * jump);
        }
      }
      ++iterations;
    }

    if (options.is_set(DEBUG)) {
      std::fprintf(stderr, "Step %u chose _asso_values[", step_number);
      for (std::size_t i = 0; i < ch.size(); ++i)
        std::fprintf(stderr, i ? ",'%c'" : "'%c'", static_cast<int>(ch[i]));
      // Counts the first trial as well, hence the added one.
      std::fprintf(stderr, "] in %u iterations.\n", iterations + 1);
    }
  }
}

// With no iteration count, the search runs once with the configured start and jump. Otherwise it
// runs once per (initial value, jump) pair and keeps the values whose full hashes repeat least,
// then those whose largest hash is smallest.
void Asso_Search::search_best_asso_values() {
  prepare_search_tables();
  const int tries = options.get_asso_iterations();
  if (tries == 0) {
    search_asso_values();
  } else {
    std::vector<int> best_values;
    int best_collisions = 0, best_max = 0;
    bool have_best = false;
    _initial_asso_value = 0;
    _jump = 1;
    // Each pass runs a full search from the current pair. The pairs then run along diagonals of
    // equal sum: (0,1), (1,1), (2,1), (0,3), (3,1), (1,3), (4,1), (2,3), (0,5).
    for (int t = 0; t < tries; ++t) {
      search_asso_values();
      _bool_array->clear_all();
      int collisions = 0, max_value = 0;
      for (KeywordExt_List* l = _head; l; l = l->_next) {
        int h = compute_hash(l->_keyword);
        // Stored on the keyword here only for scoring; finish recomputes it from the values kept.
        l->_keyword->_hash_value = h;
        // Counts each keyword whose hash an earlier keyword already took.
        if (_bool_array->test_and_set(static_cast<unsigned int>(h))) ++collisions;
        max_value = std::max(max_value, h);
      }
      if (!have_best || collisions < best_collisions || (collisions == best_collisions && max_value < best_max)) {
        best_values = _asso_values;
        best_collisions = collisions;
        best_max = max_value;
        have_best = true;
      }
      // The next (initial value, jump) pair, odd jumps only.
      if (_initial_asso_value >= 2) {
        _initial_asso_value -= 2;
        _jump += 2;
      } else {
        _initial_asso_value += _jump;
        _jump = 1;
      }
    }
    // The defaults are restored, and the best values replace those of the last run.
    _initial_asso_value = 0;
    _jump = 1;
    _asso_values = best_values;
  }
  // Pending characters are needed only during the search; shrink_to_fit asks for their memory
  // back.
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    l->_keyword->_pending_selchars.clear();
    l->_keyword->_pending_selchars.shrink_to_fit();
  }
}

// Sets the final hash value of each remaining keyword and orders the list with hash_value_less. It
// then gives values to unused and unified characters. A repeated hash here ends the program with
// exit status 1.
void Asso_Search::finish() {
  _bool_array->clear_all();
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    KeywordExt* k = l->_keyword;
    k->_hash_value = compute_hash(k);
    if (_bool_array->test_and_set(static_cast<unsigned int>(k->_hash_value))) {
      std::fprintf(stderr, "\nInternal error, unexpected duplicate hash code\n");
      std::fprintf(stderr, options.is_set(POSITIONS) ? "try options -m or -r, or use new key positions.\n\n"
                                                     : "try options -m or -r.\n\n");
      std::exit(1);
    }
  }
  _head = sort_list(_head, hash_value_less);

  int largest = 0;
  // Keeps the hash of the list's last node, which the sort leaves at the end; an empty list leaves
  // 0.
  for (KeywordExt_List* l = _head; l; l = l->_next) largest = l->_keyword->_hash_value;
  // Characters that no keyword selects all get one more than that hash.
  for (unsigned int c = 0; c < _alpha_size; ++c)
    if (_occurrences[c] == 0) _asso_values[c] = largest + 1;

  // Each character unified with another takes its representative's value. This runs after the step
  // above, so a unified character with no occurrences of its own still hashes like its
  // representative.
  if (!_alpha_unify.empty())
    for (unsigned int c = 0; c < _alpha_size; ++c)
      if (_alpha_unify[c] != c) _asso_values[c] = _asso_values[_alpha_unify[c]];
}

Asso_Search::~Asso_Search() {
  // The report runs whenever DEBUG is set, even if no search took place.
  if (options.is_set(DEBUG)) end_of_run_report();
}

void Asso_Search::end_of_run_report() const {
  std::fprintf(stderr, "\ndumping occurrence and associated values tables\n");
  // The size check covers a report from an object whose _occurrences was never filled.
  for (unsigned int c = 0; c < _alpha_size; ++c)
    if (_occurrences.size() > c && _occurrences[c] != 0)
      std::fprintf(stderr, "asso_values[%c] = %6d, occurrences[%c] = %6d\n", static_cast<int>(c), _asso_values[c],
                   static_cast<int>(c), _occurrences[c]);
  std::fprintf(stderr, "end table dumping\n");
  // Linked duplicates left the list, so NODES counts only the keywords that were hashed.
  int nodes = list_length(_head);
  std::fprintf(stderr,
               "\nDumping key list information:\ntotal non-static linked keywords = %d\ntotal keywords = %d\n"
               "total duplicates = %d\nmaximum key length = %d\n",
               nodes, _total_keys, _total_duplicates, _max_key_length);
  int width = 0;
  for (KeywordExt_List* l = _head; l; l = l->_next) width = std::max(width, l->_keyword->selchars_length());
  std::fprintf(stderr, "\nList contents are:\n(hash value, key length, index, %*s, keyword):\n", width, "selchars");
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    const KeywordExt* k = l->_keyword;
    std::fprintf(stderr, "%11d,%11d,%6d, ", k->_hash_value, k->_text_length, k->_final_index);
    for (int j = k->selchars_length(); j < width; ++j) std::fputc(' ', stderr);
    print_selchars(k);
    std::fprintf(stderr, ", %.*s\n", k->_text_length, k->_text);
  }
  std::fprintf(stderr, "End dumping list.\n\n");
}

}  // namespace kwhash
