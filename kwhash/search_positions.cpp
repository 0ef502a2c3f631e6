// The first stages of the search: surveying the keywords, choosing the key positions and
// the alpha increments that make permuted keywords hash apart.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>

#include "options.h"
#include "search.h"

namespace kwhash {

namespace {

unsigned char fold_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// The keywords whose selected characters (and length, unless IGNORE_LENGTH) equal an earlier
// keyword's. The position search asks this for many candidate sets, so it keeps a table of
// its own with a well-mixed hash and linear probing.
int count_selchar_duplicates(KeywordExt_List* head, int total, bool ignore_length) {
  // The table size is a power of two at least twice the keyword count, minimum 16: probing always
  // meets an empty slot, and masking stands in for modulo.
  std::size_t size = 16;
  while (size < 2 * static_cast<std::size_t>(total)) size *= 2;
  std::vector<const KeywordExt*> slots(size, nullptr);
  int count = 0;
  for (KeywordExt_List* l = head; l; l = l->_next) {
    const KeywordExt* k = l->_keyword;
    // FNV-1a over the selected characters, then over the length when it counts; the final shift
    // mixes high bits into the low bits the mask keeps.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned int c : k->_selchars) h = (h ^ c) * 0x100000001b3ull;
    if (!ignore_length) h = (h ^ static_cast<std::uint64_t>(k->_text_length)) * 0x100000001b3ull;
    h ^= h >> 29;
    std::size_t i = static_cast<std::size_t>(h) & (size - 1);
    bool duplicate = false;
    for (; slots[i]; i = (i + 1) & (size - 1)) {
      const KeywordExt* o = slots[i];
      if (o->_selchars == k->_selchars && (ignore_length || o->_text_length == k->_text_length)) {
        duplicate = true;
        break;
      }
    }
    // A match is counted, not inserted, so three keywords with equal selections count 2.
    if (duplicate)
      ++count;
    else
      slots[i] = k;
  }
  return count;
}

}  // namespace

// The later stages read the counts, lengths and _hash_includes_length set here, so this runs
// first. When all keywords have one length, length tells none apart and is left out.
void Asso_Search::survey_keywords() {
  _total_keys = 0;
  _max_key_length = 0;
  _min_key_length = INT_MAX;
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    ++_total_keys;
    int len = l->_keyword->_text_length;
    _max_key_length = std::max(_max_key_length, len);
    _min_key_length = std::min(_min_key_length, len);
  }
  if (_min_key_length == 0) {
    std::fprintf(stderr,
                 "Empty input keyword is not allowed.\n"
                 "To recognize an empty input keyword, your code should check for\n"
                 "len == 0 before calling the kwhash generated lookup function.\n");
    std::exit(1);
  }
  if (options.is_set(SEVENBIT)) {
    for (KeywordExt_List* l = _head; l; l = l->_next) {
      const KeywordExt* k = l->_keyword;
      for (int i = 0; i < k->_text_length; ++i) {
        if (static_cast<unsigned char>(k->_text[i]) >= 128) {
          std::fprintf(stderr,
                       "Option --seven-bit has been specified,\n"
                       "but keyword \"%.*s\" contains non-ASCII characters.\n"
                       "Try removing option --seven-bit.\n",
                       k->_text_length, k->_text);
          std::exit(1);
        }
      }
    }
  }
  _hash_includes_length = !options.is_set(NOLENGTH) && _min_key_length != _max_key_length;
}

// Keywords match when the characters at POSITIONS agree in order (after UNIFY, when given) and,
// when length is hashed, in length; the selections are freed after counting.
int Asso_Search::count_tuple_duplicates(const Positions& positions, const unsigned int* unify) {
  for (KeywordExt_List* l = _head; l; l = l->_next) l->_keyword->select_chars_tuple(positions, unify);
  int count = count_selchar_duplicates(_head, _total_keys, !_hash_includes_length);
  for (KeywordExt_List* l = _head; l; l = l->_next) l->_keyword->free_selchars();
  return count;
}

// The same count, with each keyword's characters selected as a multiset and shifted per position
// by INCREMENTS, so their order stops mattering.
int Asso_Search::count_multiset_duplicates(const std::vector<unsigned int>& increments) {
  std::vector<unsigned int> unify = build_unify_table(_key_positions, increments.data());
  const unsigned int* u = unify.empty() ? nullptr : unify.data();
  for (KeywordExt_List* l = _head; l; l = l->_next)
    l->_keyword->select_chars_multiset(_key_positions, u, increments.data());
  int count = count_selchar_duplicates(_head, _total_keys, !_hash_includes_length);
  for (KeywordExt_List* l = _head; l; l = l->_next) l->_keyword->free_selchars();
  return count;
}

// Empty without UPPERLOWER; otherwise lower-cases each ASCII letter over 128 or 256 entries, with
// every other value mapping to itself.
std::vector<unsigned int> Asso_Search::build_case_fold_table() const {
  if (!options.is_set(UPPERLOWER)) return {};
  unsigned int size = options.is_set(SEVENBIT) ? 128 : 256;
  std::vector<unsigned int> table(size);
  for (unsigned int c = 0; c < size; ++c) table[c] = (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return table;
}

// Empty without UPPERLOWER. Otherwise maps each shifted character value to a representative: for
// each letter at a selected position, L is its lower-case value plus the position's increment ("$"
// gets none), and L - 32, the upper-case value under the same shift, takes L's representative. 'a'
// with increment 2 gives L = 99, so entry 67 maps to 99.
std::vector<unsigned int> Asso_Search::build_unify_table(const Positions& positions, const unsigned int* increments) {
  if (!options.is_set(UPPERLOWER)) return {};
  unsigned int max_increment = 0;
  for (int i = 0; i < _max_key_length; ++i) max_increment = std::max(max_increment, increments[i]);
  unsigned int size = max_increment + (options.is_set(SEVENBIT) ? 128 : 256);
  std::vector<unsigned int> table(size);
  for (unsigned int c = 0; c < size; ++c) table[c] = c;
  for (KeywordExt_List* l = _head; l; l = l->_next) {
    const KeywordExt* k = l->_keyword;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(k->_text);
    for (unsigned int i = positions.first_index_for_length(k->_text_length); i < positions.get_size(); ++i) {
      int p = positions[i];
      unsigned char c = p == LAST_CHAR_POSITION ? text[k->_text_length - 1] : text[p];
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (!letter) continue;
      unsigned int lower = fold_ascii(c) + (p == LAST_CHAR_POSITION ? 0 : increments[p]);
      unsigned int d = table[lower];
      long u = static_cast<long>(lower) - 32;
      // Going down by 32 from L - 32, each entry still pointing at L - 32 takes the
      // representative; the walk stops at the first that does not.
      for (long a = u; a >= 0 && table[static_cast<std::size_t>(a)] == static_cast<unsigned long>(u); a -= 32)
        table[static_cast<std::size_t>(a)] = d;
    }
  }
  return table;
}

// Positions the user gave are taken as they are; otherwise a greedy search adds, removes and swaps
// positions to lower the tuple duplicate count, starting from the mandatory ones.
void Asso_Search::choose_key_positions() {
  if (options.is_set(POSITIONS)) {
    _key_positions = options.get_key_positions();
    return;
  }
  std::vector<unsigned int> fold_table = build_case_fold_table();
  const unsigned int* fold = fold_table.empty() ? nullptr : fold_table.data();
  const bool ignore_case = options.is_set(UPPERLOWER);

  // Positions without which two keywords of one length, differing in a single place that is
  // not the last, could never be told apart.
  Positions mandatory;
  if (!options.is_set(DUP)) {
    std::map<int, std::vector<const KeywordExt*>> by_length;
    for (KeywordExt_List* l = _head; l; l = l->_next)
      if (l->_keyword->_text_length >= 2) by_length[l->_keyword->_text_length].push_back(l->_keyword);
    auto same = [ignore_case](unsigned char a, unsigned char b) {
      return ignore_case ? fold_ascii(a) == fold_ascii(b) : a == b;
    };
    // Two keywords differ only at I when they are equal with I left out and differ at I:
    // per position, the keywords by their text without it.
    auto key_char = [ignore_case](const KeywordExt* k, int i) {
      unsigned char c = static_cast<unsigned char>(k->_text[i]);
      return ignore_case ? fold_ascii(c) : c;
    };
    std::unordered_map<std::string, unsigned char> seen;
    std::string key;
    // For each length and each position I, keywords are keyed by their text without I: "cat" and
    // "cut" share "ct" at I = 1 but differ there, so 1 becomes mandatory; under UPPERLOWER, "Cat"
    // and "cat" do not force it.
    for (const auto& [n, group] : by_length) {
      for (int i = 0; i < n - 1; ++i) {
        if (mandatory.contains(i)) continue;
        seen.clear();
        seen.reserve(group.size());
        for (const KeywordExt* k : group) {
          key.clear();
          for (int p = 0; p < n; ++p)
            if (p != i) key.push_back(static_cast<char>(key_char(k, p)));
          auto [it, fresh] = seen.emplace(key, key_char(k, i));
          if (!fresh && !same(it->second, key_char(k, i))) {
            mandatory.add(i);
            break;
          }
        }
      }
    }
  }

  // Candidates run from the last 0-based position of the longest keyword, capped by
  // MAX_KEY_POSITION, down to -1 for "$".
  const int imax = std::min(_max_key_length, MAX_KEY_POSITION) - 1;
  Positions current = mandatory;
  int current_duplicates = count_tuple_duplicates(current, fold);

  // Adding: take the position that removes most duplicates while that helps.
  for (;;) {
    Positions best;
    int best_duplicates = INT_MAX;
    for (int i = imax; i >= -1; --i) {
      if (current.contains(i)) continue;
      Positions trial = current;
      trial.add(i);
      int d = count_tuple_duplicates(trial, fold);
      // Only a strict gain is taken. Ties go to the smaller position, which is tried later, and
      // "$", tried last, wins only when it is strictly better.
      if (d < best_duplicates || (d == best_duplicates && i >= 0)) {
        best = trial;
        best_duplicates = d;
      }
    }
    if (best_duplicates >= current_duplicates) break;
    current = best;
    current_duplicates = best_duplicates;
  }

  // Removing: drop positions that do not help.
  for (;;) {
    Positions best;
    int best_duplicates = INT_MAX;
    for (int i = imax; i >= -1; --i) {
      if (!current.contains(i) || mandatory.contains(i)) continue;
      Positions trial = current;
      trial.remove(i);
      int d = count_tuple_duplicates(trial, fold);
      // A removal is taken even when the count stays equal, which shrinks the set; ties favour
      // dropping "$", else the largest position. Each round removes one position, so the loop
      // ends.
      if (d < best_duplicates || (d == best_duplicates && i == -1)) {
        best = trial;
        best_duplicates = d;
      }
    }
    if (best_duplicates == INT_MAX || best_duplicates > current_duplicates) break;
    current = best;
    current_duplicates = best_duplicates;
  }

  // Replacing two positions by one.
  for (;;) {
    Positions best;
    int best_duplicates = INT_MAX;
    for (int i1 = imax; i1 >= -1; --i1) {
      if (!current.contains(i1) || mandatory.contains(i1)) continue;
      for (int i2 = i1 - 1; i2 >= -1; --i2) {
        if (!current.contains(i2) || mandatory.contains(i2)) continue;
        for (int i3 = imax; i3 >= -1; --i3) {
          if (current.contains(i3)) continue;
          Positions trial = current;
          trial.remove(i1);
          trial.remove(i2);
          trial.add(i3);
          int d = count_tuple_duplicates(trial, fold);
          // One absent position replaces two non-mandatory ones when the count does not rise; ties
          // favour dropping "$" for a real position. Each accepted round shrinks the set by one.
          if (d < best_duplicates || (d == best_duplicates && i2 == -1 && i3 != -1)) {
            best = trial;
            best_duplicates = d;
          }
        }
      }
    }
    if (best_duplicates == INT_MAX || best_duplicates > current_duplicates) break;
    current = best;
    current_duplicates = best_duplicates;
  }

  _key_positions = current;

  // Listed 1-based from the smallest, with "$" last.
  if (options.is_set(DEBUG)) {
    std::fprintf(stderr, "\nComputed positions: ");
    bool seen_last = false, first = true;
    for (unsigned int i = _key_positions.get_size(); i-- > 0;) {
      int p = _key_positions[i];
      if (p == LAST_CHAR_POSITION) {
        seen_last = true;
        continue;
      }
      std::fprintf(stderr, first ? "%d" : ", %d", p + 1);
      first = false;
    }
    if (seen_last) std::fprintf(stderr, first ? "$" : ", $");
    std::fprintf(stderr, "\n");
  }
}

void Asso_Search::choose_alpha_increments() {
  std::vector<unsigned int> fold_table = build_case_fold_table();
  // GOAL is the tuple count under the chosen positions; increments are raised greedily while the
  // multiset count stays above it.
  const int goal = count_tuple_duplicates(_key_positions, fold_table.empty() ? nullptr : fold_table.data());

  // Indexed by 0-based position, which stays below _max_key_length.
  std::vector<unsigned int> increments(static_cast<std::size_t>(std::max(_max_key_length, 1)), 0);
  int current = count_multiset_duplicates(increments);
  const bool searched = current > goal;

  // Positions a keyword of the largest length has, "$" excluded, in stored order.
  std::vector<int> candidates;
  // "$" is left out because its character gets no increment, as in build_unify_table.
  for (unsigned int i = _key_positions.first_index_for_length(_max_key_length); i < _key_positions.get_size(); ++i)
    if (_key_positions[i] != LAST_CHAR_POSITION) candidates.push_back(_key_positions[i]);

  while (current > goal && !candidates.empty()) {
    bool improved = false;
    // Each round tries raising every candidate by 1, then by 2 and so on, and keeps the first
    // raise that strictly lowers the count; ties go to the earlier candidate, which is the larger
    // position.
    for (unsigned int inc = 1; !improved; ++inc) {
      int best_count = INT_MAX;
      int best_position = -1;
      for (int p : candidates) {
        std::vector<unsigned int> trial = increments;
        trial[static_cast<std::size_t>(p)] += inc;
        int d = count_multiset_duplicates(trial);
        if (d < best_count) {
          best_count = d;
          best_position = p;
        }
      }
      if (best_count < current) {
        increments[static_cast<std::size_t>(best_position)] += inc;
        current = best_count;
        improved = true;
      }
    }
  }

  _alpha_increments = increments;
  unsigned int max_increment = 0;
  for (unsigned int v : increments) max_increment = std::max(max_increment, v);
  // The alphabet spans every byte value plus the largest shift, e.g. 256 + 3 = 259 with a largest
  // increment of 3.
  _alpha_size = max_increment + (options.is_set(SEVENBIT) ? 128 : 256);
  _alpha_unify = build_unify_table(_key_positions, _alpha_increments.data());

  if (options.is_set(DEBUG) && searched) {
    std::fprintf(stderr, "\nComputed alpha increments: ");
    bool first = true;
    // Listed in ascending 1-based positions, non-zero increments only, as "position:+increment".
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      unsigned int inc = _alpha_increments[static_cast<std::size_t>(*it)];
      if (inc == 0) continue;
      std::fprintf(stderr, first ? "%u:+%u" : ", %u:+%u", static_cast<unsigned int>(*it + 1), inc);
      first = false;
    }
    std::fprintf(stderr, "\n");
  }
}

}  // namespace kwhash
